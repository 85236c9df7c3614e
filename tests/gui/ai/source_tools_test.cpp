/*
 * Calls the tools that read, write and list source files the way the model does, with a tool name
 * and JSON arguments, on a small project in a temporary folder. The tests compare the outcome's
 * result, summary and effect with what is then on disk. They fix which paths are accepted, how
 * links and the project's configuration are judged, and what an error may tell the model. A
 * refused write must leave the files as they were, so several tests compare contents from before
 * and after the call.
 */
#include "base/files.h"
#include "gui/ai/path_guard.h"
#include "gui/ai/tool_bodies.h"
#include "tool_fixture.h"

#include <filesystem>

#include <sys/stat.h>

namespace tarvelin {
namespace {

namespace fs = std::filesystem;
using namespace test;
using testing::HasSubstr;

/// Every entry below `folder`, links as their targets and files as their bytes, without following a link.
std::map<std::string, std::string> tree(const Path& folder) {
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        // Links are tested first because the other tests follow them: a link to a file would
        // otherwise be recorded as that file's bytes. The pipe comes before the read, as opening
        // one with no writer would block.
        if (entry.is_symlink())
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_fifo())
            entries[name] = "fifo";
        else if (entry.is_regular_file())
            entries[name] = must(read_file(entry.path()));
        else
            entries[name] = "folder";
    }
    return entries;
}

using SourceTools = ToolTest;

TEST_F(SourceTools, WritesAndReadsBackAFileNamedLoosely) {
    // Blanks around the path and "./" steps are dropped to find the file, and the extension
    // matches in any case, yet summary and result repeat the path as it was given. The content
    // counts 12 bytes, 5 + 2 + 5 with the CRLF, and 2 lines, as the last one needs no line end.
    const ToolOutcome written =
        call("write_source_file", R"({"path":"  ./locales/./fr/app.MF2 ","content":"a = A\r\nb = B"})");
    ASSERT_TRUE(written.ok) << written.result;
    EXPECT_EQ(written.summary, "Wrote   ./locales/./fr/app.MF2 ");
    EXPECT_EQ(written.result, R"({"ok":true,"path":"  ./locales/./fr/app.MF2 ","bytes":12,"lines":2})");
    // The effect is for the window and carries the resolved absolute path, unlike the result the
    // model reads.
    const auto& effect = std::get<tool_effect::FileWritten>(*written.ui_effect);
    EXPECT_EQ(effect.file, dir / "app/locales/fr/app.MF2");

    // The CRLF comes back unchanged: neither writing nor reading converts line ends.
    const ToolOutcome read = call("read_source_file", R"({"path":"locales/fr/app.MF2"})");
    EXPECT_EQ(read.result, R"({"path":"locales/fr/app.MF2","lines":2,"content":"a = A\r\nb = B"})");
    EXPECT_EQ(read.summary, "Read locales/fr/app.MF2");

    // Empty content is a valid write, to be told apart from a missing argument.
    EXPECT_TRUE(call("write_source_file", R"({"path":"locales/pt-BR/new.mf2","content":""})").ok);
    EXPECT_EQ(dir.read("app/locales/pt-BR/new.mf2"), "");
}

