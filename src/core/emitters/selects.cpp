/*
 * Turns selects and multi-selector matches into lists of branches that a format can write, and
 * warns of the variants it cannot hold. plural_branches does the main work for plurals, sorting
 * variants into the locale's categories and exact numbers; the functions after it narrow that
 * result for formats with fewer forms. A match is first rewritten as nested selects by
 * nest_matches, after which the select functions apply to it. Branches and split patterns point
 * into the select or pattern they were made from, which therefore has to outlive them.
 */
#include "core/emitters/selects.h"

#include "core/status/plural_category.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

namespace tarvelin {
namespace {

constexpr std::string_view kOther = "other";
// plural_branches emits categories in this order. `other` has to stay last, as zero_one_other
// takes the last category for it.
constexpr std::string_view kCategories[] = {"zero", "one", "two", "few", "many", "other"};

template <typename Variant>
const Variant* first_marked_default(const std::vector<Variant>& variants) {
    const auto found = std::ranges::find_if(variants, &Variant::is_default);
    return found == variants.end() ? nullptr : &*found;
}

bool has_number_key(const Select& select) {
    return std::ranges::any_of(select.variants, &VariantKey::is_number, &SelectVariant::key);
}

} // namespace

// A function call is judged by its name alone, other selectors by their keys. "one" with "few" is
// a plural and so is "1" with "one", but "1" with "2" is not, nor is "0" with "zero"; a key such
// as "male" settles it at once. A select without variants that has no function call counts as a
// plural, so callers have to cope with an empty one.
bool is_plural(const Select& select) {
    if (const auto* call = std::get_if<FunctionCall>(&select.selector))
        return call->name == "NUMBER";
    bool has_number = false;
    bool has_telling_category = false;
    for (const SelectVariant& variant : select.variants) {
        if (variant.key.is_cldr_plural_keyword())
            has_telling_category |= variant.key.text != "zero";
        else if (variant.key.is_number())
            has_number = true;
        else
            return false;
    }
    return !has_number || has_telling_category;
}

// The first marked variant wins, then one keyed "other", then the last written. The result is null
// only for a select without variants.
const SelectVariant* default_variant(const Select& select) {
    if (const SelectVariant* marked = first_marked_default(select.variants))
        return marked;
    if (const SelectVariant* other = find_variant(select, kOther))
        return other;
    return select.variants.empty() ? nullptr : &select.variants.back();
}

// Unlike a select, a match has no step for a key named "other": without a mark, its last variant
// is the default.
const MatchVariant* default_variant(const Match& match) {
    if (const MatchVariant* marked = first_marked_default(match.variants))
        return marked;
    return match.variants.empty() ? nullptr : &match.variants.back();
}

const SelectVariant* find_variant(const Select& select, std::string_view key) {
    const auto found = std::ranges::find_if(select.variants, [&](const auto& v) { return v.key.text == key; });
    return found == select.variants.end() ? nullptr : &*found;
}

// The default moves to the end under the key "other". Where other variants repeat a key, the later
// one takes the place of the earlier: [a]=1, [b]=2, [a]=3, *[c]=4 gives a=3, b=2, other=4.
std::vector<Branch> select_branches(const Select& select) {
    const SelectVariant* fallback = default_variant(select);
    std::vector<Branch> branches;
    branches.reserve(select.variants.size());
    for (const SelectVariant& variant : select.variants) {
        if (&variant == fallback)
            continue;
        const Branch branch{variant.key.text, variant.key.is_number(), &variant};
        const auto same = std::ranges::find(branches, branch.key, &Branch::key);
        if (same == branches.end())
            branches.push_back(branch);
        else
            *same = branch;
    }
    if (fallback)
        branches.push_back({kOther, false, fallback, false, true});
    return branches;
}

// For a plural, exact numbers come before the categories, so a reader that takes the first fit
// sees "1" ahead of "one".
std::vector<Branch> entry_branches(const Select& select, const LanguageId& locale) {
    if (is_plural(select)) {
        PluralBranches plural = plural_branches(select, locale);
        plural.numbers.insert(plural.numbers.end(), plural.categories.begin(), plural.categories.end());
        return plural.numbers;
    }
    std::vector<Branch> branches = select_branches(select);
    // A variant keyed "other" beside a different default leaves two branches named "other". The
    // default is the last branch, so that one is renamed: [other]=x, *[male]=y gives other=x, *=y.
    const bool literal_other =
        std::ranges::any_of(branches, [](const Branch& branch) { return branch.key == "other" && !branch.is_default; });
    if (literal_other)
        branches.back().key = "*";
    return branches;
}

void warn_literal_other(const EntryContext& context) {
    context.warn(WarningCode::UnsupportedSelector,
                 "variant '[other]' in '{key}' is the value \"other\", which {label} cannot tell from the catch-all; "
                 "omitted");
}

const SelectVariant* category_variant(const Select& plural, std::string_view category) {
    // A key written out goes before the catch-all that holds the same name; of two such variants of one key, the
    // first is the one shown, as the preview, ICU and Fluent show it.
    const SelectVariant* fallback = default_variant(plural);
    // With [other]=A and *[many]=B, "other" gives A, while "few" and "many" both give B. The
    // result is null only when there are no variants.
    for (const SelectVariant& variant : plural.variants) {
        if (!variant.key.is_number() && variant.key.text == category && &variant != fallback)
            return &variant;
    }
    return fallback;
}

// A category outside the locale's rules stays in the list but is not found here, so callers can
// tell a form the locale uses from one merely written.
const Branch* PluralBranches::category(std::string_view name) const {
    const auto found = std::ranges::find(categories, name, &Branch::key);
    return found == categories.end() || found->beyond_rules ? nullptr : &*found;
}

const Branch* PluralBranches::number(std::string_view text) const {
    const auto found = std::ranges::find(numbers, text, &Branch::key);
    return found == numbers.end() ? nullptr : &*found;
}

// With the rules `one` and `other`, [one]=A, [few]=B, [1]=C, *[other]=D gives the categories
// one=A, few=B, other=D and the number 1=C, with `few` marked as beyond the rules. A category in
// the rules that has no variant of its own gets the default.
PluralBranches plural_branches(const Select& plural, const LanguageId& locale) {
    PluralBranches branches;
    std::vector<const SelectVariant*> written;
    // `written` spans both lists, so a variant is marked as repeated from its second branch on.
    // The order of the calls decides which branch counts as the first.
    const auto add = [&](std::vector<Branch>& to, std::string_view key, bool is_number, const SelectVariant* variant,
                         bool beyond_rules = false) {
        const bool repeated = std::ranges::find(written, variant) != written.end();
        written.push_back(variant);
        to.push_back({key, is_number, variant, repeated, false, beyond_rules});
    };
    // Without variants there is no default either, and each category in the rules would get a null
    // variant.
    if (plural.variants.empty())
        return branches;
    // A category that the build's rules lack may be one of the consumer's, whose rules are newer or its own: the
    // translator wrote it for those, so it is kept wherever the format can hold it.
    const std::span<const std::string_view> rules = plural_categories(locale);
    const SelectVariant* fallback = default_variant(plural);
    for (const std::string_view category : kCategories) {
        const SelectVariant* variant = category_variant(plural, category);
        const bool in_rules = std::ranges::find(rules, category) != rules.end();
        if (in_rules || variant != fallback)
            add(branches.categories, category, false, variant, !in_rules);
    }
    // The default is not skipped: *[1] serves both as the number "1" and as the category `other`.
    // Of two variants with the same number the first is kept, whereas select_branches keeps the
    // last.
    for (const SelectVariant& variant : plural.variants) {
        if (!variant.key.is_number())
            continue;
        if (std::ranges::find(branches.numbers, std::string_view(variant.key.text), &Branch::key) ==
            branches.numbers.end())
            add(branches.numbers, variant.key.text, true, &variant);
    }
    return branches;
}

// `written` holds the variants that the output does show. Each remaining variant is reported once,
// and the default only under `other`, not under every category it stands in for.
void warn_dropped_variants(const Select& plural, std::span<const SelectVariant* const> written,
                           const EntryContext& context) {
    std::vector<const SelectVariant*> told;
    for (const std::string_view category : kCategories) {
        const SelectVariant* variant = category_variant(plural, category);
        const bool named = category == kOther || variant != default_variant(plural);
        if (!variant || !named || std::ranges::find(written, variant) != written.end() ||
            std::ranges::find(told, variant) != told.end())
            continue;
        told.push_back(variant);
        context.warn(WarningCode::UnsupportedSelector,
                     "plural variant '[{0}]' in '{key}' is not a form that {label} shows in '{1}': no count shows it",
                     category, context.locale().tag());
    }
}

// Only exact numbers are lost here. Categories beyond the locale's rules stay in the result.
std::vector<Branch> category_branches(const Select& plural, const EntryContext& context, std::string_view warning) {
    PluralBranches branches = plural_branches(plural, context.locale());
    for (const Branch& number : branches.numbers)
        context.warn(WarningCode::UnsupportedExactNumericSelector, warning, number.key);
    return std::move(branches.categories);
}

std::vector<Branch> zero_and_category_branches(const Select& plural, const EntryContext& context,
                                               std::string_view warning) {
    PluralBranches branches = plural_branches(plural, context.locale());
    std::vector<Branch> forms;
    for (const Branch& number : branches.numbers) {
        // An exact 0 can take the `zero` form only where the locale's rules have no `zero` of
        // their own, since there that form is shown for other counts too or already holds a text.
        if (number.key == "0" && !branches.category("zero"))
            forms.push_back({"zero", true, number.variant});
        else
            context.warn(WarningCode::UnsupportedExactNumericSelector, warning, number.key);
    }
    bool dropped = false;
    for (const Branch& category : branches.categories) {
        // A `zero` outside the rules is left out, whether or not an exact 0 took its name. With
        // the rules `one` and `other`, [0]=A, [zero]=B, [one]=C, *[other]=D gives zero=A, one=C,
        // other=D and a warning for B.
        const bool zero_beyond_rules = category.beyond_rules && category.key == "zero";
        dropped |= zero_beyond_rules;
        if (!zero_beyond_rules)
            forms.push_back(category);
    }
    // The warning compares against what is really written, so it has to wait until the list of
    // forms is complete.
    if (dropped) {
        std::vector<const SelectVariant*> written;
        for (const Branch& form : forms)
            written.push_back(form.variant);
        warn_dropped_variants(plural, written, context);
    }
    return forms;
}

ZeroOneOther zero_one_other(const Select& plural, const EntryContext& context, std::string_view warning) {
    const LanguageId& locale = context.locale();
    const PluralBranches branches = plural_branches(plural, locale);
    ZeroOneOther slots;
    if (branches.categories.empty())
        return slots;
    slots.other = branches.categories.back().variant;
    const std::string_view zero_category = plural_category(locale, 0);
    const std::string_view one_category = plural_category(locale, 1);
    // An exact number goes before the category that the count falls in. The dereference relies on
    // plural_category naming one of the locale's plural_categories, because each of those has a
    // branch once the plural has a variant.
    const auto shown_by = [&](std::string_view number, std::string_view category) {
        const Branch* exact = branches.number(number);
        return exact ? exact->variant : branches.category(category)->variant;
    };
    const SelectVariant* zero = shown_by("0", zero_category);
    const SelectVariant* one = shown_by("1", one_category);
    // Null means that the count reads the same as `other`. In English, 0 falls in `other`, so the
    // zero slot is filled only by an exact 0 with a variant of its own.
    slots.zero = zero == slots.other ? nullptr : zero;
    slots.one = one == slots.other ? nullptr : one;
    for (const Branch& number : branches.numbers) {
        if (number.key != "0" && number.key != "1")
            context.warn(WarningCode::UnsupportedExactNumericSelector, warning, number.key);
    }
    // Categories that 0 or 1 fall in have a slot. In Polish these are `many` and `one`, so a `few`
    // with its own variant is warned about.
    for (const Branch& category : branches.categories) {
        const bool held = category.key == kOther || category.key == zero_category || category.key == one_category;
        if (!held && category.variant != slots.other)
            context.warn(WarningCode::UnsupportedExactNumericSelector, warning, category.key);
    }
    return slots;
}

// `position` has to be below the number of selectors. A column of catch-alls alone does not count,
// as it says nothing about the selector; neither does one with a word such as "male", or one that
// some variant is too short to reach.
bool counts_in(const Match& match, std::size_t position) {
    if (const auto* call = std::get_if<FunctionCall>(&match.selectors[position]))
        return call->name == "NUMBER";
    bool named = false;
    for (const MatchVariant& variant : match.variants) {
        if (position >= variant.keys.size())
            return false;
        const VariantKey& key = variant.keys[position];
        if (!key.is_catch_all() && !key.is_number() && !key.is_cldr_plural_keyword())
            return false;
        named |= !key.is_catch_all();
    }
    return named;
}

std::optional<std::size_t> counting_selector(const Match& match) {
    for (std::size_t i = 0; i < match.selectors.size(); ++i) {
        if (counts_in(match, i))
            return i;
    }
    return std::nullopt;
}

// Makes a select over the selector at `position`, with the other selectors held to `others`, which
// lists their keys in selector order without that position. A null among them stands for a value
// that no key names.
Select select_of_match(const Match& match, std::size_t position, std::span<const VariantKey* const> others) {
    // Whether each key of a variant fits, selector by selector: 1 for the key asked for, 0 for a catch-all.
    const auto rank = [&](const MatchVariant& variant, const VariantKey& count) -> std::optional<std::vector<bool>> {
        if (variant.keys.size() != others.size() + 1)
            return std::nullopt;
        std::vector<bool> fits;
        // `other` moves on only for selectors that are not at `position`, which keeps the two
        // lists in step.
        for (std::size_t i = 0, other = 0; i < variant.keys.size(); ++i) {
            const VariantKey& key = variant.keys[i];
            const VariantKey* wanted = i == position ? &count : others[other++];
            // A catch-all key fits whatever is asked; a named key fits only its equal, and never a
            // null or catch-all request.
            if (!key.is_catch_all() && !(wanted && !wanted->is_catch_all() && key == *wanted))
                return std::nullopt;
            fits.push_back(!key.is_catch_all());
        }
        return fits;
    };
    // Collects each named key once, in order of appearance, and only from variants whose remaining
    // keys fit `others`.
    std::vector<const VariantKey*> counts;
    for (const MatchVariant& variant : match.variants) {
        if (variant.keys.size() != others.size() + 1 || !rank(variant, variant.keys[position]))
            continue;
        const VariantKey& key = variant.keys[position];
        if (!key.is_catch_all() && std::ranges::none_of(counts, [&](const VariantKey* known) { return *known == key; }))
            counts.push_back(&key);
    }
    // The catch-all goes last, so the default ends up as the last variant. `counts` holds its
    // address, so `any` has to live as long as the loop below.
    const VariantKey any = VariantKey::catch_all();
    counts.push_back(&any);

    Select select{match.selectors[position], {}};
    for (const VariantKey* count : counts) {
        // The variant the match shows for this key of the count and the other keys asked for.
        const MatchVariant* best = nullptr;
        std::vector<bool> best_rank;
        for (const MatchVariant& variant : match.variants) {
            auto fits = rank(variant, *count);
            // Earlier selectors weigh more: asked for "1" and "male", the keys (1, *) rank 1,0 and
            // beat (*, male) with 0,1. The comparison is strict, so of equal ranks the first
            // variant stays.
            if (fits && (!best || std::ranges::lexicographical_compare(best_rank, *fits))) {
                best = &variant;
                best_rank = std::move(*fits);
            }
        }
        // A named key always finds at least the variant it was collected from. Only the catch-all
        // can find none, and then the select has no default.
        if (best) {
            select.variants.push_back(
                {count->is_catch_all() ? VariantKey::identifier("other") : *count, count->is_catch_all(), best->value});
        }
    }
    return select;
}

namespace {

/// A select, or the pattern of its only variant, the default.
Pattern pattern_of(Select select) {
    // A lone variant that is not the default stays a select, since its text does not hold for
    // other values.
    if (select.variants.size() == 1 && select.variants.front().is_default)
        return std::move(select.variants.front().value);
    Pattern pattern;
    pattern.elements.emplace_back(std::move(select));
    return pattern;
}

/// The choice by `order[depth]` for the keys that the selectors before it in `order` are fixed to, null for a value
/// that no key names.
Pattern nest_level(const Match& match, std::span<const std::size_t> order, std::size_t depth,
                   std::vector<const VariantKey*>& fixed) {
    const std::size_t position = order[depth];
    if (depth + 1 == order.size()) {
        // `fixed` is indexed by selector, not by depth, so leaving out `position` gives the
        // selector order that select_of_match expects, whatever the nesting order.
        std::vector<const VariantKey*> others;
        for (std::size_t i = 0; i < fixed.size(); ++i) {
            if (i != position)
                others.push_back(fixed[i]);
        }
        return pattern_of(select_of_match(match, position, others));
    }
    // Looks only at the selectors already fixed further out. It indexes the keys unchecked, so the
    // size check below has to come before it.
    const auto fits = [&](const MatchVariant& variant) {
        for (std::size_t d = 0; d < depth; ++d) {
            const VariantKey& key = variant.keys[order[d]];
            if (!key.is_catch_all() && !(fixed[order[d]] && key == *fixed[order[d]]))
                return false;
        }
        return true;
    };
    std::vector<const VariantKey*> keys;
    for (const MatchVariant& variant : match.variants) {
        if (variant.keys.size() != match.selectors.size() || !fits(variant))
            continue;
        const VariantKey& key = variant.keys[position];
        if (!key.is_catch_all() && std::ranges::none_of(keys, [&](const VariantKey* known) { return *known == key; }))
            keys.push_back(&key);
    }
    // The null becomes the default branch, under which only variants with a catch-all for this
    // selector still fit.
    keys.push_back(nullptr);

    Select select{match.selectors[position], {}};
    for (const VariantKey* key : keys) {
        fixed[position] = key;
        select.variants.push_back(
            {key ? *key : VariantKey::identifier("other"), !key, nest_level(match, order, depth + 1, fixed)});
    }
    fixed[position] = nullptr;
    return pattern_of(std::move(select));
}

} // namespace

// The counting selector goes outermost and the rest keep their order: for a gender and then a
// count, the order is 1, 0. The match needs at least one selector, as the first is read without a
// check.
Pattern nest_match(const Match& match) {
    std::vector<std::size_t> order;
    const std::size_t outer = counting_selector(match).value_or(0);
    order.push_back(outer);
    for (std::size_t i = 0; i < match.selectors.size(); ++i) {
        if (i != outer)
            order.push_back(i);
    }
    std::vector<const VariantKey*> fixed(match.selectors.size(), nullptr);
    return nest_level(match, order, 0, fixed);
}

// An empty result means that there was no match to rewrite, so the caller can go on with the
// pattern it has.
std::optional<Pattern> nest_matches(const Pattern& pattern) {
    if (std::ranges::none_of(pattern.elements, [](const PatternElement& element) { return element.holds<Match>(); }))
        return std::nullopt;
    Pattern nested;
    for (const PatternElement& element : pattern.elements) {
        const auto* match = element.get_if<Match>();
        // A match without selectors or variants is copied as it is, which keeps nest_match from
        // reading a selector that is not there.
        if (!match || match->selectors.empty() || match->variants.empty()) {
            nested.elements.push_back(element);
            continue;
        }
        Pattern choice = nest_match(*match);
        // The choice may be a plain pattern of several elements instead of one select, so its
        // elements are spliced in.
        std::ranges::move(choice.elements, std::back_inserter(nested.elements));
    }
    return nested;
}

// Picks the variants that can be written without repeating a key, in their original order, and
// warns of the rest. For [a]=1, [a]=2, *[b]=3 it keeps 1 and 3: the first of a repeated key stays,
// unlike in select_branches.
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
        // When the default is written under its own key, any other variant with that key clashes
        // with it. Otherwise only another marked default does, and an ordinary variant of the same
        // key can stay.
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

// A null variant leaves the middle empty, so the text around the select still comes out.
PatternView SplitPattern::with(const SelectVariant* variant) const {
    return {before, variant ? PatternView::Elements(variant->value.elements) : PatternView::Elements(), after};
}

// Later selects are not split off; they stay among the elements after the first.
std::optional<SplitPattern> split_at_first_select(const Pattern& pattern) {
    const PatternView::Elements elements = pattern.elements;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (const auto* select = elements[i].get_if<Select>())
            return SplitPattern{elements.first(i), *select, elements.subspan(i + 1)};
    }
    return std::nullopt;
}

// Only the first select is considered, so a plural that follows another kind of select gives no
// result.
std::optional<SplitPattern> split_at_plural(const Pattern& pattern) {
    const auto split = split_at_first_select(pattern);
    return split && is_plural(split->select) ? split : std::nullopt;
}

// A pattern without a select comes back whole and without a warning.
PatternView reduce_first_select(const EntryContext& context, std::string_view warning) {
    const auto split = split_at_first_select(context.pattern());
    if (!split)
        return context.pattern();
    context.warn(WarningCode::UnsupportedSelector, warning);
    return split->with_default();
}

// Number keys change only the warning that is given; the text is the default variant's in both
// cases.
PatternView reduce_first_select_or_numbers(const EntryContext& context, std::string_view warning) {
    const auto split = split_at_first_select(context.pattern());
    if (!split || !has_number_key(split->select))
        return reduce_first_select(context, warning);
    context.warn(WarningCode::UnsupportedExactNumericSelector, warning);
    return split->with_default();
}

} // namespace tarvelin
