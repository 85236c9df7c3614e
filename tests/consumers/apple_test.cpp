/*
 * Asks a Python script for sentences from compiled Apple resources and compares its answers with
 * the expected text. One list of requests serves several output formats and both source syntaxes,
 * so these may differ in layout but not in the sentence that comes out. A second list covers
 * plurals.
 */
#include "base/json.h"
#include "base/text.h"
#include "lookups.h"
#include "support/environment.h"
#include "support/process.h"
#include "support/projects/awkward_project.h"
#include "support/results.h"

namespace tarvelin::test {
namespace {

/// Each request to apple_lookup.py is [locale, key, plural category, arguments...].
void expect_sentences(SourceFormat syntax, TargetFormat format, const std::vector<Lookup>& lookups) {
    // The script is found through the source root, not the folder in which the tests run.
    expect_answers(syntax, format, {"python3", source_root() / "tests/consumers/apple_lookup.py"}, lookups);
}

TEST(Apple, OneArgumentListGivesTheRightSentenceInEveryLanguage) {
    REQUIRE_TOOL("python3");
    // Arguments come in the same order for each language: Ann and Tee give "Tee von Ann", and
    // `twice` uses its one argument two times. A percent sign comes out single whether the message
    // takes arguments, like `discount`, or not, like `percent`. Text that merely looks like a
    // placeholder, as in `percents` and `marks`, has to come out as it is.
    const std::vector<Lookup> lookups = {
        {R"(["en", "quotes", null])", "It's \"quoted\" & <b>bold</b>"},
        {R"(["en", "braces", null])", "Use {} and {fun} or a \\"},
        {R"(["en", "lines", null])", "first\nsecond"},
        {R"(["en", "spaces", null])", " a  b "},
        {R"(["en", "empty", null])", ""},
        {R"(["en", "emoji", null])", "Done 🎉 żółć"},
        {R"(["en", "percent", null])", "50% off, 20% on"},
        {R"(["en", "discount", null, "tea"])", "50% off tea"},
        {R"(["en", "sent", null, "Ann", "tea"])", "Ann sent tea"},
        {R"(["de", "sent", null, "Ann", "Tee"])", "Tee von Ann"},
        {R"(["de", "twice", null, "Bo"])", "Bo und Bo"},
        {R"(["en", "files", "other", 3])", "3 files, 100% done"},
        {R"(["en", "percents", null, "Ann"])", "Ann: %{user} %<user>s %% %s %1$s %1 %n"},
        {R"(["en", "marks", null, "Ann"])", "Ann: @:continue @.lower:continue $t(continue) [Enter] $USER$ $1 :user |"},
    };
    using enum TargetFormat;
    // Four formats in two syntaxes make eight runs of the same list, so a format cannot have
    // expectations of its own.
    for (const TargetFormat format : {AppleStrings, ApplePlist, AppleXcstrings, AppleXcloc}) {
        expect_sentences(SourceFormat::Mf2, format, lookups);
        expect_sentences(SourceFormat::Fluent, format, lookups);
    }
}

TEST(Apple, PluralsSelectOnTheCountWhereverItStands) {
    REQUIRE_TOOL("python3");
    // In `inbox` the name is the first argument and the count the second, in both languages,
    // although the German sentence starts with the count. A plural that selected on the first
    // argument would be given "Ann" instead of a number.
    const std::vector<Lookup> lookups = {
        {R"(["en", "files", "one", 1])", "1 file (#1)"},
        {R"(["pl", "files", "few", 2])", "2 pliki"},
        {R"(["pl", "files", "other", 5])", "5 plików"},
        {R"(["en", "inbox", "other", "Ann", 2])", "Ann has 2 mails"},
        {R"(["de", "inbox", "one", "Ann", 1])", "1 Mail für Ann"},
    };
    // Only Fluent can put the count second: in MessageFormat 2 the selector is always the first variable.
    expect_sentences(SourceFormat::Fluent, TargetFormat::AppleStrings, lookups);
    expect_sentences(SourceFormat::Fluent, TargetFormat::AppleXcstrings, lookups);
}

} // namespace
} // namespace tarvelin::test
