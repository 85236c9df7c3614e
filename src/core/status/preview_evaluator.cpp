#include "core/status/preview_evaluator.h"

#include "base/text.h"
#include "core/model/fluent_escapes.h"
#include "core/status/plural_category.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

namespace tarvelin {
namespace {

/// References can double a text at every step, so they are followed only until this many bytes and elements are out.
constexpr std::size_t kMaxWork = 1 << 20;

/// The value of one selector.
struct Selected {
    std::string text;
    std::optional<std::string_view> category;
    /// The only selector of a select, rather than one of several, whose keys name their catch-alls.
    bool single = true;
    /// A key matches only the same text, as a string selector compares: "01" is not the key 1.
    bool by_text = false;
};

/// How a selector's function chooses. Without one, a selector counts when the text is a number.
struct Selection {
    bool counts = true;
    bool by_text = false;
    int minimum_fraction_digits = 0;
    PluralType type = PluralType::Cardinal;
};

std::optional<std::string_view> literal_option(const FunctionCall& call, std::string_view name) {
    const InlineExpr* value = find_named(call.options, name);
    if (!value)
        return std::nullopt;
    if (const auto* text = std::get_if<StringLiteral>(value))
        return text->text;
    if (const auto* number = std::get_if<NumberLiteral>(value))
        return number->text;
    return std::nullopt;
}

Selection selection_of(const InlineExpr& selector) {
    const auto* call = std::get_if<FunctionCall>(&selector);
    if (!call)
        return {};
    // A string, a date or a function of the project's own chooses by the text alone.
    if (call->name != "NUMBER")
        return {.counts = false, .by_text = true};
    Selection selection;
    // "exact" chooses by the value alone, never by its category.
    const auto select = literal_option(*call, "select");
    if (select == "exact")
        selection.counts = false;
    else if (select == "ordinal")
        selection.type = PluralType::Ordinal;
    if (const auto digits = literal_option(*call, "minimumFractionDigits"))
        selection.minimum_fraction_digits = std::clamp(parse_number<int>(*digits).value_or(0), 0, 20);
    return selection;
}

bool exact_fit(const VariantKey& key, const Selected& selected) {
    return selected.by_text ? key.text == selected.text : variant_key_matches(key, selected.text, std::nullopt);
}

/// How well a key suits its selector, best first.
enum class Fit { Exact, Category, CatchAll };

std::span<const VariantKey> keys_of(const SelectVariant& variant) {
    return {&variant.key, 1};
}

std::span<const VariantKey> keys_of(const MatchVariant& variant) {
    return variant.keys;
}

std::optional<Fit> mf2_fit(const VariantKey& key, bool is_default, const Selected& selected) {
    if (is_default || key.is_catch_all())
        return Fit::CatchAll;
    if (exact_fit(key, selected))
        return Fit::Exact;
    if (!selected.by_text && variant_key_matches(key, selected.text, selected.category))
        return Fit::Category;
    // A select that an importer built may key its catch-all "other" without marking it; a literal `other` that
    // matched nothing else yields to a marked catch-all below.
    return key.text == "other" && selected.single ? std::optional(Fit::CatchAll) : std::nullopt;
}

/// In Fluent no match is better than another, so the first one stands.
std::optional<Fit> fluent_fit(const VariantKey& key, bool, const Selected& selected) {
    const bool matches = key.text == "*" || exact_fit(key, selected) ||
                         (!selected.by_text && variant_key_matches(key, selected.text, selected.category));
    return matches ? std::optional(Fit::Exact) : std::nullopt;
}

/// One fit per selector; none when some key does not match.
template <class Variant>
std::optional<std::vector<Fit>> fits_of(const Variant& variant, std::span<const Selected> selectors,
                                        SourceFormat format) {
    const auto keys = keys_of(variant);
    if (keys.size() != selectors.size())
        return std::nullopt;
    const auto fit_of = format == SourceFormat::Fluent ? fluent_fit : mf2_fit;
    std::vector<Fit> fits;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto fit = fit_of(keys[i], variant.is_default, selectors[i]);
        if (!fit)
            return std::nullopt;
        fits.push_back(*fit);
    }
    // A literal `other` that only matched as a catch-all yields to the real one.
    if (format != SourceFormat::Fluent)
        fits.push_back(variant.is_default ? Fit::Exact : Fit::CatchAll);
    return fits;
}

/// The variant that fits best, selector by selector; else the default, else the first. `variants` is not empty.
template <class Variant>
const Variant& choose_variant(const std::vector<Variant>& variants, std::span<const Selected> selectors,
                              SourceFormat format) {
    const auto marked = std::ranges::find_if(variants, &Variant::is_default);
    const Variant* chosen = marked != variants.end() ? &*marked : &variants.front();
    std::optional<std::vector<Fit>> best;
    for (const Variant& variant : variants) {
        if (auto fits = fits_of(variant, selectors, format); fits && (!best || *fits < *best)) {
            best = std::move(fits);
            chosen = &variant;
        }
    }
    return *chosen;
}

class Evaluator {
public:
    Evaluator(const LocaleResource& resource, const PreviewValues& values) : resource_(resource), values_(&values) {}

