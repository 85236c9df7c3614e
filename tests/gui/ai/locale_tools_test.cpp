/*
 * Checks the tools that add and list languages, by their JSON answers and by what they change on
 * disk. Adding a language edits tarvelin.toml, may create a folder, and returns the paths where
 * translations are expected; those paths follow the files of the source locale. Some tests load
 * the configuration again or run source discovery, to show that other code finds the result in the
 * same place.
 */
#include "core/compile/discovery.h"
#include "core/config/config.h"
#include "tool_fixture.h"

#include <filesystem>

namespace tarvelin {
namespace {

namespace fs = std::filesystem;
using namespace test;
using testing::HasSubstr;

using LocaleTools = ToolTest;

TEST_F(LocaleTools, AddingALanguageConfiguresItAndMirrorsTheSourceFiles) {
    // A second source file in a subfolder, which has to appear among the expected files.
    dir.write("app/locales/en/sub/more.mf2", "more = More\n");
    // The spaces around the code are trimmed before it is stored or reported.
    const ToolOutcome added = call("add_locale", R"({"locale":" de "})");
    ASSERT_TRUE(added.ok) << added.result;
    EXPECT_EQ(added.summary, "Added language de");
    EXPECT_EQ(added.result, R"({"ok":true,"locale":"de","already_present":false,"english_name":"German",)"
                            R"("native_name":"Deutsch","rtl":false,"expected_files":["locales/de/app.mf2",)"
                            R"("locales/de/sub/more.mf2"]})");
    EXPECT_EQ(std::get<tool_effect::FileWritten>(*added.ui_effect).file, dir / "app/tarvelin.toml");
    EXPECT_EQ(must(TarvelinConfig::load(dir / "app/tarvelin.toml")).project.locales,
              (std::vector<std::string>{"en", "fr", "de"}));
    // The language's own folder is made, but not its subfolders; the expected files are just named
    // in the answer.
    EXPECT_TRUE(fs::is_directory(dir / "app/locales/de"));
    EXPECT_FALSE(fs::exists(dir / "app/locales/de/sub"));

    // Kept to show that neither the repeated nor the refused calls below change a byte of the
    // file.
    const std::string config = dir.read("app/tarvelin.toml");
    // "FR" matches the configured "fr", so case does not make a second language, and the source
    // locale counts as present too. Both calls still carry an effect for the window.
    for (const std::string_view again : {"FR", "en"}) {
        const ToolOutcome present = call("add_locale", fmt::format(R"({{"locale":"{}"}})", again));
        EXPECT_THAT(present.result, HasSubstr(R"("already_present":true)"));
        EXPECT_EQ(present.detail, "Already configured in tarvelin.toml");
        EXPECT_TRUE(present.ui_effect);
    }
    EXPECT_EQ(dir.read("app/tarvelin.toml"), config);

    const ToolOutcome refused = call("add_locale", R"({"locale":"x-test"})");
    EXPECT_EQ(refused.summary, "Added language x-test");
    EXPECT_THAT(error_of(refused), HasSubstr("invalid locale identifier 'x-test'"));
    EXPECT_EQ(call("add_locale", "{}").summary, "Add locale failed");
    EXPECT_EQ(dir.read("app/tarvelin.toml"), config);

    // A valid code without an entry of known names is accepted, and its names and direction are
    // null.
    EXPECT_THAT(call("add_locale", R"({"locale":"fr-LU"})").result,
                HasSubstr(R"("english_name":null,"native_name":null,"rtl":null)"));
}

TEST_F(LocaleTools, TheNewFilesFollowTheLayoutOfTheSourceLocale) {
    // Here the source locale is a single file named after it, so German becomes locales/de.ftl
    // beside it, and no folder is made.
    write_config("flat", "fluent", "[\"en\"]", "");
    dir.write("flat/locales/en.ftl", "hi = Hi\n");
    EXPECT_THAT(call(tool_target::Project{handle("flat")}, "add_locale", R"({"locale":"de"})").result,
                HasSubstr(R"("expected_files":["locales/de.ftl"])"));
    EXPECT_FALSE(fs::exists(dir / "flat/locales/de"));

    // Without a source file to mirror, the answer falls back to a folder with one messages file in
    // the project's format.
    write_config("empty", "icu_v2", "[\"en\"]", "");
    EXPECT_THAT(call(tool_target::Project{handle("empty")}, "add_locale", R"({"locale":"de"})").result,
                HasSubstr(R"("expected_files":["locales/de/messages.mf2"])"));
    EXPECT_TRUE(fs::is_directory(dir / "empty/locales/de"));
}

TEST_F(LocaleTools, ALanguageAddedWithAVariantExtensionIsFoundWhereItsFilesWereStarted) {
    // The -u-va-posix extension becomes the plain variant "posix" in the folder name. The path in
    // the answer and the lookup of discovery have to agree on this spelling, or the new files
    // would not be found.
    const ToolOutcome added = call("add_locale", R"({"locale":"en-US-u-va-posix"})");
    ASSERT_TRUE(added.ok) << added.result;
    const Json result = must(parse_json(added.result));
    const std::string file(result.at("expected_files").as_array().front().as_string());
    // Where discovery looks first, and where the window's Add Language makes the folder.
    EXPECT_EQ(file, "locales/en-US-posix/app.mf2");
    // The file is written at the very path the tool returned, so discovery is tested against the
    // answer and not against a copy of it.
    dir.write("app/" + file, "app = Hi\n");
    const TarvelinConfig config = must(TarvelinConfig::load(dir / "app/tarvelin.toml"));
    const DiscoveredSources sources = must(discover_source_files(ProjectBoundary::of_project(dir / "app", {}), config));
    const auto found = sources.find(must(parse_langid("en-US-posix")));
    // An ASSERT, because the line below dereferences the iterator.
    ASSERT_NE(found, sources.end());
    EXPECT_THAT(found->second, testing::ElementsAre(dir / "app" / file));
}

TEST_F(LocaleTools, ListsTheProjectsLanguagesAndTheSupportedOnes) {
    // "EN" is listed as "en" in the answer. Arabic has no files here, so it is reported with a
    // file count of 0 rather than left out.
    write_config("app", "icu_v2", "[\"EN\", \"fr\", \"ar\"]");
    const ToolOutcome listed = call("list_existing_locales");
    EXPECT_EQ(listed.summary, "Listed project languages (3)");
    EXPECT_THAT(listed.result, HasSubstr(R"({"locale":"en","is_source_locale":true,"english_name":"English")"));
    EXPECT_THAT(listed.result, HasSubstr(R"("locale":"ar","is_source_locale":false,"english_name":"Arabic",)"
                                         R"("native_name":"العربية","rtl":true,"file_count":0})"));

    const ToolOutcome german = call("list_supported_locales", R"({"query":"German"})");
    EXPECT_EQ(german.summary, "Listed supported languages (German: 4)");
    EXPECT_THAT(german.result, HasSubstr(R"("query":"German","count":4,)"));
    // A blank query filters nothing and gives the same 128 languages as no query, but it is echoed
    // as it was sent.
    const Json all = must(parse_json(call("list_supported_locales", R"({"query":"  "})").result));
    EXPECT_EQ(all.at("count").as_int64(), 128);
    EXPECT_EQ(all.at("query"), "  ");
    EXPECT_EQ(call("list_supported_locales").summary, "Listed supported languages (128)");
}

} // namespace
} // namespace tarvelin