TEST_F(SourceTools, RefusesWhatIsNoSourceFileOfTheProject) {
    // The path is pasted into the JSON unescaped, so it must hold no quotes or backslashes.
    // Doubled braces are fmt's way to write single ones.
    const auto write_error = [&](std::string_view path) {
        return error_of(call("write_source_file", fmt::format(R"({{"path":"{}","content":"x = y"}})", path)));
    };
    // A ".." is refused even where the path would lead back inside, as this one does to
    // locales/fr/app.mf2.
    EXPECT_EQ(write_error("locales/../locales/fr/app.mf2"),
              "Path 'locales/../locales/fr/app.mf2' escapes the project root and is not allowed");
    EXPECT_EQ(write_error("./"), "Path cannot refer to the project root directory itself");
    EXPECT_EQ(write_error("  "), "Path cannot be empty");
    // Inside the source folder the extension decides; elsewhere in the project only the
    // configuration file may be written.
    EXPECT_EQ(write_error("locales/fr/app.ftl"),
              "File 'locales/fr/app.ftl' does not match this project's source extension (.mf2)");
    EXPECT_EQ(write_error("README.md"), "Writes are restricted to 'locales' or 'tarvelin.toml' (got 'README.md')");
    EXPECT_EQ(error_of(call("write_source_file", R"({"content":"x"})")), "Missing required string argument 'path'");
    // A path of the wrong type leaves the summary without a file to name.
    EXPECT_EQ(call("write_source_file", R"({"path":1})").summary, "Write file failed");
    EXPECT_EQ(error_of(call("write_source_file", R"({"path":"locales/fr/app.mf2"})")),
              "Missing required string argument 'content'");
    // Having the right extension is not enough: a folder is reported as a file that does not
    // exist.
    fs::create_directories(dir / "app/locales/fr/folder.mf2");
    EXPECT_EQ(error_of(call("read_source_file", R"({"path":"locales/fr/folder.mf2"})")),
              "File 'locales/fr/folder.mf2' does not exist");

    // The limit itself, 1024 * 1024 bytes, is still accepted and one byte more is refused. The
    // size check afterwards shows that the refused write did not touch the file.
    const std::string limit(1'048'576, 'x');
    EXPECT_TRUE(call("write_source_file", fmt::format(R"({{"path":"locales/fr/big.mf2","content":"{}"}})", limit)).ok);
    EXPECT_EQ(
        error_of(call("write_source_file", fmt::format(R"({{"path":"locales/fr/big.mf2","content":"{}x"}})", limit))),
        "Content exceeds maximum allowed size of 1048576 bytes");
    EXPECT_EQ(dir.read("app/locales/fr/big.mf2").size(), limit.size());

    const std::string config = dir.read("app/tarvelin.toml");
    // The text is checked as a configuration before it is written, so a failure keeps the former
    // file.
    EXPECT_THAT(error_of(call("write_source_file", R"({"path":"tarvelin.toml","content":"version = 7"})")),
                testing::StartsWith("Refused to write invalid tarvelin.toml: "));
    EXPECT_EQ(dir.read("app/tarvelin.toml"), config);
}

// The file system's errors name absolute paths; the model hears only where inside the project they happened.
TEST_F(SourceTools, AFailedReadOrWriteNamesPathsInsideTheProjectOnly) {
    // The byte E9 followed by a line end is not valid UTF-8, which makes the read fail although
    // the file exists.
    dir.write("app/locales/fr/latin1.mf2", "a = caf\xE9\n");
    const std::string workspace = dir.path().native();
    // In the first case app.mf2 is an existing file used as a folder, so the system itself reports
    // the error. The second message is compared only up to the reason.
    const struct {
        std::string_view tool;
        std::string_view arguments;
        std::string_view error;
    } cases[] = {
        {"write_source_file", R"({"path":"locales/fr/app.mf2/x.mf2","content":"x = y"})",
         "Failed to write 'locales/fr/app.mf2/x.mf2': I/O error at locales/fr/app.mf2/x.mf2: Not a directory"},
        {"read_source_file", R"({"path":"locales/fr/latin1.mf2"})",
         "Failed to read 'locales/fr/latin1.mf2': I/O error at locales/fr/latin1.mf2: "},
    };
    for (const auto& [tool, arguments, error] : cases) {
        const ToolOutcome outcome = call(tool, arguments);
        EXPECT_THAT(error_of(outcome), testing::StartsWith(error)) << arguments;
        // The detail is checked along with the result, as either could carry the absolute path. It
        // is dereferenced, so a failure has to set it.
        EXPECT_THAT(outcome.result + *outcome.detail, testing::Not(HasSubstr(workspace))) << arguments;
    }
}

