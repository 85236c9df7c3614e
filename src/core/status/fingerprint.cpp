/*
 * Hashes a pattern by walking its tree and feeding bytes into one running FNV-1a state, with no
 * buffer in between. `hash_pattern` makes a new hasher for each call, and the `feed` overloads
 * recurse from patterns through elements and expressions down to texts and counts. Tags, counts
 * and start and end marks keep different trees from giving the same bytes. Parts whose order
 * carries no meaning are sorted by name or key first. `is_blank_pattern` stands apart and only
 * looks at the elements.
 */
#include "core/status/fingerprint.h"

#include "base/fnv.h"
#include "base/text.h"

#include <algorithm>

namespace tarvelin {
namespace {

// An element's tag is this base plus its kind; an expression inside one has a base of its own.
constexpr std::size_t kElementTags = 0x10;
// Element tags reach up from 0x10, so the element variant has room for 16 kinds before its tags
// run into these.
constexpr std::size_t kExpressionTags = 0x20;
constexpr std::size_t kPatternStart = 0x01;
constexpr std::size_t kPatternEnd = 0x02;

bool comes_before(const NamedExpr& a, const NamedExpr& b) {
    return a.name < b.name;
}

bool comes_before(const SelectVariant& a, const SelectVariant& b) {
    return a.key.text < b.key.text;
}

// Compares key by key, so {one, few} sorts before {one, other}, and {one} before both.
bool comes_before(const MatchVariant& a, const MatchVariant& b) {
    return std::ranges::lexicographical_compare(a.keys, b.keys, {}, &VariantKey::text, &VariantKey::text);
}

/// Feeds the canonical encoding of a pattern straight into the hash.
class PatternHasher {
public:
    // The state is not reset here, so a hasher serves for one pattern; a second call would go on
    // from the first result.
    std::uint64_t hash(const Pattern& pattern) {
        feed(pattern);
        return state_;
    }

private:
    void feed_byte(std::size_t byte) { state_ = fnv1a_step(state_, byte); }

    // Eight bytes, lowest first, whatever the platform's word size or byte order: 3 is fed as 03
    // and then seven 00.
    void feed_count(std::uint64_t count) {
        for (int shift = 0; shift < 64; shift += 8)
            feed_byte((count >> shift) & 0xFF);
    }

    // The length goes first so that neighbours cannot trade bytes: "ab", "c" and "a", "bc" would
    // otherwise hash alike.
    void feed_text(std::string_view text) {
        feed_count(text.size());
        state_ = fnv1a(text, state_);
    }

    template <class Item>
    void feed_list(const std::vector<Item>& items) {
        feed_count(items.size());
        for (const Item& item : items)
            feed(item);
    }

    // Sorts pointers, so the items are neither copied nor moved. The sort is stable: items that
    // compare equal are fed in their written order, and for those alone the order still shows in
    // the hash.
    template <class Item>
    void feed_sorted(const std::vector<Item>& items) {
        std::vector<const Item*> sorted;
        for (const Item& item : items)
            sorted.push_back(&item);
        std::ranges::stable_sort(sorted, [](const Item* a, const Item* b) { return comes_before(*a, *b); });
        feed_count(sorted.size());
        for (const Item* item : sorted)
            feed(*item);
    }

    template <class Kind>
    void feed(const Boxed<Kind>& boxed) {
        feed(*boxed);
    }

    template <class... Kinds>
    void feed_tagged(const std::variant<Kinds...>& value, std::size_t first_tag) {
        // The tag holds the alternative's position in its variant, so reordering the alternatives
        // or inserting one before others changes the stored hashes.
        feed_byte(first_tag + value.index());
        std::visit([this](const auto& kind) { this->feed(kind); }, value);
    }

    void feed(const Pattern& pattern) {
        feed_byte(kPatternStart);
        for (const PatternElement& element : pattern.elements) {
            if (const auto* text = std::get_if<Text>(&element))
                feed_text_element(text->text, &element == &pattern.elements.front(),
                                  &element == &pattern.elements.back());
            else
                feed_tagged(element, kElementTags);
        }
        // Elements are not counted beforehand, as empty texts drop out on the way; this mark is
        // what ends a pattern nested in a variant.
        feed_byte(kPatternEnd);
    }

    void feed_text_element(std::string_view text, bool is_first, bool is_last) {
        text = is_first ? trim_start(text) : text;
        text = is_last ? trim_end(text) : text;
        // Dropped before its tag is fed, so a blank text at an edge leaves no trace.
        if (text.empty())
            return;
        feed_byte(kElementTags);
        feed_text(text);
    }

    void feed(const InlineExpr& expr) { feed_tagged(expr, kExpressionTags); }
    void feed(const Text& text) { feed_text(text.text); }
    void feed(const Variable& variable) { feed_text(variable.name); }
    void feed(const StringLiteral& literal) { feed_text(literal.text); }
    void feed(const NumberLiteral& literal) { feed_text(literal.text); }
    void feed(const VariantKey& key) { feed_text(key.text); }

    void feed(const NamedExpr& named) {
        feed_text(named.name);
        feed(named.value);
    }

    void feed(const FunctionCall& call) {
        feed_text(call.name);
        feed_list(call.args);
        feed_sorted(call.options);
    }

    void feed_reference(const std::string& id, const std::optional<std::string>& attribute) {
        feed_text(id);
        // Tells a missing attribute, a lone 0, from an empty one, a 1 followed by a length of 0.
        feed_byte(attribute.has_value());
        if (attribute)
            feed_text(*attribute);
    }

    void feed(const MessageRef& ref) { feed_reference(ref.id, ref.attribute); }

    void feed(const TermRef& ref) {
        feed_reference(ref.id, ref.attribute);
        feed_sorted(ref.args);
    }

    void feed(const Select& select) {
        feed(select.selector);
        feed_sorted(select.variants);
    }

    void feed(const SelectVariant& variant) {
        feed(variant.key);
        // Variants are sorted, so this byte is what shows which one is the default.
        feed_byte(variant.is_default);
        feed(variant.value);
    }

    void feed(const Match& match) {
        // Selectors and the keys of a variant stay in written order, since a key belongs to the
        // selector at its position.
        feed_list(match.selectors);
        feed_sorted(match.variants);
    }

    void feed(const MatchVariant& variant) {
        feed_list(variant.keys);
        feed_byte(variant.is_default);
        feed(variant.value);
    }

    void feed(const Markup& markup) {
        feed_text(markup.name);
        feed_byte(static_cast<std::size_t>(markup.kind) + 1);
        feed_sorted(markup.options);
    }

    std::uint64_t state_ = kFnvOffsetBasis;
};

} // namespace

std::uint64_t hash_pattern(const Pattern& pattern) {
    return PatternHasher().hash(pattern);
}

bool is_blank_pattern(const Pattern& pattern) {
    // True for a pattern without elements; one element that is not text makes it false, whatever
    // that would show.
    return std::ranges::all_of(pattern.elements, [](const PatternElement& element) {
        const auto* text = std::get_if<Text>(&element);
        return text && is_blank(text->text);
    });
}

} // namespace tarvelin
