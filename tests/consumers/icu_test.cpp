#include "base/json.h"
#include "base/text.h"
#include "core/emitters/plural_forms.h"
#include "core/model/locales.h"
#include "support/environment.h"
#include "support/process.h"
#include "support/projects/awkward_project.h"
#include "support/results.h"

#include <unicode/msgfmt.h>
#include <unicode/plurrule.h>

namespace tarvelin::test {
namespace {

std::string to_utf8(const icu::UnicodeString& text) {
    std::string utf8;
    return text.toUTF8String(utf8);
}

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
        for (const auto& [locale, key, count, expected] : cases)
            EXPECT_EQ(format_with_icu(compiled, locale, key, count), expected);
    }
}

TEST(Gettext, EveryLanguagesFormulaPicksTheCategoryThatIcuDoes) {
    REQUIRE_TOOL("python3");
    std::string formulas;
    for (const SupportedLocale& locale : supported_locales())
        formulas += fmt::format("{}\n", plural_forms(must(parse_langid(locale.tag))).gettext_formula);
    const std::string output =
        output_of({"python3", "-c",
                   "import gettext, sys\n"
                   "for f in sys.stdin: print(''.join(str(i) for i in map(gettext.c2py(f.strip()), range(1200))))"},
                  {.input = formulas});

    const std::vector<std::string_view> picks = split_lines(output);
    ASSERT_EQ(picks.size(), supported_locales().size());
    for (std::size_t i = 0; i < picks.size(); ++i) {
        const std::string tag(supported_locales()[i].tag);
        if (tag == "rw" || tag == "tg")
            continue; // ICU has no rules for these.
        const PluralSlots slots = plural_forms(must(parse_langid(tag))).gettext_slots;
        UErrorCode status = U_ZERO_ERROR;
        const std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(tag.c_str(), status));
        int n = 0;
        const auto wrong =
            std::ranges::find_if(picks[i], [&](char slot) { return slots[slot - '0'] != to_utf8(rules->select(n++)); });
        EXPECT_EQ(wrong, picks[i].end()) << tag << " for " << n - 1;
    }
}

} // namespace
} // namespace tarvelin::test
