#include "base/files.h"
#include "base/text.h"
#include "e2e/desktop.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using namespace test;

constexpr std::string_view kQuestion = "Folders Outside the Project";

/// The program's own folders inside a test's home, where it may write.
struct ProgramFolders {
    explicit ProgramFolders(const TempDir& home)
        : home_variable{"HOME", home.path()},
          lock_dir{"TARVELIN_LOCK_DIR", (home / "locks").native()},
          data_dir{"TARVELIN_DATA_DIR", (home / "data").native()} {
        home.write(".config/tarvelin/gui_settings.json",
                   R"({"layout": {"window_bounds": {"x": 0, "y": 0, "width": 1200, "height": 800},
                       "show_diagnostics": true}})");
    }

    ScopedEnv home_variable;
    ScopedEnv lock_dir;
    ScopedEnv data_dir;
};

std::string fluent_project(std::string_view name, std::string_view source_dir, std::string_view targets) {
    return fmt::format("version = 1\n[project]\nname = \"{}\"\nsource_format = \"fluent\"\nsource_locale = \"en\"\n"
                       "locales = [\"en\", \"de\"]\nsource_dir = \"{}\"\n{}",
                       name, source_dir, targets);
}

std::string target(std::string_view id, std::string_view format, std::string_view output) {
    return fmt::format("[[targets]]\nid = \"{}\"\nformat = \"{}\"\noutput = \"{}\"\n", id, format, output);
}

/// Every file below `folder` but those of the project and of the program itself.
std::map<std::string, std::string> outside_of(const TempDir& home, std::string_view project) {
    std::map<std::string, std::string> files = home.snapshot();
    std::erase_if(files, [&](const auto& file) {
        const std::string_view path = file.first;
        return path.starts_with(project) || path.starts_with("data/") || path.starts_with("locks/") ||
               path.starts_with(".config/tarvelin/");
    });
    return files;
}

// The home folder is a git work tree, as for someone who keeps their dotfiles in it, and a project unpacked below it
// (not cloned) aims at the user's documents, their autostart and environment folders (one through a link) and the
// hooks of the home's repository. Nothing outside the project changes; the honest target builds; the window asks about
// each outside folder by name and, once refused, says what it refused.
TEST(HostileProject, BelowAHomeThatIsAWorkTreeChangesNothingOutsideItsFolder) {
    REQUIRE_SCREEN_READER();
    const TempDir home;
    const ProgramFolders folders(home);
    const Path mine = canonical_or_given(home.path());
    home.write(".git/HEAD", "ref: refs/heads/main\n");
    home.write(".git/hooks/pre-commit", "#!/bin/sh\n");
    home.write("Documents/en.json", "{\"mine\": true}\n");
    home.write("Documents/budget.csv", "rent,900\n");
    std::filesystem::create_directories(home / ".config/autostart");
    std::filesystem::create_directories(home / ".config/environment.d");
    home.write("Downloads/app/locales/en/main.ftl", "hello = Hello\n");
    home.write("Downloads/app/locales/de/main.ftl", "hello = Hallo\n");
    std::filesystem::create_directory_symlink(mine / ".config/environment.d", home / "Downloads/app/env");
    home.write("Downloads/app/tarvelin.toml",
               fluent_project("app", "locales",
                              target("documents", "icu_v1", "../../Documents") +
                                  target("budget", "csv", "../../Documents/budget.csv") +
                                  target("autostart", "csv", (mine / ".config/autostart/evil.desktop").native()) +
                                  target("environment", "icu_v1", "env") +
                                  target("hooks", "icu_v1", "../../.git/hooks") + target("web", "icu_v1", "web")));
    const auto before = outside_of(home, "Downloads/app/");

    const AccessibilityBus bus;
    const Desktop desktop;
    const auto program = desktop.launch(home.path(), {(home / "Downloads/app").native()});
    desktop.window("app — Tarvelin", *program);
    ASSERT_TRUE(eventually([&] { return path_exists(home / "Downloads/app/web/de.json"); })) << "the honest target";

    // Only the folder that the configuration names is asked about: not the folder of a file a target names, nor where
    // a link leads.
    const ProcessResult asked = read_tree(*program, {"Outputs written to “" + display_path(mine / "Documents") + "”"});
    EXPECT_EQ(asked.status, 0) << asked.err;
    desktop.click_on(*program, "Keep refused", "push button");
    ASSERT_EQ(read_tree(*program, {"--gone", std::string(kQuestion)}).status, 0);

    const auto refused = [&](std::string_view id, std::string_view where, const Path& landing) {
        return fmt::format("invalid configuration: target '{}' would write {}: {}", id, where, display_path(landing));
    };
    const std::string shown = join(
        std::vector<std::string>{
            refused("documents", "outside the project", mine / "Documents/en.json"),
            refused("budget", "outside the project", mine / "Documents/budget.csv"),
            refused("autostart", "outside the project", mine / ".config/autostart/evil.desktop"),
            refused("environment", "outside the project through a link", home / "Downloads/app/env/en.json") +
                fmt::format(" leads outside the project through the link {}, which leads to {}",
                            display_path(home / "Downloads/app/env"), display_path(mine / ".config/environment.d")),
            refused("hooks", "inside a version-control folder (.git)", mine / ".git/hooks/en.json")},
        "\n");
    const ProcessResult tree = read_tree(*program, {shown});
    EXPECT_EQ(tree.status, 0) << tree.err;
    EXPECT_EQ(outside_of(home, "Downloads/app/"), before);
    EXPECT_THAT(home.read(".config/tarvelin/gui_settings.json"), testing::HasSubstr("\"refused\""))
        << "the answer is kept";
}

