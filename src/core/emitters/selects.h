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

private:
    std::array<Elements, 3> runs_;
};

enum class SelectClass {
    /// Every key is a plural category.
    Plural,
    /// Numbers stand beside at least one category other than "zero".
    PluralWithNumbers,
    Plain,
};

SelectClass classify_select(const Select& select);

inline bool is_plural(const Select& select) {
    return classify_select(select) != SelectClass::Plain;
}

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
};

/// The one answer to which variant fills which branch, for every writer that writes more than one: each key once, in
/// source order, a later variant of a key replacing an earlier, and "other" always among them. In a plural "other" is
/// the variant literally keyed so, which a count of that category shows before the catch-all, else the default's text
/// a second time; in a plain select it is the default, the catch-all of every value that no key names.
std::vector<Branch> select_branches(const Select& select);

/// The variant of the "other" branch; null only for a select without variants.
const SelectVariant* other_branch(const Select& select);

/// The branches of a plural for formats that know categories only. Each exact number is left out and raises
/// `UnsupportedExactNumericSelector` with `warning`, in which "{0}" is the number.
std::vector<Branch> category_branches(const Select& plural, const EntryContext& context, std::string_view warning);

/// The variants of a plural for formats that know no more forms than zero, one and other.
struct ZeroOneOther {
    const SelectVariant* zero = nullptr;
    const SelectVariant* one = nullptr;
    /// The "other" branch of `select_branches`; null only without variants.
    const SelectVariant* other = nullptr;
};

/// Sorts the branches by their keys, "zero" and the number 0 counting as zero, and with `exact_one` the number 1 as
/// one; a later branch replaces an earlier. Every other branch raises `UnsupportedExactNumericSelector` with
/// `warning`, in which "{0}" is its key.
ZeroOneOther zero_one_other(const Select& plural, bool exact_one, const EntryContext& context,
                            std::string_view warning);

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
