/*
 * Checks the plural rules of gettext headers in three respects: which CLDR categories each form
 * serves in a language, which headers are refused and with what reason, and which form a number
 * picks. `served` takes a header through parsing and category matching and flattens the result
 * into one string, so the first test can be a table. The others call `PluralFormula::parse` and
 * `form_for` directly.
 */
#include "base/text.h"
#include "core/importers/plural_formula.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace tarvelin {
namespace {

/// The categories of each form, forms parted by " / ", categories by ",".
std::string served(std::string_view header, std::string_view locale) {
    // A refused header comes back as text, so a row whose rule fails to parse shows the reason in
    // the comparison instead of stopping the test.
    const auto formula = PluralFormula::parse(header);
    if (!formula)
        return "error: " + formula.error();
    const PluralFormCategories categories = plural_form_categories(*formula, *parse_langid(locale));
    std::string text;
    for (const auto& form : categories.categories) {
        if (!text.empty())
            text += " / ";
        // A form that serves no category adds nothing between its separators, which is where the
        // two blanks in "one /  / other" come from.
        text += join(form, ",");
    }
    for (const auto& [category, form] : categories.split)
        text += fmt::format(" ({} split, served by {})", category, form);
    return text;
}

// Rules as real catalogues write them, each form given the categories whose CLDR samples reach it; a rule's form for
// fractions serves the category that only fractions have.
TEST(PluralFormula, FormsServeTheCategoriesTheirSamplesReach) {
    // The categories stand in the order of the forms. Tracing the Arabic rule: 103 % 100 is 3, so
    // 103 picks form 3, "few"; 100 % 100 is 0, which fits neither range, so 100 falls through to
    // form 5, "other".
    const struct {
        std::string_view locale;
        std::string_view header;
        std::string_view categories;
    } cases[] = {
        {"de", "nplurals=2; plural=(n != 1);", "one / other"},
        {"ja", "nplurals=1; plural=0;", "other"},
        {"fr", "nplurals=2; plural=(n > 1);", "one / many,other"},
        {"pl", "nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);",
         "one / few / many,other"},
        {"pl",
         "nplurals=4; plural=(n==1 ? 0 : (n%10>=2 && n%10<=4) && (n%100<12 || n%100>14) ? 1 : n!=1 && (n%10>=0 && "
         "n%10<=1) || (n%10>=5 && n%10<=9) || (n%100>=12 && n%100<=14) ? 2 : 3);",
         "one / few / many / other (other split, served by 3)"},
        {"ru",
         "nplurals=4; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<12 || n%100>14) ? 1 : "
         "n%10==0 || (n%10>=5 && n%10<=9) || (n%100>=11 && n%100<=14)? 2 : 3);",
         "one / few / many / other"},
        {"lt",
         "nplurals=4; plural=(n % 10 == 1 && (n % 100 > 19 || n % 100 < 11) ? 0 : (n % 10 >= 2 && n % 10 <=9) && "
         "(n % 100 > 19 || n % 100 < 11) ? 1 : n % 1 != 0 ? 2: 3);",
         "one / few / many / other"},
        {"he", "nplurals=3; plural=(n == 1 && n % 1 == 0) ? 0 : (n == 2 && n % 1 == 0) ? 1: 2;", "one / two / other"},
        {"ar",
         "nplurals=6; plural=n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 && n%100<=99 ? "
         "4 : 5;",
         "zero / one / two / few / many / other"},
        // A rule that is not the language's: the form for 2 serves nothing whole, and "other" is split.
        {"de", "nplurals=3; plural=n==1 ? 0 : n==2 ? 1 : 2;", "one /  / other (other split, served by 2)"},
        // Division by zero on the side a choice does not take is harmless.
        {"de", "nplurals=2; plural=n==1 ? 0 : 1 + 0/n - 0/(n-1);", "one / other"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(served(c.header, c.locale), c.categories) << c.locale << ": " << c.header;
}

TEST(PluralFormula, RefusesWhatIsNoRuleAndBoundsHostileText) {
    const std::string deep = "nplurals=2; plural=" + std::string(200, '(') + "n" + std::string(200, ')') + ";";
    // A chain of "!" has no brackets but nests just the same, one level for each operator, so it
    // meets the same bound.
    const std::string negations = "nplurals=2; plural=" + std::string(200, '!') + "n;";
    const std::string long_sum = [] {
        std::string text = "nplurals=2; plural=n";
        while (text.size() < 5000)
            text += "+n";
        return text;
    }();
    // Positions count from 1 within the expression after "plural=", not within the header: in "n |
    // 1" the bar is the third character. The last three rows are built above to exceed the limits
    // of depth and length.
    const struct {
        std::string_view header;
        std::string_view reason;
    } cases[] = {
        {"plural=(n != 1);", "nplurals is missing"},
        {"nplurals=2;", "plural is missing"},
        {"nplurals=0; plural=0;", "nplurals '0' is no number of forms"},
        {"nplurals=2; plural=n | 1;", "unexpected '|' at 3"},
        {"nplurals=2; plural=(n != 1;", "expected ')' at 8"},
        {"nplurals=2; plural=n ? 1;", "expected ':' at 6"},
        {"nplurals=2; plural=x;", "unexpected 'x' at 1"},
        {"nplurals=2; plural=n > 99999999999999999;", "a number too large for a plural rule"},
        {deep, "nested more than 48 levels deep"},
        {negations, "nested more than 48 levels deep"},
        {long_sum, "longer than 4096 characters"},
    };
    for (const auto& c : cases) {
        const auto formula = PluralFormula::parse(c.header);
        // Asserted because `error()` may be read only when parsing has failed.
        ASSERT_FALSE(formula) << c.header;
        EXPECT_EQ(formula.error(), c.reason) << c.header;
    }
    // A long flat rule within the bound reads and evaluates without recursion.
    std::string flat = "nplurals=2; plural=0";
    // Starting from 20 characters, steps of four end at exactly 4000, below the limit of 4096.
    // Each "+n" is cancelled by the "-n" after it, so for 7 the running sum goes between 7 and 0
    // and ends at form 0.
    while (flat.size() < 4000)
        flat += "+n-n";
    const auto formula = PluralFormula::parse(flat);
    ASSERT_TRUE(formula) << formula.error();
    EXPECT_EQ(formula->form_for(7), 0U);
}

TEST(PluralFormula, PicksNoFormOutOfRangeOrThroughDivisionByZero) {
    // With two forms the valid results are 0 and 1. The guard for 0 keeps 2/n from dividing by
    // zero, and 2/1 gives 2, which is out of range.
    const auto formula = PluralFormula::parse("nplurals=2; plural=n==0 ? 0 : 2/n;");
    ASSERT_TRUE(formula);
    EXPECT_EQ(formula->form_for(0), 0U);
    EXPECT_EQ(formula->form_for(1), std::nullopt); // 2 is no form
    EXPECT_EQ(formula->form_for(2), 1U);
    EXPECT_EQ(formula->form_for(3), 0U); // integer division
    // The rule is valid in syntax, so parsing accepts it; the division by zero appears when a
    // number is put in and gives no form rather than a crash.
    const auto zero = PluralFormula::parse("nplurals=2; plural=n%0;");
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->form_for(1), std::nullopt);
}

} // namespace
} // namespace tarvelin