TEST_F(SourceTools, NoAttackReachesBeyondTheProjectsFiles) {
    // The link is named, where it leads is not: the model is shown nothing outside the project.
    const std::string kThroughLink = "Path leads outside the project through the link locales/";
    dir.write("outside/secret.mf2", "secret");
    dir.write("app/.git/hooks/pre-commit", "#!/bin/sh\n");
    dir.write("app/.git/config", "[core]\n");
    dir.write("app/.env", "TOKEN=1\n");
    fs::create_directory_symlink(dir / "outside", dir / "app/locales/linked");
    // The target does not exist, so a write that followed this link would create a file outside.
    fs::create_symlink(dir / "outside/absent.mf2", dir / "app/locales/fr/dangling.mf2");
    // This link stays inside the project, so it must be refused for the file it leads to, which
    // has no source extension.
    fs::create_symlink("../../.git/hooks/pre-commit", dir / "app/locales/fr/hook.mf2");
    ASSERT_EQ(mkfifo((dir / "app/locales/fr/pipe.mf2").c_str(), 0600), 0);
    const std::string valid_config = dir.read("app/tarvelin.toml");
    // Taken once the links and the pipe are in place, and from the folder that holds both the
    // project and "outside", so a change in either shows in the last comparison.
    const std::map<std::string, std::string> before = tree(dir.path());

    // Replaces one quoted value in a valid configuration, by default the target's output, so that
    // the rest cannot be the reason for a refusal. The setting must occur in the text, or replace
    // throws. The JSON writer adds the quotes, hence the bare placeholder.
    const auto escape_config = [&](std::string_view replacement, std::string_view setting = "\"build/android\"") {
        std::string text = valid_config;
        text.replace(text.find(setting), setting.size(), replacement);
        return fmt::format(R"({{"path":"tarvelin.toml","content":{}}})", to_compact_json(Json(text)));
    };
    // Each error is a part of the message that tells which rule refused the path. With the NUL,
    // for instance, the name ends in .mf2 for a C++ string, while a system call would stop at
    // x.sh.
    const struct {
        std::string_view tool;
        std::string arguments;
        std::string error;
    } attacks[] = {
        {"write_source_file", R"({"path":"/etc/hosts.mf2","content":""})", "Absolute path"},
        {"write_source_file", R"({"path":"locales/../../outside/x.mf2","content":""})", "escapes the project root"},
        {"write_source_file", R"({"path":"locales/fr/x.sh\u0000.mf2","content":""})", "NUL"},
        {"write_source_file", R"({"path":"locales/linked/secret.mf2","content":""})", kThroughLink},
        {"write_source_file", R"({"path":"locales/linked/new.mf2","content":""})", kThroughLink},
        {"write_source_file", R"({"path":"locales/fr/dangling.mf2","content":""})", kThroughLink},
        {"write_source_file", R"({"path":"locales/fr/hook.mf2","content":""})", "source extension"},
        {"write_source_file", escape_config(R"(".git/hooks")"),
         "tarvelin.toml: Folder '.git/hooks' lies inside a version-control folder (.git)"},
        {"write_source_file", escape_config(R"(".hg")"), "Folder '.hg' lies inside a version-control folder (.hg)"},
        {"write_source_file", escape_config(R"("./.git")", R"("locales")"),
         "Folder './.git' lies inside a version-control folder (.git)"},
        {"write_source_file", R"({"path":"locales/fr/pipe.mf2","content":""})", "not a regular file"},
        {"read_source_file", R"({"path":"locales/fr/pipe.mf2"})", "does not exist"},
        {"read_source_file", R"({"path":"locales/fr/missing.json"})", "File 'locales/fr/missing.json' does not exist"},
        {"read_source_file", R"({"path":".env"})", "source extension"},
        {"read_source_file", R"({"path":".git/config"})", "source extension"},
        {"read_source_file", R"({"path":"locales/fr/hook.mf2"})", "source extension"},
        {"read_source_file", R"({"path":"locales/linked/secret.mf2"})", kThroughLink},
    };
    for (const auto& attack : attacks) {
        const ToolOutcome outcome = call(attack.tool, attack.arguments);
        EXPECT_THAT(error_of(outcome), HasSubstr(attack.error)) << attack.arguments;
        // A refused call must not tell the window that a file was written.
        EXPECT_FALSE(outcome.ui_effect);
    }
    EXPECT_EQ(tree(dir.path()), before);
}

