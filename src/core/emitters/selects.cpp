#include "core/emitters/selects.h"

#include <algorithm>
#include <unordered_set>

namespace tarvelin {
namespace {

constexpr std::string_view kOther = "other";

template <typename Variant>
const Variant* first_marked_default(const std::vector<Variant>& variants) {
    const auto found = std::ranges::find_if(variants, &Variant::is_default);
    return found == variants.end() ? nullptr : &*found;
}

bool has_number_key(const Select& select) {
    return std::ranges::any_of(select.variants, &VariantKey::is_number, &SelectVariant::key);
}

} // namespace

SelectClass classify_select(const Select& select) {
    bool has_number = false;
    bool has_telling_category = false;
    for (const SelectVariant& variant : select.variants) {
        if (variant.key.is_cldr_plural_keyword())
            has_telling_category |= variant.key.text != "zero";
        else if (variant.key.is_number())
            has_number = true;
        else
            return SelectClass::Plain;
    }
    if (!has_number)
        return SelectClass::Plural;
    return has_telling_category ? SelectClass::PluralWithNumbers : SelectClass::Plain;
}

const SelectVariant* default_variant(const Select& select) {
    if (const SelectVariant* marked = first_marked_default(select.variants))
        return marked;
    if (const SelectVariant* other = find_variant(select, kOther))
        return other;
    return select.variants.empty() ? nullptr : &select.variants.back();
}

const MatchVariant* default_variant(const Match& match) {
    if (const MatchVariant* marked = first_marked_default(match.variants))
        return marked;
    return match.variants.empty() ? nullptr : &match.variants.back();
}

const SelectVariant* find_variant(const Select& select, std::string_view key) {
    const auto found = std::ranges::find_if(select.variants, [&](const auto& v) { return v.key.text == key; });
    return found == select.variants.end() ? nullptr : &*found;
}

std::vector<Branch> select_branches(const Select& select) {
    const bool plural = is_plural(select);
    const SelectVariant* fallback = default_variant(select);

    std::vector<Branch> branches;
    branches.reserve(select.variants.size() + 1);
    for (const SelectVariant& variant : select.variants) {
        const Branch branch = !plural && &variant == fallback
                                  ? Branch{kOther, false, &variant}
                                  : Branch{variant.key.text, variant.key.is_number(), &variant};
        const auto same = std::ranges::find(branches, branch.key, &Branch::key);
        if (same == branches.end())
            branches.push_back(branch);
        else if (branch.key != kOther || (plural ? &variant != fallback : &variant == fallback))
            *same = branch;
    }
    if (fallback && std::ranges::find(branches, kOther, &Branch::key) == branches.end()) {
        const bool repeated = std::ranges::find(branches, fallback, &Branch::variant) != branches.end();
        branches.push_back({kOther, false, fallback, repeated});
    }
    return branches;
}

const SelectVariant* other_branch(const Select& select) {
    const std::vector<Branch> branches = select_branches(select);
    const auto other = std::ranges::find(branches, kOther, &Branch::key);
    return other == branches.end() ? nullptr : other->variant;
}

std::vector<Branch> category_branches(const Select& plural, const EntryContext& context, std::string_view warning) {
    std::vector<Branch> categories;
    for (const Branch& branch : select_branches(plural)) {
        if (branch.is_number)
            context.warn(WarningCode::UnsupportedExactNumericSelector, warning, branch.key);
        else
            categories.push_back(branch);
    }
    return categories;
}

ZeroOneOther zero_one_other(const Select& plural, bool exact_one, const EntryContext& context,
                            std::string_view warning) {
    ZeroOneOther slots;
    for (const Branch& branch : select_branches(plural)) {
        const std::string_view key = branch.key;
        if (branch.is_number ? key == "0" : key == "zero")
            slots.zero = branch.variant;
        else if (branch.is_number ? exact_one && key == "1" : key == "one")
            slots.one = branch.variant;
        else if (!branch.is_number && key == kOther)
            slots.other = branch.variant;
        else
            context.warn(WarningCode::UnsupportedExactNumericSelector, warning, key);
    }
    return slots;
}

DistinctVariants distinct_variants(const Select& select, DefaultKey default_key, const EntryContext& context) {
    DistinctVariants result;
    for (const SelectVariant& variant : select.variants) {
        if (variant.is_default)
            result.fallback = &variant;
    }
    const bool key_is_written = default_key == DefaultKey::Written;
    if (result.fallback && key_is_written && is_plural(select)) {
        // Of `other` and `*`, a plural shows the former for every ordinary number: the one its branch holds.
        const std::vector<Branch> branches = select_branches(select);
        const auto same = std::ranges::find(branches, std::string_view(result.fallback->key.text), &Branch::key);
        if (same != branches.end())
            result.fallback = same->variant;
    }

    std::unordered_set<std::string_view> keys;
    for (const SelectVariant& variant : select.variants) {
        const bool repeats_default =
            result.fallback && variant.key.text == result.fallback->key.text && (key_is_written || variant.is_default);
        if (&variant == result.fallback || (!repeats_default && keys.insert(variant.key.text).second))
            result.variants.push_back(&variant);
        else
            warn_repeated_variant(variant.key.text, context);
    }
    return result;
}

void warn_repeated_variant(std::string_view keys, const EntryContext& context) {
    context.warn(WarningCode::UnsupportedSelector,
                 "variant '[{0}]' in '{key}' repeats the key of another variant and is omitted in {label}", keys);
}

void warn_if_variant_renamed(std::string_view key, std::string_view written, const EntryContext& context) {
    if (key != written) {
        context.warn(WarningCode::UnsupportedSelector,
                     "variant key '{0}' in '{key}' contains characters unsupported by {label}; sanitized to '{1}'", key,
                     written);
    }
}

PatternView SplitPattern::with(const SelectVariant* variant) const {
    return {before, variant ? PatternView::Elements(variant->value.elements) : PatternView::Elements(), after};
}

std::optional<SplitPattern> split_at_first_select(const Pattern& pattern) {
    const PatternView::Elements elements = pattern.elements;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (const auto* select = std::get_if<Select>(&elements[i]))
            return SplitPattern{elements.first(i), *select, elements.subspan(i + 1)};
    }
    return std::nullopt;
}

std::optional<SplitPattern> split_at_plural(const Pattern& pattern) {
    const auto split = split_at_first_select(pattern);
    return split && is_plural(split->select) ? split : std::nullopt;
}

PatternView reduce_first_select(const EntryContext& context, std::string_view warning) {
    const auto split = split_at_first_select(context.pattern());
    if (!split)
        return context.pattern();
    context.warn(WarningCode::UnsupportedSelector, warning);
    return split->with_default();
}

PatternView reduce_first_select_or_numbers(const EntryContext& context, std::string_view warning) {
    const auto split = split_at_first_select(context.pattern());
    if (!split || !has_number_key(split->select))
        return reduce_first_select(context, warning);
    context.warn(WarningCode::UnsupportedExactNumericSelector, warning);
    return split->with_default();
}

} // namespace tarvelin
