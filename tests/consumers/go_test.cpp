/*
 * Runs go-i18n on generated message files through a small Go program, started with go run. The
 * first test checks the shown texts of the awkward project with expect_answers. The second builds
 * one catalog with many locales, asks for every plural form over many counts, and compares what
 * go-i18n refuses with the warnings that the build gave. Its answers carry no label, so requests
 * and answers are matched purely by their order.
 */
#include "languages.h"
#include "lookups.h"

#include "base/json.h"
#include "base/text.h"
#include "core/model/language_id.h"
#include "support/environment.h"
#include "support/process.h"
#include "support/projects/catalogs.h"
#include "support/results.h"

#include <fmt/format.h>

#include <set>

namespace tarvelin::test {
namespace {

constexpr const char* kGoLibraries = "/usr/share/gocode/src/github.com/nicksnyder/go-i18n";

// The command without its last argument: callers add the format's name. With GO111MODULE=off, go
// finds imports under the GOPATH's src tree, where the library is installed, and downloads no
// modules.
const std::vector<std::string>& go_lookup() {
    static const std::vector<std::string> command = {"env",
                                                     "GOPATH=/usr/share/gocode",
                                                     "GO111MODULE=off",
                                                     "go",
                                                     "run",
                                                     source_root() / "tests/consumers/go_lookup.go"};
    return command;
}

TEST(GoI18n, RunsEveryTemplateWithItsArguments) {
    REQUIRE_TOOL("go");
    REQUIRE_AVAILABLE(path_exists(kGoLibraries), "golang-github-nicksnyder-go-i18n.v2-dev");
    const std::vector<std::string>& command = go_lookup();
    for (const SourceFormat syntax : {SourceFormat::Mf2, SourceFormat::Fluent}) {
        for (const TargetFormat format : {TargetFormat::GoI18nJson, TargetFormat::GoI18nToml}) {
            // A plural's request holds its count twice, among the values and as a fourth element.
            // The "liked" message shows "They liked it" even for "female", the same loss of a
            // choice that is no plural category as with the exact 0.
            expect_answers(syntax, format, command,
                           {
                               {R"(["en", "quotes"])", "It's \"quoted\" & <b>bold</b>"},
                               {R"(["en", "braces"])", "Use {} and {fun} or a \\"},
                               {R"(["en", "percent"])", "50% off, 20% on"},
                               {R"(["en", "emoji"])", "Done 🎉 żółć"},
                               {R"(["en", "control"])", "back\bspace"},
                               {R"(["en", "lines"])", "first\nsecond"},
                               {R"(["en", "a.b"])", "dot"},
                               {R"(["en", "welcome", {"user_name": "Bo"}])", "Hi Bo"},
                               {R"(["de", "sent", {"user": "Ann", "what": "Tee"}])", "Tee von Ann"},
                               {R"(["en", "files", {"count": 1}, 1])", "1 file (#1)"},
                               {R"(["en", "files", {"count": 7}, 7])", "7 files, 100% done"},
                               // The exact 0 is left out with a warning: go-i18n knows categories only.
                               {R"(["en", "inbox", {"count": 0, "user": "Ann"}, 0])", "Ann has 0 mails"},
                               {R"(["en", "inbox", {"count": 1, "user": "Ann"}, 1])", "Ann has 1 mail"},
                               {R"(["pl", "files", {"count": 22}, 22])", "22 pliki"},
                               {R"(["pl", "files", {"count": 5}, 5])", "5 plików"},
                               {R"(["en", "liked", {"gender": "female"}])", "They liked it"},
                           });
            expect_answers(syntax, format, command, literal_syntax_texts());
        }
    }
}

/// Every locale ICU has plural rules for, the spellings users write and locales that ICU has no data for: go-i18n
/// tells at test time which of them it serves.
TEST(GoI18n, EveryFormItAsksForIsThereAndEveryLocaleItRefusesIsTold) {
    REQUIRE_TOOL("go");
    REQUIRE_AVAILABLE(path_exists(kGoLibraries), "golang-github-nicksnyder-go-i18n.v2-dev");
    // The set drops spellings that parse to a tag already there, and its fixed order is the order
    // of the sources, the requests and the answers.
    std::set<std::string> tags;
    for (const std::vector<std::string>& part : {icu_plural_locales(), spelled_locales()}) {
        for (const std::string& tag : part)
            tags.insert(must(parse_langid(tag)).tag());
    }
    std::vector<LocaleText> sources;
    // Each plural form's text is its category's name, and the message "plain" has no plural, so it
    // alone tells whether go-i18n serves the locale at all.
    for (const std::string& tag : tags)
        sources.push_back({tag, "plain = text\nm = .input {$n :number} .match $n zero {{zero}} one {{one}} two {{two}} "
                                "few {{few}} many {{many}} * {{other}}\n"});
    const TempDir folder;
    const Compiled compiled = compile(catalog_of(SourceFormat::Mf2, sources), TargetFormat::GoI18nJson);
    compiled.write_to(folder);

    // The counts are text because they are pasted into the JSON as bare numbers, which keeps 0.5
    // and -1 as written.
    std::vector<std::string> counts = {"1000", "1000000", "-1", "-20", "0.5", "1.5", "2.5"};
    // Going past 100 lets rules on the last one or two digits meet numbers such as 101 and 111.
    // With the seven counts above this makes 119.
    for (int n = 0; n <= 111; ++n)
        counts.push_back(std::to_string(n));
    std::vector<std::string> requests;
    for (const std::string& tag : tags) {
        // Each locale has one request for "plain" and then one for each count, 120 lines in a row.
        // The reading loop below depends on this layout.
        requests.push_back(fmt::format(R"(["{}", "plain"])", tag));
        for (const std::string& count : counts)
            requests.push_back(fmt::format(R"(["{}", "m", {{}}, {}])", tag, count));
    }
    // This is a copy, as go_lookup returns a shared constant list, and the format's name is added
    // by hand because expect_answers is not used here.
    std::vector<std::string> command = go_lookup();
    command.emplace_back("go_i18n_json");
    const std::string output = output_of(command, {.folder = folder.path(), .input = join(requests, "\n") + "\n"});
    const std::vector<std::string_view> answers = split_lines(output);
    // The loop below advances its iterator without looking for the end, so a program that stopped
    // early must fail here.
    ASSERT_EQ(answers.size(), requests.size());

    std::size_t refused = 0;
    auto answer = answers.begin();
    for (const std::string& tag : tags) {
        const std::string plain(must(parse_json(*answer++)).as_string());
        const std::vector<std::string> told = compiled.warnings(WarningCode::UnservedLocale, tag);
        std::vector<std::string> failed;
        for (const std::string& count : counts) {
            // The answers of a refused locale are read too. Skipping them would leave the iterator
            // in the middle of its 120 lines and shift every later locale.
            const std::string text(must(parse_json(*answer++)).as_string());
            if (text.starts_with("error:"))
                failed.push_back(count + " " + text);
        }
        if (plain.starts_with("error:")) {
            ++refused;
            // A refused locale must have exactly one warning, and it must name go-i18n. Its failed
            // plurals need no check of their own.
            EXPECT_THAT(told, testing::ElementsAre(testing::HasSubstr("go-i18n"))) << tag << ": " << plain;
            continue;
        }
        // A served locale must show its text, have no warning and answer every count without an
        // error, so a missing plural form is listed here with its count.
        EXPECT_EQ(plain, "text") << tag;
        EXPECT_THAT(told, testing::IsEmpty()) << tag;
        EXPECT_THAT(failed, testing::IsEmpty()) << tag;
    }
    // bal, doi, hnj, lij, tpi, vec, their regions, qaa, sgs and tok.
    EXPECT_GE(refused, 9u);
}

} // namespace
} // namespace tarvelin::test