TEST_F(SourceTools, AConfigurationMayKeepWhatItHadAndTheSourceFolderMayBeTheRoot) {
    write_config("app", "icu_v2", "[\"en\"]",
                 "[[targets]]\nid = \"android\"\nformat = \"android_xml\"\noutput = \"/tmp/android\"\n");
    const std::string same = dir.read("app/tarvelin.toml");
    // The output /tmp/android lies outside the project but was there already, so adding a comment
    // line to the configuration is still accepted.
    EXPECT_TRUE(call("write_source_file", fmt::format(R"({{"path":"tarvelin.toml","content":{}}})",
                                                      to_compact_json(Json(same + "# kept\n"))))
                    .ok);
    std::string root_sources = same;
    // The 9 characters are the word locales with its two quotes. "././" comes down to the project
    // root, so top.mf2 beside the configuration counts as a source file.
    root_sources.replace(root_sources.find("\"locales\""), 9, "\"././\"");
    dir.write("app/tarvelin.toml", root_sources);
    EXPECT_TRUE(call("write_source_file", R"({"path":"top.mf2","content":"a = b"})").ok);
}

// The guard asks the compile's own rule, and leaves what lies outside to the user: a configuration that reaches a
// folder outside the project is written, and names that folder to the model, which cannot allow it; the next compile
// refuses it until the user does, in the window.
TEST_F(SourceTools, AConfigurationReachingOutsideIsLeftToTheUsersConsent) {
    const std::string valid_config = dir.read("app/tarvelin.toml");
    const auto pointing_to = [&](std::string_view output) {
        std::string config = valid_config;
        // The 15 characters are build/android, 13 long, and its two quotes.
        config.replace(config.find("\"build/android\""), 15, fmt::format("\"{}\"", output));
        return config;
    };
    // Passes the project handle explicitly, so that a test can supply its own allowed_outside.
    const auto write = [&](const ProjectHandle& project, const std::string& config) {
        return call(tool_target::Project{project}, "write_source_file",
                    fmt::format(R"({{"path":"tarvelin.toml","content":{}}})", to_compact_json(Json(config))));
    };
    fs::create_directory_symlink(dir / "outside", dir / "app/locales/linked");
    for (const std::string_view output : {"../android/res", "/tmp/po"}) {
        // The write of the round before succeeded and replaced the configuration, so each round
        // starts from the valid one.
        dir.write("app/tarvelin.toml", valid_config);
        const ToolOutcome outcome = write(handle(), pointing_to(output));
        ASSERT_TRUE(outcome.ok) << output;
        EXPECT_THAT(outcome.result, HasSubstr(fmt::format("Folder '{}'", output)));
        EXPECT_THAT(outcome.result, HasSubstr("no output is written there until the user allows writing it"));
    }
    // A link out is refused now: no answer could allow it.
    dir.write("app/tarvelin.toml", valid_config);
    const ToolOutcome linked = write(handle(), pointing_to("locales/linked"));
    EXPECT_FALSE(linked.ok);
    EXPECT_THAT(linked.result, HasSubstr("through the link"));
    EXPECT_EQ(dir.read("app/tarvelin.toml"), valid_config);
    // Where the user allowed it, nothing waits; a folder allowed for reading sources is not one for outputs.
    ProjectHandle allowed = handle();
    fs::create_directories(dir / "android/res");
    // With read access only, the write below still reports that the output waits for the user.
    allowed.allowed_outside = {must(folder_as_allowed(dir / "app", {dir / "android/res", Access::Read}))};
    EXPECT_THAT(write(allowed, pointing_to("../android/res")).result, HasSubstr("until the user allows writing it"));
    // The write before pointed to the same output. Without this reset the final comparison could
    // pass on what that write left behind.
    dir.write("app/tarvelin.toml", valid_config);
    allowed.allowed_outside = {must(folder_as_allowed(dir / "app", {dir / "android/res", Access::Write}))};
    const ToolOutcome outcome = write(allowed, pointing_to("../android/res"));
    EXPECT_TRUE(outcome.ok);
    EXPECT_THAT(outcome.result, testing::Not(HasSubstr("awaiting_user_consent")));
    EXPECT_EQ(dir.read("app/tarvelin.toml"), pointing_to("../android/res"));
}

