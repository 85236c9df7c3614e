#pragma once

#include "core/emitters/entry.h"
#include "core/model/pattern.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tarvelin {

/// A pattern, or the elements around a select with one variant spliced between them. Nothing is copied.
class PatternView {
public:
    using Elements = std::span<const PatternElement>;

    PatternView(const Pattern& pattern) : runs_{pattern.elements, {}, {}} {} // NOLINT(google-explicit-constructor)
    PatternView(Elements before, Elements variant, Elements after) : runs_{before, variant, after} {}

    template <typename Visit>
    void for_each(const Visit& visit) const {
        for (const Elements run : runs_) {
            for (const PatternElement& element : run)
                visit(element);
        }
    }

    /// Its one element, or null when it has none or several.
    const PatternElement* sole_element() const {
        const PatternElement* sole = nullptr;
        for (const Elements run : runs_) {
            if (run.empty())
                continue;
            if (sole || run.size() > 1)
                return nullptr;
            sole = &run.front();
        }
        return sole;
    }

private:
    std::array<Elements, 3> runs_;
};

/// Whether a select chooses by plural category: by its function, `:number`, `:integer` or Fluent's `NUMBER()`, or
/// `:string` and any other function for a choice of texts. A bare variable, which names no function, is a plural when
/// every key is a plural category or a number and some key is a category other than "zero".
bool is_plural(const Select& select);

/// The first variant marked default, else the first keyed "other", else the last. Null when there is none.
const SelectVariant* default_variant(const Select& select);
/// The first variant marked default, else the last. Null when there is none.
const MatchVariant* default_variant(const Match& match);

/// The first variant whose key has this text, or null.
const SelectVariant* find_variant(const Select& select, std::string_view key);

/// A key of a select and the variant written under it.
struct Branch {
    std::string_view key;
    /// An exact number rather than a name or a plural category.
    bool is_number;
    const SelectVariant* variant;
    /// The variant stands under an earlier branch too, so a writer renders it there with its warnings.
    bool repeated = false;
    /// The catch-all of a string select, keyed "other".
    bool is_default = false;
    /// A plural category that the source names and the locale's rules here lack: a consumer whose rules are newer
    /// (Sicilian's "many") or its own may ask for it, and shows it only if the format writes it.
    bool beyond_rules = false;
};

/// The branches of a string select, for every writer that writes more than one: each key once, in source order, a
/// later variant of a key replacing an earlier, and last the default as "other", the catch-all of every value that no
/// key names. A variant literally keyed "other" beside it stands for the value "other"; a format whose catch-all is
/// "other" cannot hold it and says so with `warn_literal_other`.
std::vector<Branch> select_branches(const Select& select);

/// The branches of a choice for formats that write each as an entry of its own, named by its key: of a plural each
/// exact number and then each category of the language, of a string select `select_branches`, its default named `*`
/// where a variant is keyed "other" for the value.
std::vector<Branch> entry_branches(const Select& select, const LanguageId& locale);

/// Reports a string select's variant for the value "other", which the format's catch-all hides.
void warn_literal_other(const EntryContext& context);

/// The variant that a count of this category shows: the one keyed with the category, else the default. A later
/// variant of a key replaces an earlier. Null only for a select without variants.
const SelectVariant* category_variant(const Select& plural, std::string_view category);

/// The one answer to which variant fills which form of a plural, for every writer.
struct PluralBranches {
    /// Each category of the locale's plural rules and each other one that the source names (`beyond_rules`), in the
    /// order zero, one, two, few, many, other, with the text that a count of that category shows: `category_variant`.
    std::vector<Branch> categories;
    /// Each exact number once, in source order, for formats that have exact forms; they win over the categories.
    std::vector<Branch> numbers;

    /// The branch of a category of the locale's rules; null for one they lack.
    const Branch* category(std::string_view name) const;
    /// The branch of an exact number, compared as text; null when there is none.
    const Branch* number(std::string_view text) const;
};

/// The branches of a plural in a locale, by the locale's CLDR plural rules and the categories the source names;
/// empty without variants.
PluralBranches plural_branches(const Select& plural, const LanguageId& locale);

/// For formats whose consumer numbers the forms by rules of its own: reports each variant of a category that the
/// source names, or its default, that none of the forms written holds, so that no count shows it. The warning names
/// the locale, the key and the variant.
void warn_dropped_variants(const Select& plural, std::span<const SelectVariant* const> written,
                           const EntryContext& context);

/// The categories of a plural for formats that know no exact numbers, those that the source names beyond the
/// locale's rules among them. Each exact number is left out and raises `UnsupportedExactNumericSelector` with
/// `warning`, in which "{0}" is the number.
std::vector<Branch> category_branches(const Select& plural, const EntryContext& context, std::string_view warning);