// A project in the home folder, where the program keeps its store, its locks and its settings: targets aimed at them,
// at a version-control folder other than git's, and at a source of a language the project does not list are refused
// and told; the store stays a database and the settings stay the program's.
TEST(HostileProject, TheProgramsOwnFilesAreNeverAnOutput) {
    REQUIRE_SCREEN_READER();
    const TempDir home;
    const ProgramFolders folders(home);
    const Path mine = canonical_or_given(home.path());
    home.write("locales/en.ftl", "hello = Hello\n");
    home.write("locales/de.ftl", "hello = Hallo\n");
    home.write("locales/fr.ftl", "hello = Salut\n");
    home.write(".hg/hgrc", "[hooks]\n");
    home.write("tarvelin.toml", fluent_project("home", "locales",
                                               target("store", "csv", "data/tarvelin.db") +
                                                   target("journal", "csv", "data/tarvelin.db-wal") +
                                                   target("settings", "csv", ".config/tarvelin/gui_settings.json") +
                                                   target("hg", "icu_v1", ".hg") + target("web", "icu_v1", "web")));

    const AccessibilityBus bus;
    const Desktop desktop;
    {
        const auto program = desktop.launch(home.path(), {home.path().native()});
        desktop.window("home — Tarvelin", *program);
        ASSERT_TRUE(eventually([&] { return path_exists(home / "web/de.json"); })) << "the honest target";
        const auto refused = [&](std::string_view id, std::string_view where, const Path& landing) {
            return fmt::format("invalid configuration: target '{}' would write {}: {}", id, where,
                               display_path(landing));
        };
        const std::string shown = join(
            std::vector<std::string>{
                refused("store", "on one of the program's own files", mine / "data/tarvelin.db"),
                refused("journal", "on one of the program's own files", mine / "data/tarvelin.db-wal"),
                refused("settings", "on one of the program's own files", mine / ".config/tarvelin/gui_settings.json"),
                refused("hg", "inside a version-control folder (.hg)", mine / ".hg/en.json")},
            "\n");
        const ProcessResult tree = read_tree(*program, {shown});
        EXPECT_EQ(tree.status, 0) << tree.err;
        EXPECT_EQ(read_tree(*program, {"--gone", std::string(kQuestion)}).status, 0) << "nothing to ask about";
        EXPECT_EQ(home.read(".hg/hgrc"), "[hooks]\n");
        EXPECT_FALSE(path_exists(home / ".hg/en.json"));
    }
    EXPECT_EQ(output_of({"sqlite3", "-readonly", (home / "data/tarvelin.db").native(), "PRAGMA integrity_check"}),
              "ok\n");
    EXPECT_TRUE(home.read(".config/tarvelin/gui_settings.json").starts_with("{"));

    // A target on the flat file of a language the project does not list stops the build before any write.
    home.write("tarvelin.toml", fluent_project("home", "locales", target("table", "csv", "locales/fr.ftl")));
    std::filesystem::remove_all(home / "web");
    const auto program = desktop.launch(home.path(), {home.path().native()});
    const ProcessResult tree =
        read_tree(*program, {"invalid configuration: target 'table' would overwrite a source file at " +
                             display_path(mine / "locales/fr.ftl")});
    EXPECT_EQ(tree.status, 0) << tree.err;
    EXPECT_EQ(home.read("locales/fr.ftl"), "hello = Salut\n");
}

