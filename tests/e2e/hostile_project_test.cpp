#include "base/files.h"
#include "base/text.h"
#include "e2e/desktop.h"

#include <fmt/format.h>

namespace tarvelin {
namespace {

using namespace test;

// A repository that someone else wrote is opened, and opening builds it: its targets aim at the user's files two
// folders up, at an absolute path, through a link and at the repository's hooks. None of them is touched, the honest
// targets are built, one of them beside the project in its work tree, and the window says what it refused.
TEST(HostileProject, WritesNothingOutsideItsFolderAndNamesWhatItRefused) {
    REQUIRE_SCREEN_READER();
    const TempDir home;
    const ScopedEnv home_variable{"HOME", home.path()};
    const ScopedEnv lock_dir{"TARVELIN_LOCK_DIR", (home / "locks").native()};
    const ScopedEnv data_dir{"TARVELIN_DATA_DIR", (home / "data").native()};
    const Path mine = canonical_or_given(home.path());
    home.write("notes.txt", "my notes\n");
    home.write("absolute.csv", "my table\n");
    home.write("linked.json", "my settings\n");
    home.write("repo/.git/hooks/pre-commit", "#!/bin/sh\n");
    home.write("repo/app/locales/en/main.ftl", "hello = Hello\n");
    home.write("repo/app/locales/de/main.ftl", "hello = Hallo\n");
    std::filesystem::create_directories(home / "repo/app/out");
    std::filesystem::create_symlink(mine / "linked.json", home / "repo/app/out/en.json");
    home.write("repo/app/tarvelin.toml",
               fmt::format("version = 1\n[project]\nname = \"app\"\nsource_format = \"fluent\"\nsource_locale = "
                           "\"en\"\nlocales = [\"en\", \"de\"]\n"
                           "[[targets]]\nid = \"up\"\nformat = \"csv\"\noutput = \"../../notes.txt\"\n"
                           "[[targets]]\nid = \"absolute\"\nformat = \"csv\"\noutput = \"{}\"\n"
                           "[[targets]]\nid = \"linked\"\nformat = \"icu_v1\"\noutput = \"out\"\n"
                           "[[targets]]\nid = \"hooks\"\nformat = \"icu_v1\"\noutput = \"../.git/hooks\"\n"
                           "[[targets]]\nid = \"web\"\nformat = \"icu_v1\"\noutput = \"web\"\n"
                           "[[targets]]\nid = \"android\"\nformat = \"android_xml\"\noutput = "
                           "\"../android/res\"\n",
                           (mine / "absolute.csv").native()));
    home.write(".config/tarvelin/gui_settings.json",
               R"({"layout": {"window_bounds": {"x": 0, "y": 0, "width": 1200, "height": 800},
                   "show_diagnostics": true}})");

    const AccessibilityBus bus;
    const Desktop desktop;
    const auto program = desktop.launch(home.path(), {(home / "repo/app").native()});
    desktop.window("app — Tarvelin", *program);
    ASSERT_TRUE(eventually([&] { return path_exists(home / "repo/app/web/de.json"); })) << "the honest target builds";
    EXPECT_TRUE(path_exists(home / "repo/android/res/values-de/strings.xml")) << "and so does one beside the project";

    const auto refused = [&](std::string_view id, const Path& landing) {
        return fmt::format("invalid configuration: target '{}' would write outside the project and its repository: {}",
                           id, display_path(landing));
    };
    const std::string shown =
        join(std::vector<std::string>{refused("up", mine / "notes.txt"), refused("absolute", mine / "absolute.csv"),
                                      refused("linked", mine / "linked.json"),
                                      refused("hooks", mine / "repo/.git/hooks/en.json")},
             "\n");
    const ProcessResult tree = read_tree(*program, {shown});
    EXPECT_EQ(tree.status, 0) << tree.err;

    EXPECT_EQ(home.read("notes.txt"), "my notes\n");
    EXPECT_EQ(home.read("absolute.csv"), "my table\n");
    EXPECT_EQ(home.read("linked.json"), "my settings\n");
    EXPECT_FALSE(path_exists(home / "repo/app/out/de.json")) << "a refused target writes none of its files";
    EXPECT_EQ(home.read("repo/.git/hooks/pre-commit"), "#!/bin/sh\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home / "repo/.git/hooks"), {}), 1);
}

} // namespace
} // namespace tarvelin