/// The same for lookups that show a form "zero" for the count 0 in every language, as i18next's and Ruby's do. Where
/// the language has no category "zero", the exact 0 stands first as the branch "zero"; where it has, the category
/// keeps its form and the 0 is left out, as every other exact number is, with `warning`. A "zero" that the source
/// names beyond the language's rules is left out and reported (`warn_dropped_variants`): the lookup would show it for
/// 0, which the language counts otherwise.
std::vector<Branch> zero_and_category_branches(const Select& plural, const EntryContext& context,
                                               std::string_view warning);

/// The variants of a plural for formats that choose among zero, one and other by the count alone, the same in every
/// language: what counts 0 and 1 show, and what the rest show.
struct ZeroOneOther {
    /// Null when 0 shows the text of `other`.
    const SelectVariant* zero = nullptr;
    /// Null when 1 shows the text of `other`.
    const SelectVariant* one = nullptr;
    /// The "other" category; null only without variants.
    const SelectVariant* other = nullptr;
};

/// What 0 and 1 show is the exact number's variant, else their category's; every other exact number, and every
/// category of the locale that neither 0, 1 nor "other" is, raises `UnsupportedExactNumericSelector` with `warning`,
/// in which "{0}" is its key.
ZeroOneOther zero_one_other(const Select& plural, const EntryContext& context, std::string_view warning);

/// Whether a selector of a match counts, as `is_plural` tells for a select: by its function, or without one by keys
/// that are all plural categories, numbers or catch-alls, and not only catch-alls.
bool counts_in(const Match& match, std::size_t position);

/// The first selector of a match that counts; none when no selector does.
std::optional<std::size_t> counting_selector(const Match& match);

/// The choice by one selector of a match for some keys of the others, each null for a value that no key names: of
/// the variants whose other keys are those or catch-alls, each key of this selector once, ranked as the match ranks
/// them, the given keys before catch-alls selector by selector. A match's `*` key becomes the default.
Select select_of_match(const Match& match, std::size_t position, std::span<const VariantKey* const> others);

/// A match as selects within selects, for formats that know one selector a choice: the selector that counts outermost,
/// else the first, then the others in order. Each key of a selector, and its catch-all as the default, holds the
/// choice by the next among the variants that fit, so that every value shows what the match shows; the writers that
/// nest no choices keep the outermost and, within it, what any other value of the rest shows. A choice whose every
/// value shows the same is that text alone.
Pattern nest_match(const Match& match);

/// The pattern of an entry with a match of several selectors nested as `nest_match` does; none when it has none.
std::optional<Pattern> nest_matches(const Pattern& pattern);

/// The variants to write in a source syntax, which allows one default and each key once.
struct DistinctVariants {
    std::vector<const SelectVariant*> variants;
    /// The one to mark as default; null when the select marks none.
    const SelectVariant* fallback = nullptr;
};

/// Whether a syntax writes its default with a key, as Fluent's `*[other]`, or without, as MessageFormat 2's `*`.
enum class DefaultKey { Written, Unwritten };

/// Keeps the last variant marked default and the first of each key. Every other variant is reported as dropped.
DistinctVariants distinct_variants(const Select& select, DefaultKey default_key, const EntryContext& context);

/// Reports a variant that is left out because another has the same keys.
void warn_repeated_variant(std::string_view keys, const EntryContext& context);

/// Reports that the format cannot hold a variant's key, unless `written` is that key.
void warn_if_variant_renamed(std::string_view key, std::string_view written, const EntryContext& context);

/// A pattern cut at its first top-level select.
struct SplitPattern {
    /// The pattern with the select replaced by this variant; by nothing for null.
    PatternView with(const SelectVariant* variant) const;
    PatternView with_default() const { return with(default_variant(select)); }

    PatternView::Elements before;
    const Select& select;
    PatternView::Elements after;
};

std::optional<SplitPattern> split_at_first_select(const Pattern& pattern);

/// The same, but none when that select is not a plural.
std::optional<SplitPattern> split_at_plural(const Pattern& pattern);

/// The entry's pattern with its first select, if it has one, replaced by the default variant. That raises
/// `UnsupportedSelector` with `warning`, a text for `EntryContext::warn`.
PatternView reduce_first_select(const EntryContext& context, std::string_view warning);

/// The same for formats that call the loss `UnsupportedExactNumericSelector` when a key is a number.
PatternView reduce_first_select_or_numbers(
    const EntryContext& context,
    std::string_view warning =
        "select/plural expression in '{key}' is not natively supported by {label}; emitting default variant");

/// The most common wording for `reduce_first_select`.
inline constexpr std::string_view kSelectorUnsupported =
    "selector on '{key}' is unsupported in {label}; using default variant";

} // namespace tarvelin
