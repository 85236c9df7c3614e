#include "base/text.h"
#include "core/storage/sync/disk_sync.h"
#include "e2e/desktop.h"
#include "support/results.h"

#include <fmt/format.h>

#include <atomic>
#include <stop_token>
#include <thread>

namespace tarvelin {
namespace {

using namespace test;
using namespace std::chrono_literals;

/// Two programs on one project and one store, each with a home of its own so that their windows lie side by side.
/// The test itself is a third writer to the store.
class TwoProcesses : public testing::Test {
protected:
    TwoProcesses() {
        root.write("app/tarvelin.toml", kAppConfig);
        root.write("app/locales/en/main.ftl", "hello = Hello\nparty = Party\n");
        root.write("app/locales/de/main.ftl", "hello = Hallo\nparty = Feier\n");
    }

    /// Starts the program with a home of its own whose session shows the German file in a window at `x`.
    std::unique_ptr<Process> launch(const std::string& home, int x) {
        // Wide enough that each window clicks only into itself.
        root.write(home + "/.config/tarvelin/gui_settings.json",
                   fmt::format(R"({{"layout": {{"show_ai_chat": false, "window_bounds": {{"x": {1}, "y": 0,
                       "width": 900, "height": 760}}}}, "session": {{"open_projects": [{{"root_dir": "{0}/app",
                       "active_doc": {{"kind": "source", "path": "{0}/app/locales/de/main.ftl"}}}}],
                       "active_project": "{0}/app"}}}})",
                               root.path().native(), x));
        const ScopedEnv home_variable{"HOME", (root / home).native()};
        return desktop.launch(root / home);
    }

    /// Types before the line end at the end of the source editor.
    void type_at_end(const std::string& window, const std::string& text) const {
        desktop.click(window, 500, 300);
        desktop.press(window, "ctrl+End");
        desktop.press(window, "Left");
        desktop.type(window, text);
    }

    /// What the store answers, or an empty text while another writer keeps it busy.
    std::string query(const std::string& sql) const {
        const ProcessResult result = run({"sqlite3", (root / "data/tarvelin.db").native(), sql});
        return result.status == 0 ? std::string(trim(result.out)) : "";
    }

    std::string german() const { return root.read("app/locales/de/main.ftl"); }

    const TempDir root;
    const ScopedEnv data_dir{"TARVELIN_DATA_DIR", (root / "data").native()};
    const ScopedEnv lock_dir{"TARVELIN_LOCK_DIR", (root / "locks").native()};
    const Desktop desktop;
};

TEST_F(TwoProcesses, EditsOfBothReachTheFileTheOutputsAndTheStore) {
    REQUIRE_DESKTOP();
    REQUIRE_TOOL("sqlite3");
    const auto first = launch("first", 0);
    const std::string left = desktop.window("app — Tarvelin", first->pid());
    const auto second = launch("second", 700);
    const std::string right = desktop.window("app — Tarvelin", second->pid());
    std::this_thread::sleep_for(500ms);

    // Meanwhile this process mirrors the files into the same store, again and again.
    const TarvelinConfig config = must(TarvelinConfig::load(root / "app/tarvelin.toml"));
    std::atomic<int> failed_syncs = 0;
    std::jthread mirror([&](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            Result<TranslationStore> store = TranslationStore::open_at(root / "data/tarvelin.db");
            if (!store || !sync_project_from_disk(*store, ProjectBoundary::of_project(root / "app", {}), config,
                                                  ChangeCheck::Contents))
                ++failed_syncs;
            std::this_thread::sleep_for(20ms);
        }
    });

    // Each types in turn, once the other's save has reached the file; each window follows the other's change.
    std::string expected = "hello = Hallo\nparty = Feier";
    for (const auto& [window, text] : {std::pair{left, "a"}, {right, "b"}, {left, "c"}, {right, "d"}}) {
        type_at_end(window, text);
        expected += text;
        ASSERT_TRUE(eventually([&] { return german() == expected + "\n"; })) << german();
        std::this_thread::sleep_for(800ms);
    }
    mirror.request_stop();
    mirror.join();
    EXPECT_EQ(failed_syncs, 0) << "a sync beside the windows waits for them, and never fails";

    EXPECT_TRUE(eventually([&] { return root.read("app/out/de.json").find("Feierabcd") != std::string::npos; }))
        << root.read("app/out/de.json");
    TranslationStore store = must(TranslationStore::open_at(root / "data/tarvelin.db"));
    must(sync_project_from_disk(store, ProjectBoundary::of_project(root / "app", {}), config, ChangeCheck::Contents));
    EXPECT_EQ(query("SELECT raw_body FROM entries WHERE locale = 'de' AND entry_key = 'party'"), "Feierabcd");
    EXPECT_EQ(query("SELECT count(*) FROM projects"), "1") << "one row for the folder, whoever wrote first";
    EXPECT_EQ(query("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(root.read("app/locales/en/main.ftl"), "hello = Hello\nparty = Party\n");
}

TEST_F(TwoProcesses, ASecondWindowAskedForAnOwnedProjectFocusesItsOwner) {
    REQUIRE_DESKTOP();
    const auto program = launch("first", 0);
    const std::string owner = desktop.window("app — Tarvelin", program->pid());
    desktop.press(owner, "ctrl+n");
    const std::string further = desktop.window("Tarvelin", program->pid());

    desktop.press(further, "ctrl+o");
    const std::string dialog = desktop.window("Find Directory", program->pid());
    desktop.type(dialog, (root / "app").native());
    desktop.press(dialog, "Return");

    EXPECT_TRUE(eventually([&] { return desktop.focused_window() == owner; }));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(desktop.title(further), "Tarvelin") << "the further window opened no tab";
    EXPECT_EQ(desktop.title(owner), "app — Tarvelin");
}

} // namespace
} // namespace tarvelin
