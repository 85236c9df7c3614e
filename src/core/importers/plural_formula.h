#pragma once

#include "base/result.h"
#include "core/model/language_id.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// A gettext catalogue's plural rule, "nplurals=N; plural=EXPR;", read into a small tree that is evaluated without
/// recursion limits of its own: the text and its nesting are bounded when it is read, so a hostile header costs little.
class PluralFormula {
public:
    /// Reads a `Plural-Forms` value. Fails with the reason for text that is not that rule: a missing part, a
    /// character or a number the C subset gettext accepts does not have, nesting deeper than any real rule.
    static Result<PluralFormula, std::string> parse(std::string_view header_value);

    std::size_t forms() const { return forms_; }

    /// The index of the form the rule picks for `n`; none when it divides by zero or picks no form in range. A
    /// fraction is evaluated as it is, `%` keeping its remainder, which is what rules with a form for fractions test.
    std::optional<std::size_t> form_for(double n) const;

private:
    enum class Op : std::uint8_t {
        Number,
        N,
        Not,
        Mul,
        Div,
        Mod,
        Add,
        Sub,
        Less,
        LessEqual,
        Greater,
        GreaterEqual,
        Equal,
        NotEqual,
        And,
        Or,
        Choice,
    };
    struct Node {
        Op op;
        double value = 0;
        /// Operand nodes, by index; -1 where there is none.
        std::int32_t a = -1, b = -1, c = -1;
    };
    friend class PluralFormulaParser;

    std::optional<double> evaluate(double n) const;

    std::size_t forms_ = 0;
    std::vector<Node> nodes_;
    std::int32_t root_ = -1;
};

/// Which plural categories of a locale each form of a formula serves, found by evaluating it over each category's
/// CLDR sample numbers: the integer samples, or the fractions for a category that has no integer.
struct PluralFormCategories {
    /// For each form, the categories whose samples it serves, in the order zero, one, two, few, many, other.
    std::vector<std::vector<std::string_view>> categories;
    /// A category whose samples the formula sends to several forms, and the one form it serves: one that serves no
    /// other category where there is one, so that its texts are kept, else the one most of its samples reach.
    struct Split {
        std::string_view category;
        std::size_t form;
    };
    std::vector<Split> split;
};

PluralFormCategories plural_form_categories(const PluralFormula& formula, const LanguageId& locale);

} // namespace tarvelin
