/*
 * Uses ICU in two ways. The first test formats the generated ICU messages with MessageFormat and
 * compares the shown texts. The second takes ICU's plural rules as the reference for the gettext
 * formulas: it collects counts for each distinct set of rules, has Python's gettext evaluate every
 * formula on them in one process, and compares the category behind each chosen slot with ICU's.
 * There the picks come back in the order of the requests, so both lists are walked by index.
 */
#include "base/json.h"
#include "base/text.h"
#include "core/emitters/plural_forms.h"
#include "core/model/language_id.h"
#include "core/status/plural_category.h"
#include "support/environment.h"
#include "support/process.h"
#include "support/projects/awkward_project.h"
#include "support/results.h"

#include <fmt/ranges.h>
#include <unicode/msgfmt.h>
#include <unicode/plurrule.h>
#include <unicode/strenum.h>

#include <cmath>
#include <set>

namespace tarvelin::test {
namespace {

std::string to_utf8(const icu::UnicodeString& text) {
    std::string utf8;
    return text.toUTF8String(utf8);
}

// Every message gets the same four arguments, whether it uses them or not, and names and values
// are paired by position. If parsing or formatting the pattern fails, ICU's error name is returned
// in place of the text, so a failed comparison shows the reason.
std::string format_with_icu(const Compiled& compiled, const std::string& locale, std::string_view key, int count = 0) {
    const Json messages = must(parse_json(compiled.text(locale + ".json")));
    const icu::UnicodeString names[] = {"count", "user", "user_name", "gender"};
    const icu::Formattable values[] = {count, "Ann", "Bo", "female"};

    UErrorCode status = U_ZERO_ERROR;
    const icu::MessageFormat format(icu::UnicodeString::fromUTF8(json_string(messages, key).value()), locale.c_str(),
                                    status);
    icu::UnicodeString text;
    format.format(names, values, std::size(names), text, status);
    return U_SUCCESS(status) ? to_utf8(text) : u_errorName(status);
}

TEST(Icu, FormatsTheAwkwardProject) {
    const struct {
        const char* locale;
        const char* key;
        int count;
        const char* expected;
    } cases[] = {
        {"en", "quotes", 0, "It's \"quoted\" & <b>bold</b>"},
        {"en", "braces", 0, "Use {} and {fun} or a \\"},
        {"en", "symbols", 0, "Home | Shop #1 a@b.com"},
        {"en", "welcome", 0, "Hi Bo"},
        {"en", "liked", 0, "She liked it"},
        {"en", "files", 1, "1 file (#1)"},
        {"en", "files", 2, "2 files, 100% done"},
        {"en", "inbox", 0, "Ann has no mail"},
        {"en", "inbox", 5, "Ann has 5 mails"},
        {"pl", "files", 0, "0 plików"},
        {"pl", "files", 1, "1 plik"},
        {"pl", "files", 2, "2 pliki"},
        {"pl", "inbox", 5, "Ann ma 5 listów"},
        {"en", "curly", 0, "Ann: {{user} {user} {0} '{x}'"},
        {"en", "percents", 0, "Ann: %{user} %<user>s %% %s %1$s %1 %n"},
        {"en", "marks", 0, "Ann: @:continue @.lower:continue $t(continue) [Enter] $USER$ $1 :user |"},
    };
    for (const SourceFormat syntax : {SourceFormat::Mf2, SourceFormat::Fluent}) {
        const Compiled compiled = compile(awkward_catalog(syntax), TargetFormat::IcuV1);
        // A count of 0 in a row without a plural has no effect. For "inbox" it matters: 0 shows
        // "Ann has no mail", the text for the exact number, and not a plural category's.
        for (const auto& [locale, key, count, expected] : cases)
            EXPECT_EQ(format_with_icu(compiled, locale, key, count), expected);
    }
}

TEST(Gettext, EveryLanguagesFormulaPicksTheCategoryThatIcuDoes) {
    REQUIRE_TOOL("python3");
    // One locale for each set of rules that ICU has, each asked for every whole number that tells the classes of its
    // rules apart: 0 to 1200, the millions and their neighbours, and each category's samples.
    struct Asked {
        // The tag is parsed again wherever the forms are needed. The counts keep the order in
        // which they are sent, which is how a pick finds its number.
        std::string tag;
        std::unique_ptr<icu::PluralRules> rules;
        std::vector<std::uint64_t> counts;
    };
    std::vector<Asked> asked;
    std::set<std::string> rule_sets;
    int32_t available = 0;
    const icu::Locale* locales = icu::Locale::getAvailableLocales(available);
    for (int32_t i = 0; i < available; ++i) {
        const auto id = parse_langid(locales[i].getName());
        // The first locale with a given rule text stands for all others that share it, which keeps
        // the number of formulas small. Names that do not parse are left out.
        if (!id || !rule_sets.insert(plural_rules_text(*id)).second)
            continue;
        UErrorCode status = U_ZERO_ERROR;
        // forLocale hands over a new object that the caller must delete, hence the unique_ptr. The
        // same goes for the keywords below.
        Asked locale{id->tag(), std::unique_ptr<icu::PluralRules>(icu::PluralRules::forLocale(locales[i], status)), {}};
        for (std::uint64_t n = 0; n <= 1200; ++n)
            locale.counts.push_back(n);
        for (const std::uint64_t n : {999'999, 1'000'000, 1'000'001, 2'000'000, 10'000'000, 100'100'000})
            locale.counts.push_back(n);
        const std::unique_ptr<icu::StringEnumeration> keywords(locale.rules->getKeywords(status));
        while (const icu::UnicodeString* keyword = keywords->snext(status)) {
            double samples[64];
            for (int32_t k = 0, found = locale.rules->getSamples(*keyword, samples, 64, status); k < found; ++k) {
                // ICU's samples can be fractions such as 0.5, but a gettext formula takes whole
                // numbers only. The limit of 1e15 lies below 2^53, so each sample kept is exact as
                // a double and survives the cast.
                if (samples[k] == std::floor(samples[k]) && samples[k] >= 0 && samples[k] < 1e15)
                    locale.counts.push_back(static_cast<std::uint64_t>(samples[k]));
            }
        }
        asked.push_back(std::move(locale));
    }
    std::string requests;
    // One line per locale: the formula, a tab, and the counts joined by commas. The Python program
    // splits on exactly these marks.
    for (const Asked& locale : asked)
        requests += fmt::format("{}\t{}\n", plural_forms(must(parse_langid(locale.tag))).gettext_formula,
                                fmt::join(locale.counts, ","));
    // c2py turns the formula's C expression into a Python function that returns a slot's index.
    // Each input line gives one output line with as many picks as it had counts.
    const std::string output = output_of({"python3", "-c",
                                          "import gettext, sys\n"
                                          "for line in sys.stdin:\n"
                                          "    formula, counts = line.rstrip('\\n').split('\\t')\n"
                                          "    pick = gettext.c2py(formula)\n"
                                          "    print(','.join(str(pick(int(n))) for n in counts.split(',')))"},
                                         {.input = requests});

    const std::vector<std::string_view> picks = split_lines(output);
    ASSERT_EQ(picks.size(), asked.size());
    for (std::size_t i = 0; i < picks.size(); ++i) {
        const PluralForms& forms = plural_forms(must(parse_langid(asked[i].tag)));
        const std::vector<std::string_view> chosen = split(picks[i], ',');
        ASSERT_EQ(chosen.size(), asked[i].counts.size());
        for (std::size_t k = 0; k < chosen.size(); ++k) {
            const std::uint64_t n = asked[i].counts[k];
            // The formula gives a position, not a name. If it gives 1 for some count,
            // gettext_slots[1] must be the category that ICU selects for that count.
            const std::size_t slot = parse_number<std::size_t>(chosen[k]).value();
            // The index must be checked first: a formula that returns a slot beyond the list would
            // otherwise read outside it on the next line.
            ASSERT_LT(slot, forms.gettext_slots.size()) << asked[i].tag << " for " << n;
            EXPECT_EQ(forms.gettext_slots[slot], to_utf8(asked[i].rules->select(static_cast<double>(n))))
                << asked[i].tag << " for " << n << ": " << forms.gettext_formula;
        }
    }
}

} // namespace
} // namespace tarvelin::test