    /// None when the pattern is missing, is being shown already or lies beyond the limits.
    std::optional<std::string> follow(const Pattern* pattern) {
        if (!pattern || active_.size() > kMaxPreviewDepth || work_ > kMaxWork ||
            std::ranges::find(active_, pattern) != active_.end())
            return std::nullopt;
        active_.push_back(pattern);
        std::string text = eval_pattern(*pattern);
        active_.pop_back();
        return text;
    }

private:
    std::string eval_pattern(const Pattern& pattern) {
        std::string text;
        for (const PatternElement& element : pattern.elements) {
            text += visit_element([this](const auto& node) { return eval(node); }, element);
            ++work_;
        }
        return text;
    }

    std::string eval_inline(const InlineExpr& expr) {
        return std::visit([this](const auto& node) { return eval(node); }, expr);
    }

    std::string eval(const Text& text) { return counted(text.text); }
    std::string eval(const NumberLiteral& literal) { return counted(literal.text); }

    std::string eval(const StringLiteral& literal) {
        return counted(resource_.format == SourceFormat::Fluent ? decode_fluent_escapes(literal.text) : literal.text);
    }

    std::string eval(const Variable& variable) {
        const std::string* value = find_value(*values_, variable.name);
        return counted(value ? *value : "{$" + variable.name + '}');
    }

    std::string eval(const FunctionCall& call) {
        return call.args.empty() ? counted('{' + call.name + "()}") : eval_inline(call.args.front());
    }

    std::string eval(const MessageRef& ref) {
        std::optional<std::string> text = follow(resource_.find_pattern(ref));
        return text ? std::move(*text) : counted('{' + ref.id + '}');
    }

    /// The term sees its arguments on top of the caller's values.
    std::string eval(const TermRef& ref) {
        PreviewValues values = *values_;
        for (const NamedExpr& argument : ref.args)
            values[argument.name] = eval_inline(argument.value);
        const PreviewValues* outer_values = std::exchange(values_, &values);
        std::optional<std::string> text = follow(resource_.find_pattern(ref));
        values_ = outer_values;
        return text ? std::move(*text) : counted("{-" + ref.id + '}');
    }

    std::string eval(const Select& select) { return eval_choice({&select.selector, 1}, select.variants); }
    std::string eval(const Match& match) { return eval_choice(match.selectors, match.variants); }

    std::string eval(const Markup& markup) {
        return (markup.kind == MarkupKind::Close ? "</" : "<") + markup.name +
               (markup.kind == MarkupKind::Standalone ? "/>" : ">");
    }

    template <class Variant>
    std::string eval_choice(std::span<const InlineExpr> selectors, const std::vector<Variant>& variants) {
        if (variants.empty())
            return {};
        std::vector<Selected> selected;
        for (const InlineExpr& selector : selectors) {
            std::string text = eval_inline(selector);
            const Selection selection = selection_of(selector);
            const auto category =
                selection.counts
                    ? plural_category_for(resource_.locale, text, selection.minimum_fraction_digits, selection.type)
                    : std::nullopt;
            selected.push_back({std::move(text), category, selectors.size() == 1, selection.by_text});
        }
        return eval_pattern(choose_variant(variants, selected, resource_.format).value);
    }

    std::string counted(std::string text) {
        work_ += text.size();
        return text;
    }

    const LocaleResource& resource_;
    const PreviewValues* values_;
    std::vector<const Pattern*> active_;
    std::size_t work_ = 0;
};

} // namespace

std::string render_preview(const Pattern& pattern, const LocaleResource& resource, const PreviewValues& values) {
    return *Evaluator(resource, values).follow(&pattern);
}

bool variant_key_matches(const VariantKey& key, std::string_view value, std::optional<std::string_view> category) {
    value = trim(value);
    if (key.text == value)
        return true;
    if (!key.is_number())
        return category == key.text;
    const auto wanted = parse_number<double>(key.text);
    const auto given = parse_number<double>(value);
    return wanted && given && std::abs(*wanted - *given) < std::numeric_limits<double>::epsilon();
}

} // namespace tarvelin
