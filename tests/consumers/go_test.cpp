#include "lookups.h"
#include "support/environment.h"

namespace tarvelin::test {
namespace {

constexpr const char* kGoLibraries = "/usr/share/gocode/src/github.com/nicksnyder/go-i18n";

TEST(GoI18n, RunsEveryTemplateWithItsArguments) {
    REQUIRE_TOOL("go");
    REQUIRE_AVAILABLE(path_exists(kGoLibraries), "golang-github-nicksnyder-go-i18n.v2-dev");
    const std::vector<std::string> command = {"env",
                                              "GOPATH=/usr/share/gocode",
                                              "GO111MODULE=off",
                                              "go",
                                              "run",
                                              source_root() / "tests/consumers/go_lookup.go"};
    for (const SourceFormat syntax : {SourceFormat::Mf2, SourceFormat::Fluent}) {
        for (const TargetFormat format : {TargetFormat::GoI18nJson, TargetFormat::GoI18nToml}) {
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

} // namespace
} // namespace tarvelin::test
