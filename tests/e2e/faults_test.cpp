#include "base/environment.h"
#include "base/json.h"
#include "e2e/desktop.h"
#include "support/results.h"

#include <charconv>
#include <random>
#include <thread>

namespace tarvelin {
namespace {

using namespace test;
using namespace std::chrono_literals;

/// How often the program is killed: a few times by default, as often as TARVELIN_KILL_ROUNDS says for a long run.
int kill_rounds() {
    const std::optional<std::string> asked = env_value("TARVELIN_KILL_ROUNDS");
    int rounds = 6;
    if (asked)
        std::from_chars(asked->data(), asked->data() + asked->size(), rounds);
    return rounds;
}

TEST(Faults, KillingTheProgramWhileItSavesAndCompilesLeavesWholeFiles) {
    REQUIRE_DESKTOP();
    const TempDir home;
    const ScopedEnv home_variable{"HOME", home.path()};
    const ScopedEnv data_dir{"TARVELIN_DATA_DIR", (home / "data").native()};
    write_german_session(home);
    const std::string config = home.read("app/tarvelin.toml");

    const Desktop desktop;
    std::mt19937 random(20261228);
    std::string typed;
    for (int round = 0; round < kill_rounds(); ++round) {
        const auto program = desktop.launch(home.path());
        // By process: the server may still list a killed program's window for a moment.
        const std::string window = desktop.window("app — Tarvelin", program->pid());
        std::this_thread::sleep_for(300ms);
        desktop.click(window, 700, 300);
        desktop.press(window, "ctrl+End");
        desktop.press(window, "Left");
        desktop.type(window, "xyz");
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 500));
        program->kill(SIGKILL);
        program->wait();

        // Every keystroke is saved whole: the file holds the old text and some of the keys typed, never less.
        const std::string german = home.read("app/locales/de/main.ftl");
        ASSERT_TRUE(german.starts_with("hello = Hallo\nparty = Feier") && german.ends_with("\n")) << german;
        const std::string added = german.substr(27, german.size() - 28);
        ASSERT_TRUE(added.starts_with(typed)) << german;
        ASSERT_LE(added.size(), typed.size() + 3) << german;
        ASSERT_EQ(added.find_first_not_of("xyz"), std::string::npos) << german;
        typed = added;

        EXPECT_EQ(home.read("app/tarvelin.toml"), config);
        if (path_exists(home / "app/out/de.json")) {
            EXPECT_TRUE(parse_json(home.read("app/out/de.json"))) << "an output is written whole or not at all";
        }
        if (path_exists(home / "data/tarvelin.db")) {
            EXPECT_EQ(output_of({"sqlite3", (home / "data/tarvelin.db").native(), "PRAGMA integrity_check"}), "ok\n");
        }
    }

    // The next start builds from what the file holds now.
    const auto program = desktop.launch(home.path());
    desktop.window("app — Tarvelin");
    EXPECT_TRUE(eventually([&] {
        return path_exists(home / "app/out/de.json") &&
               home.read("app/out/de.json").find("Feier" + typed) != std::string::npos;
    }));
}

} // namespace
} // namespace tarvelin
