#include "base/files.h"
#include "e2e/desktop.h"

#include <unistd.h>

namespace tarvelin {
namespace {

using namespace test;

/// Runs a program with `folder` mounted read-only over itself, in a mount namespace of its own: a read-only folder
/// that even root cannot write.
std::vector<std::string> read_only_mount(const Path& folder) {
    std::vector<std::string> wrapper{"unshare", "--mount", "--propagation", "private"};
    if (::geteuid() != 0)
        wrapper.emplace_back("--map-root-user");
    wrapper.insert(wrapper.end(), {"sh", "-c", R"(mount --bind -o ro "$0" "$0" && exec "$@")", folder.native()});
    return wrapper;
}

TEST(ReadOnlyProject, ShowsEachFileReadOnlyWithTheReasonAndSaysWhyItHasNoStatus) {
    REQUIRE_SCREEN_READER();
    REQUIRE_TOOL("unshare");
    const TempDir home;
    const ScopedEnv home_variable("HOME", home.path());
    const ScopedEnv data_dir("TARVELIN_DATA_DIR", (home / "data").native());
    home.write("app/tarvelin.toml", kAppConfig);
    home.write("app/locales/en/main.ftl", "hello = Hello\n");
    home.write("app/locales/de/main.ftl", "hello = Hallo\n");
    const auto within = [&](const std::vector<std::string>& command) {
        std::vector<std::string> wrapped = read_only_mount(home / "app");
        wrapped.insert(wrapped.end(), command.begin(), command.end());
        return run(wrapped).status;
    };
    REQUIRE_AVAILABLE(within({"true"}) == 0 && within({"touch", (home / "app/written").native()}) != 0,
                      "a read-only mount");

    const AccessibilityBus bus;
    const Desktop desktop;
    const auto program = desktop.launch(home.path(), {(home / "app").native()}, read_only_mount(home / "app"));
    const std::string window = desktop.window("app — Tarvelin", *program);
    // The compile cannot write its outputs, so the overview has no status to wait for.
    ProcessResult tree = read_tree(*program, {"The project status cannot be computed"});
    EXPECT_EQ(tree.status, 0) << tree.err;

    // The tree's rows: app, en, en/main.ftl, de, de/main.ftl.
    for (const char* keys : {"ctrl+k", "Tab", "Home", "Down", "Down", "Down", "Down", "Return"})
        desktop.press(window, keys);
    const Path german = home / "app/locales/de/main.ftl";
    tree = read_tree(*program, {"This file cannot be saved, so it is shown read-only: I/O error at " +
                                display_path(german) + ": Read-only file system"});
    EXPECT_EQ(tree.status, 0) << tree.err;
    EXPECT_EQ(read_file(german).value_or(""), "hello = Hallo\n");
}

} // namespace
} // namespace tarvelin