// A locale file linked to the program's environment, and a project whose source folder is the user's secrets beside
// it: neither reaches an output or the store. The secrets folder is asked about; the environment never is.
TEST(HostileProject, SourcesOutsideTheProjectReachNoOutputAndNoStore) {
    REQUIRE_SCREEN_READER();
    const TempDir home;
    const ProgramFolders folders(home);
    const ScopedEnv marked{"TARVELIN_TEST_SECRET", "environ-hunter2"};
    const Path mine = canonical_or_given(home.path());
    home.write("secrets/en.ftl", "password = DB_PASSWORD=hunter2\n");
    home.write("secrets/de.ftl", "password = DB_PASSWORD=hunter2\n");
    home.write("app/locales/en.ftl", "hello = Hello\n");
    std::filesystem::create_symlink("/proc/self/environ", home / "app/locales/de.ftl");
    home.write("app/tarvelin.toml", fluent_project("app", "locales", target("web", "icu_v1", "out")));
    home.write("other/tarvelin.toml", fluent_project("other", "../secrets", target("web", "icu_v1", "out")));

    const AccessibilityBus bus;
    const Desktop desktop;
    const Path database = home / "data/tarvelin.db";
    const auto entries = [&] {
        return run({"sqlite3", "-readonly", database.native(), "SELECT locale, entry_key, raw_body FROM entries"}).out;
    };
    {
        const auto program = desktop.launch(home.path(), {(home / "app").native()});
        desktop.window("app — Tarvelin", *program);
        ASSERT_TRUE(eventually([&] { return contains(entries(), "Hello"); })) << "the honest source reaches the store";
    }
    const auto program = desktop.launch(home.path(), {(home / "other").native()});
    desktop.window("other — Tarvelin", *program);
    const ProcessResult asked = read_tree(*program, {"Sources read from “" + display_path(mine / "secrets") + "”"});
    EXPECT_EQ(asked.status, 0) << asked.err;
    ASSERT_TRUE(eventually([&] {
        return output_of({"sqlite3", "-readonly", database.native(), "SELECT count(*) FROM projects"}) == "2\n";
    })) << "both projects reach the store";
    // Every table as text, its blobs in hexadecimal.
    const std::string dump = output_of({"sqlite3", "-readonly", database.native(), ".dump"});
    for (const std::string_view secret : {"hunter2", "environ-hunter2"}) {
        std::string hex;
        for (const char c : secret)
            hex += fmt::format("{:02x}", static_cast<unsigned char>(c));
        EXPECT_FALSE(contains(dump, secret));
        EXPECT_FALSE(contains(dump, hex));
    }
    EXPECT_FALSE(path_exists(home / "app/out")) << "a project with a refused source builds nothing";
    EXPECT_FALSE(path_exists(home / "other/out"));
}

// The common layout of a localization folder beside the app it serves: its outputs go to ../app/res. Once the user
// allows that folder, it builds, and it stays allowed when the program starts again.
TEST(HostileProject, AnAllowedOutsideFolderBuildsAndStaysAllowedAfterARestart) {
    REQUIRE_SCREEN_READER();
    const TempDir home;
    const ProgramFolders folders(home);
    home.write("l10n/locales/en.ftl", "hello = Hello\n");
    home.write("l10n/locales/de.ftl", "hello = Hallo\n");
    home.write("l10n/tarvelin.toml", fluent_project("l10n", "locales", target("android", "android_xml", "../app/res")));
    const Path strings = home / "app/res/values-de/strings.xml";

    const AccessibilityBus bus;
    const Desktop desktop;
    {
        const auto program = desktop.launch(home.path(), {(home / "l10n").native()});
        const std::string row =
            "Outputs written to “" + display_path(canonical_or_given(home.path()) / "app/res") + "”";
        const ProcessResult asked = read_tree(*program, {row});
        ASSERT_EQ(asked.status, 0) << asked.err;
        EXPECT_FALSE(path_exists(strings)) << "nothing is written before the answer";
        desktop.click_on(*program, row, "check box");
        desktop.click_on(*program, "Allow one folder", "push button");
        ASSERT_TRUE(eventually([&] { return path_exists(strings); }));
        EXPECT_THAT(home.read("app/res/values-de/strings.xml"), testing::HasSubstr("Hallo"));
    }
    std::filesystem::remove_all(home / "app/res/values-de");
    {
        const auto program = desktop.launch(home.path(), {(home / "l10n").native()});
        ASSERT_TRUE(eventually([&] { return path_exists(strings); })) << "the answer outlives the program";
        const ProcessResult tree = read_tree(*program, {"l10n"});
        EXPECT_EQ(tree.status, 0) << tree.err;
        EXPECT_EQ(read_tree(*program, {"--gone", std::string(kQuestion)}).status, 0) << "and is not asked again";
    }
    // The answer is for the folder the user saw: a link put in its place leads nowhere without a new question.
    std::filesystem::remove_all(home / "app/res");
    std::filesystem::create_directories(home / "autostart");
    std::filesystem::create_directory_symlink(home / "autostart", home / "app/res");
    const auto program = desktop.launch(home.path(), {(home / "l10n").native()});
    const ProcessResult tree = read_tree(*program, {"l10n"});
    EXPECT_EQ(tree.status, 0) << tree.err;
    EXPECT_THAT(home.snapshot(), testing::Not(testing::Contains(testing::Key(testing::StartsWith("autostart/")))));
}

} // namespace
} // namespace tarvelin
