/*
 * Turns patterns into short text for display or comparison. The preview path renders a pattern
 * recursively, with one overload for each kind of element, then collapses whitespace and cuts the
 * line. The plain-text path accepts only text elements and never abridges.
 */
#include "core/status/pattern_text.h"

#include "base/text.h"
#include "base/utf8.h"
#include "core/model/fluent_escapes.h"

#include <algorithm>

namespace tarvelin {
namespace {

constexpr std::size_t kSelectVariantsShown = 3;
constexpr std::size_t kMatchVariantsShown = 2;
constexpr std::string_view kEllipsis = "…";

std::string keys_of(const SelectVariant& variant) {
    return variant.key.text;
}

std::string keys_of(const MatchVariant& variant) {
    std::vector<std::string_view> keys;
    for (const VariantKey& key : variant.keys)
        keys.push_back(key.text);
    return join(keys, " ");
}

// The sigil "-" with id "brand" and attribute "short" gives "{-brand.short}"; an empty sigil and
// no attribute give "{brand}".
std::string reference(std::string_view sigil, const std::string& id, const std::optional<std::string>& attribute) {
    return '{' + std::string(sigil) + id + (attribute ? '.' + *attribute : "") + '}';
}

/// Renders a pattern unabridged, with its placeholders in braces.
struct PreviewRenderer {
    std::string operator()(const Pattern& pattern) const {
        // A lone element is returned as it is, which spares the copy into a joined string.
        if (pattern.elements.size() == 1)
            return visit_element(*this, pattern.elements.front());
        std::string text;
        for (const PatternElement& element : pattern.elements)
            text += visit_element(*this, element);
        return text;
    }

    std::string operator()(const Text& text) const { return text.text; }
    std::string operator()(const NumberLiteral& literal) const { return literal.text; }
    std::string operator()(const Variable& variable) const { return "{$" + variable.name + '}'; }
    std::string operator()(const MessageRef& ref) const { return reference("", ref.id, ref.attribute); }
    std::string operator()(const TermRef& ref) const { return reference("-", ref.id, ref.attribute); }
    std::string operator()(const Select& select) const { return first_variants(select.variants, kSelectVariantsShown); }
    std::string operator()(const Match& match) const { return first_variants(match.variants, kMatchVariantsShown); }

    // Only here does the source syntax matter: Fluent literals still hold their escapes, so they
    // are decoded before they are shown.
    std::string operator()(const StringLiteral& literal) const {
        return format == SourceFormat::Fluent ? decode_fluent_escapes(literal.text) : literal.text;
    }

    std::string operator()(const FunctionCall& call) const {
        // The call gives way to the variable of its first argument, so `NUMBER($count)` shows as
        // "{$count}"; without such a variable only the name is left, as in "{NUMBER()}".
        const auto variable = call.args.empty() ? std::nullopt : call.args.front().primary_var_name();
        return variable ? "{$" + std::string(*variable) + '}' : '{' + call.name + "()}";
    }

    std::string operator()(const Markup& markup) const {
        return (markup.kind == MarkupKind::Close ? "</" : "<") + markup.name +
               (markup.kind == MarkupKind::Standalone ? "/>" : ">");
    }

    // Each value is rendered by this same renderer, so nested selects are abridged too. With three
    // shown, a select keyed one, few, many and other gives "[one] a · [few] b · [many] c · …".
    template <class Variant>
    std::string first_variants(const std::vector<Variant>& variants, std::size_t shown) const {
        std::vector<std::string> items;
        for (std::size_t i = 0; i < std::min(shown, variants.size()); ++i)
            items.push_back('[' + keys_of(variants[i]) + "] " + std::string(trim((*this)(variants[i].value))));
        if (variants.size() > shown)
            items.emplace_back(kEllipsis);
        return join(items, " · ");
    }

    SourceFormat format;
};

} // namespace

std::string preview_pattern(const Pattern& pattern, SourceFormat format, std::size_t limit) {
    // Whitespace is collapsed before the cut, so the limit counts only characters that will show.
    std::string line = collapse_whitespace(PreviewRenderer{format}(pattern));
    // The limit counts characters, but `kept` is the size in bytes of what they take up, as
    // `replace` needs. A line within the limit stays whole; a longer one gets the ellipsis on top
    // of the limit.
    if (const std::size_t kept = take_chars(line, limit).size(); kept < line.size())
        line.replace(kept, line.npos, kEllipsis);
    return line;
}

std::optional<std::string> exact_plain_text(const Pattern& pattern) {
    std::string joined;
    for (const PatternElement& element : pattern.elements) {
        const auto* text = std::get_if<Text>(&element);
        if (!text)
            return std::nullopt;
        joined += text->text;
    }
    // Trimming waits until all elements are joined, so "Hello " followed by "world" keeps its
    // inner space. The view points into `joined`, so the result must copy it.
    const std::string_view trimmed = trim(joined);
    return trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed);
}

} // namespace tarvelin
