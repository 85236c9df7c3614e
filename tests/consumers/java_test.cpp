/*
 * Has ICU4J format the generated .properties files through a Java program, with the texts that
 * other message libraries are checked against and two requests of its own.
 */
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
    for (const SourceFormat syntax : {SourceFormat::Mf2, SourceFormat::Fluent}) {
        // A copy, since formatted_texts returns one shared list and the two additions must not
        // reach its other users.
        std::vector<Lookup> lookups = formatted_texts();
        lookups.push_back({R"(["en", "welcome", {"user_name": "Bo"}])", "Hi Bo"});
        // The answer is a list of keys, so a property that is missing, renamed or added shows up
        // as a difference.
        lookups.push_back({R"(["en", ""])",
                           "a-b a.b a_b braces continue control curly discount emoji empty files inbox liked "
                           "lines marks mention percent percents quotes sent spaces symbols twice welcome"});
        expect_answers(syntax, TargetFormat::JavaProperties, command, lookups);
    }
}

} // namespace
} // namespace tarvelin::test
