/*
 * Starts a headless weston and runs the program against it as a Wayland client, on a small project
 * written to a temporary home. Both processes get the same runtime folder and socket name, which
 * is how the client finds the compositor. Success is judged from outside, by the translation file
 * that appears on disk.
 */
#include "e2e/desktop.h"

#include "base/files.h"
#include "support/results.h"

#include <filesystem>

namespace tarvelin {
namespace {

using namespace test;

TEST(Wayland, OpensAndBuildsAProjectWithoutX11) {
    REQUIRE_TOOL("weston");
    const TempDir home;
    const Path runtime = home / "runtime";
    std::filesystem::create_directories(runtime);
    // The XDG rules require mode 0700 on the runtime folder.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    home.write("shop/tarvelin.toml", "version = 1\n"
                                     "[project]\nname = \"Shop\"\nsource_format = \"icu_v2\"\nsource_locale = \"en\"\n"
                                     "locales = [\"en\", \"de\"]\n"
                                     "[[targets]]\nid = \"web\"\nformat = \"i18next\"\noutput = \"out\"\n");
    home.write("shop/locales/en/app.mf2", "title = Shop\n");
    home.write("shop/locales/de/app.mf2", "title = Laden\n");

    const std::vector<std::string> session{"XDG_RUNTIME_DIR=" + runtime.string(), "WAYLAND_DISPLAY=tarvelin-test"};
    const Process compositor({"weston", "--backend=headless-backend.so", "--socket=tarvelin-test", "--idle-time=0"},
                             {.environment = session});
    // The client must not start before the socket exists, or it has nothing to connect to.
    ASSERT_TRUE(eventually([&] { return path_exists(runtime / "tarvelin-test"); })) << compositor.err();

    std::vector<std::string> environment = session;
    environment.insert(environment.end(), {"QT_QPA_PLATFORM=wayland", "DISPLAY="});
    const Process studio({program_path().string(), (home / "shop").string()}, {.environment = environment});

    const Path output = home / "shop/out/de/translation.json";
    ASSERT_TRUE(eventually([&] { return path_exists(output); })) << studio.err();
    // "Laden" occurs only in the German source, so English text written to this file would fail
    // here.
    EXPECT_NE(must(read_text_file(output)).find("\"title\": \"Laden\""), std::string::npos);
}

} // namespace
} // namespace tarvelin
