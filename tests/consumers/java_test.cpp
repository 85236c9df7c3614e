#include "lookups.h"
#include "support/environment.h"

namespace tarvelin::test {
namespace {

constexpr const char* kIcu4j = "/usr/share/java/icu4j.jar";

TEST(Icu4j, FormatsEveryPropertyWithNamedArguments) {
    REQUIRE_TOOL("java");
    REQUIRE_AVAILABLE(path_exists(kIcu4j), "libicu4j-java");
    const std::vector<std::string> command = {"java", "-cp", kIcu4j,
                                              source_root() / "tests/consumers/properties_lookup.java"};
    for (const SourceFormat syntax : {SourceFormat::IcuV2, SourceFormat::Fluent}) {
        expect_answers(syntax, TargetFormat::JavaProperties, command,
                       {
                           {R"(["en", ""])",
                            "a-b a.b a_b braces continue control discount emoji empty files inbox liked lines mention "
                            "percent quotes sent spaces symbols twice welcome"},
                           {R"(["en", "quotes"])", "It's \"quoted\" & <b>bold</b>"},
                           {R"(["en", "braces"])", "Use {} and {fun} or a \\"},
                           {R"(["en", "percent"])", "50% off, 20% on"},
                           {R"(["en", "symbols"])", "Home | Shop #1 a@b.com"},
                           {R"(["en", "emoji"])", "Done 🎉 żółć"},
                           {R"(["en", "control"])", "back\bspace"},
                           {R"(["en", "lines"])", "first\nsecond"},
                           {R"(["en", "spaces"])", " a  b "},
                           {R"(["en", "welcome", {"user_name": "Bo"}])", "Hi Bo"},
                           {R"(["de", "sent", {"user": "Ann", "what": "Tee"}])", "Tee von Ann"},
                           {R"(["en", "files", {"count": 1}])", "1 file (#1)"},
                           {R"(["en", "files", {"count": 7}])", "7 files, 100% done"},
                           {R"(["en", "inbox", {"count": 0, "user": "Ann"}])", "Ann has no mail"},
                           {R"(["pl", "files", {"count": 22}])", "22 pliki"},
                           {R"(["pl", "files", {"count": 5}])", "5 plików"},
                           {R"(["en", "liked", {"gender": "female"}])", "She liked it"},
                           {R"(["en", "liked", {"gender": "robot"}])", "They liked it"},
                       });
    }
}

} // namespace
} // namespace tarvelin::test