TEST_F(SourceTools, ReadsWhatIncludePatternsAddButNoLinkAmongThem) {
    // The pattern makes extra.json readable. evil.json matches it by name too, but is judged by
    // its target .git/config, which does not.
    write_config("app", "icu_v2", "[\"en\", \"fr\"]", "include = [\"*.json\"]\n");
    dir.write("app/locales/fr/extra.json", "{}");
    dir.write("app/.git/config", "[core]\n");
    fs::create_symlink("../../.git/config", dir / "app/locales/fr/evil.json");
    EXPECT_TRUE(call("read_source_file", R"({"path":"locales/fr/extra.json"})").ok);
    EXPECT_THAT(error_of(call("read_source_file", R"({"path":"locales/fr/evil.json"})")),
                HasSubstr("source extension"));
}

TEST_F(SourceTools, ListsFilesByLocaleWithTheTargets) {
    const ToolOutcome all = call("list_source_files");
    EXPECT_EQ(all.summary, "Listed source files (2)");
    // The delimiter j is needed because the text itself holds a parenthesis followed by a quote,
    // after strings.xml, which would end a plain raw string.
    EXPECT_EQ(all.result, R"j({"project":"app","source_format":"IcuV2","extensions":["mf2"],"source_locale":"en",)j"
                          R"j("source_dir":"locales","targets":[{"id":"android","format":"Android XML (strings.xml)",)j"
                          R"j("output":"build/android"}],"files_by_locale":{"en":["locales/en/app.mf2"],)j"
                          R"j("fr":["locales/fr/app.mf2"]}})j");
    // The filter is trimmed and ignores case, so " FR " finds fr. A locale without files gives an
    // empty list and not an error.
    EXPECT_THAT(call("list_source_files", R"({"locale":" FR "})").result,
                HasSubstr(R"("files_by_locale":{"fr":["locales/fr/app.mf2"]}})"));
    EXPECT_EQ(call("list_source_files", R"({"locale":"de"})").summary, "Listed source files (0)");
}

TEST(PathGuards, LineCountsAndDisplayedPaths) {
    // A line end closes a line and does not open another: "a\n" is one line, while text after the
    // last line end counts as a further one.
    EXPECT_EQ(line_count(""), 0U);
    EXPECT_EQ(line_count("a\n"), 1U);
    EXPECT_EQ(line_count("a\r\nb"), 2U);
    // For display a backslash becomes a slash and the invalid byte FF the replacement character.
    // Validation keeps the backslash as part of the name and drops only the doubled and the
    // trailing slash.
    EXPECT_EQ(display_rel_path(Path("a\\b/c\xff")), "a/b/c\xEF\xBF\xBD");
    EXPECT_EQ(validate_relative_path("a\\b//c/").value(), Path("a\\b/c"));
}

} // namespace
} // namespace tarvelin
