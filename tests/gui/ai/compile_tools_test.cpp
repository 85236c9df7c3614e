/*
 * Calls the compile and status tools on small projects on disk and checks each outcome from
 * several sides: the summary and detail shown to the user, the JSON the model reads, the effect
 * handed to the window, and the files written or left alone. The tests start from the fixture's
 * project "app", whose French lacks one of two messages, and add broken files, languages, targets
 * or sibling projects to it. Tool calls within a test build on each other, because they share that
 * directory.
 */
#include "core/compile/compiler.h"
#include "tool_fixture.h"

#include <filesystem>

namespace tarvelin {
namespace {

namespace fs = std::filesystem;
using namespace test;
using testing::HasSubstr;

using CompileTools = ToolTest;

TEST_F(CompileTools, ShowsAtMostSixtyDiagnosticsErrorsFirstAndWritesNothing) {
    std::string broken;
    // One error more than the 60 that are shown. The doubled brace is fmt's escape, so the first
    // line written is "bad0 = {$x", and its unclosed brace stands in column 8, as the diagnostic
    // below says.
    for (int i = 0; i < 61; ++i)
        broken += fmt::format("bad{} = {{$x\n", i);
    dir.write("app/locales/fr/broken.mf2", broken);

    const ToolOutcome compiled = call("compile_project");
    EXPECT_FALSE(compiled.ok);
    EXPECT_EQ(compiled.summary, "Compile failed (61 errors, 1 warning)");
    const Json result = must(parse_json(compiled.result));
    EXPECT_EQ(result.at("ok"), false);
    // 61 errors and 1 warning make 62 diagnostics, of which 60 are shown and 2 left out. With
    // errors first, the warning is one of those two.
    EXPECT_EQ(result.at("truncated").as_int64(), 2);
    const JsonArray& shown = result.at("diagnostics").as_array();
    ASSERT_EQ(shown.size(), 60U);
    EXPECT_TRUE(std::ranges::all_of(shown, [](const Json& d) { return d.at("severity") == "error"; }));
    EXPECT_EQ(to_compact_json(shown.front()),
              R"({"severity":"error","code":"E001","target_id":null,"locale":"fr","message_id":"bad0",)"
              R"("file":"locales/fr/broken.mf2","line":1,"column":8,)"
              R"("message":"MF2 error in 'bad0': placeholder is missing closing '}'"})");
    // An error in one locale keeps the whole build from being written.
    EXPECT_FALSE(fs::exists(dir / "app/build"));
    // The cut to 60 applies to the model's JSON; the window gets the full report.
    const auto& effect = std::get<tool_effect::Compiled>(*compiled.ui_effect);
    EXPECT_EQ(effect.report->error_count(), 61U);
}

TEST_F(CompileTools, ANewLanguageIsTranslatedCompiledAndComplete) {
    // The language goes into the configuration first, and its file is written afterwards; the
    // compile then finds both.
    EXPECT_TRUE(call("add_locale", R"({"locale":"de"})").ok);
    EXPECT_TRUE(call("write_source_file",
                     R"({"path":"locales/de/app.mf2","content":"greeting = Hallo\nfarewell = Tschüss {$name}\n"})")
                    .ok);
    const ToolOutcome compiled = call("compile_project");
    EXPECT_TRUE(compiled.ok) << compiled.result;
    EXPECT_THAT(compiled.summary, testing::StartsWith("Compiled"));
    EXPECT_THAT(dir.read("app/build/android/values-de/strings.xml"), HasSubstr("Tschüss"));

    const ToolOutcome status = call("get_project_status");
    // German has 2 of 2 messages and French 1 of 2, which gives 3 of 4, or 75%. The source locale
    // does not count as a translation.
    EXPECT_EQ(status.detail, "75% · 1 missing · 0 untranslated · 0 errors");
    const Json result = must(parse_json(status.result));
    EXPECT_EQ(result.at("overall_completion_percent").as_int64(), 75);
    // A language that was just added is the last in the list.
    EXPECT_EQ(to_compact_json(result.at("locales").as_array().back()),
              R"({"locale":"de","is_source":false,"completion_percent":100,"total_source_keys":2,)"
              R"("translated_count":2,"protected_count":0,"missing_count":0,"untranslated_count":0,)"
              R"("extra_count":0,"duplicate_count":0})");
}

TEST_F(CompileTools, TheModelAndTheWindowHearOfATargetThatWasRefused) {
    // The output of "up" leads out of the project directory, while that of "android" stays inside
    // it.
    write_config("app", "icu_v2", "[\"en\", \"fr\"]",
                 "[[targets]]\nid = \"up\"\nformat = \"icu_v1\"\noutput = \"../up\"\n"
                 "[[targets]]\nid = \"android\"\nformat = \"android_xml\"\noutput = \"build/android\"\n");
    const ToolOutcome compiled = call("compile_project");
    EXPECT_FALSE(compiled.ok);
    EXPECT_THAT(compiled.detail.value_or(""), HasSubstr("target 'up' would write outside the project: "));
    // The answer itself says so: no "ok" for a build that left a target unwritten.
    const Json result = must(parse_json(compiled.result));
    EXPECT_FALSE(result.at("ok").as_bool());
    ASSERT_EQ(result.at("refused_targets").as_array().size(), 1U);
    EXPECT_THAT(std::string(result.at("refused_targets").as_array()[0].as_string()), HasSubstr("target 'up'"));
    EXPECT_FALSE(fs::exists(dir / "up"));
    // A refusal holds back that one target; the other is still written, even though the call as a
    // whole is not ok.
    EXPECT_TRUE(fs::exists(dir / "app/build/android/values-fr/strings.xml"));
    EXPECT_EQ(std::get<tool_effect::Compiled>(*compiled.ui_effect).refused_targets.size(), 1U);
}

TEST_F(CompileTools, AWorkspaceSumsTheMembersThatCompile) {
    write_config("lone", "icu_v2", "[\"en\"]", "");
    dir.write("lone/locales/en/a.mf2", "hi = Hi\n");
    // The unclosed table header keeps this configuration from being parsed.
    dir.write("broken/tarvelin.toml", "version = 1\n[project\n");
    const ToolTarget workspace =
        tool_target::Workspace{{{"app", handle("app")}, {"broken", handle("broken")}, {"lone", handle("lone")}}};

    const ToolOutcome status = call(workspace, "get_project_status");
    // The sole translation in the workspace is app's French, with 1 of 2 messages, hence 50%. The
    // member lone has no language besides its source, and broken adds no numbers, yet both count
    // as projects.
    EXPECT_EQ(status.detail, "3 projects · 50% · 1 missing · 0 untranslated · 0 errors");
    const Json result = must(parse_json(status.result));
    EXPECT_EQ(result.at("project_count").as_int64(), 3);
    // Two messages from app and one from lone.
    EXPECT_EQ(result.at("total_messages").as_int64(), 3);
    const JsonArray& projects = result.at("projects").as_array();
    // A member that fails carries its error in its own entry, in the order given, instead of
    // failing the whole status.
    EXPECT_EQ(projects[1].at("project"), "broken");
    EXPECT_THAT(std::string(projects[1].at("error").as_string()),
                testing::StartsWith("Failed to compile project for status: "));
    // With nothing to translate, the percentage is null rather than 0 or 100.
    EXPECT_EQ(projects[2].at("overall_completion_percent"), nullptr);

    // In a workspace the "project" argument picks one member, whose name then precedes the
    // summary.
    const ToolOutcome one = call(workspace, "get_project_status", R"({"project":"lone"})");
    EXPECT_EQ(one.summary, "[lone] Checked project status");
    EXPECT_EQ(one.detail, "n/a · 0 missing · 0 untranslated · 0 errors");
    EXPECT_THAT(error_of(call(workspace, "compile_project", R"({"project":"broken"})")),
                testing::StartsWith("Compilation failed: "));
}

} // namespace
} // namespace tarvelin
