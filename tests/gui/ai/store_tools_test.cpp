#include "tool_fixture.h"

#include <filesystem>

namespace tarvelin {
namespace {

namespace fs = std::filesystem;
using namespace test;
using testing::HasSubstr;
using testing::StartsWith;

using StoreTools = ToolTest;

// These are answered before the store is opened, so they hold whether or not it can be.
TEST_F(StoreTools, MissingArgumentsAreNamedInTheirOrder) {
    const struct {
        std::string_view tool;
        std::string_view arguments;
        std::string_view summary;
        std::string_view error;
    } cases[] = {
        {"get_translation_diff", R"({"locale":5})", "Translation diff", "Missing required parameter `locale`"},
        {"upsert_translations", "[]", "Upsert translations", "Missing required parameter `locale`"},
        {"upsert_translations", R"({"locale":" fr "})", "Updated translations (fr)",
         "Missing required parameter `entries`"},
        {"upsert_translations", R"({"locale":"fr","entries":{}})", "Updated translations (fr)",
         "Invalid `entries` payload: "},
        {"search_translation_memory", R"({"query":"x"})", "Searched translation memory",
         "Missing required parameter `locale`"},
        {"search_translation_memory", R"({"locale":"fr"})", "Searched translation memory",
         "Missing required parameter `query`"},
        {"search_project", "{}", "Searched project index", "Missing required parameter `query`"},
        {"add_annotation", R"({"body":"x"})", "Added annotation", "Missing required parameter `key`"},
        {"add_annotation", R"({"key":"x"})", "Added annotation", "Missing required parameter `body`"},
        {"get_glossary_terms", "{}", "Loaded glossary terms", "Missing required parameter `glossary_id`"},
        {"create_glossary", R"({"kind":"protected"})", "Created glossary", "Missing required parameter `name`"},
        {"create_glossary", R"({"name":"G","kind":" glossary "})", "Created glossary",
         "Invalid glossary kind ' glossary '"},
        {"upsert_glossary_terms", R"({"glossary_id":"g"})", "Updated glossary terms",
         "Missing required parameter `terms`"},
        {"upsert_glossary_terms", R"({"glossary_id":"g","terms":[{"term":"a","translations":null}]})",
         "Updated glossary terms", "Invalid `terms` payload: "},
        {"delete_glossary_terms", R"({"terms":["a"]})", "Removed glossary terms",
         "Missing required parameter `glossary_id`"},
    };
    for (const auto& test : cases) {
        const ToolOutcome outcome = call(test.tool, test.arguments);
        EXPECT_EQ(outcome.summary, test.summary) << test.tool << " " << test.arguments;
        EXPECT_THAT(error_of(outcome), StartsWith(test.error)) << test.tool << " " << test.arguments;
        EXPECT_FALSE(outcome.ui_effect);
    }
}

TEST_F(StoreTools, TranslationsReachOnlyTheProjectsOwnSourceFiles) {
    dir.write("app/.git/config", "[core]\n");
    fs::create_symlink("../../.git/config", dir / "app/locales/fr/app2.mf2");
    const std::string git_config = dir.read("app/.git/config");
    const std::pair<std::string_view, std::string_view> attacks[] = {
        {R"({"locale":".git","entries":[{"key":"core","body":"x","file":"config"}]})", "not configured"},
        {R"({"locale":"fr","entries":[{"key":"a","body":"x","file":"../../../x.mf2"}]})", "escapes the project root"},
        {R"({"locale":"fr","entries":[{"key":"a","body":"x","file":"notes.txt"}]})", "source extension"},
        {R"({"locale":"fr","entries":[{"key":"a","body":"x","file":"app2.mf2"}]})", "source extension"},
    };
    for (const auto& [arguments, error] : attacks) {
        const std::string message = error_of(call("upsert_translations", arguments));
        EXPECT_THAT(message, StartsWith("Failed to upsert translations: ")) << arguments;
        EXPECT_THAT(message, HasSubstr(error)) << arguments;
    }
    EXPECT_EQ(dir.read("app/.git/config"), git_config);
}

} // namespace
} // namespace tarvelin
