#include "base/environment.h"
#include "base/files.h"
#include "base/json.h"
#include "base/text.h"
#include "core/storage/hostile_rows.h"
#include "core/storage/sync/disk_sync.h"
#include "e2e/desktop.h"
#include "support/results.h"

#include <fmt/format.h>

#include <charconv>
#include <fstream>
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

/// Puts the text cursor before the last line end of the source editor and types there.
void type_at_end(const Desktop& desktop, const std::string& window, const std::string& text) {
    desktop.click(window, 700, 300);
    desktop.press(window, "ctrl+End");
    desktop.press(window, "Left");
    desktop.type(window, text);
}

/// The keys of the German file that reached it after the old text: fails the test unless it holds the old text, whole,
/// with some of the keys typed since `typed` was saved, and at most `typing` more.
std::string keys_saved(const std::string& german, const std::string& typed, std::string_view typing) {
    constexpr std::string_view kOld = "hello = Hallo\nparty = Feier";
    const bool whole = german.starts_with(kOld) && german.ends_with("\n");
    EXPECT_TRUE(whole) << german;
    if (!whole)
        return typed;
    const std::string added = german.substr(kOld.size(), german.size() - kOld.size() - 1);
    EXPECT_TRUE(added.starts_with(typed)) << german;
    EXPECT_LE(added.size(), typed.size() + typing.size()) << german;
    EXPECT_EQ(added.find_first_not_of(typing), std::string::npos) << german;
    return added;
}

/// The store's mirror of the files: their entries and what it knows of each file, in one text. Read by a program that
/// `within` starts, when given.
std::string store_state(const Path& database, std::vector<std::string> within = {}) {
    within.insert(
        within.end(),
        {"sqlite3", "-readonly", database.native(),
         "SELECT locale, entry_key, raw_body, entry_kind, attributes_json, comment, semantic_hash, "
         "coalesce(preview, raw_body), "
         "is_empty, diagnostics_json FROM entries ORDER BY locale, entry_key, entry_kind;"
         "SELECT f.locale, f.rel_path, f.disk_hash, l.entry_order_json, l.resource_comments_json "
         "FROM source_files f LEFT JOIN source_file_lists l ON l.file_id = f.id ORDER BY f.locale, f.rel_path"});
    return run(within).out;
}

/// Fails the test unless the configuration in `home` is as written and every output and the store are whole.
void expect_whole(const Path& home, const std::string& config) {
    EXPECT_EQ(read_file(home / "app/tarvelin.toml").value_or(""), config);
    for (const char* output : {"app/out/de.json", "app/out/en.json"}) {
        if (path_exists(home / output)) {
            EXPECT_TRUE(parse_json(must(read_file(home / output)))) << "an output is written whole or not at all";
        }
    }
    if (path_exists(home / "data/tarvelin.db")) {
        EXPECT_EQ(output_of({"sqlite3", (home / "data/tarvelin.db").native(), "PRAGMA integrity_check"}), "ok\n");
    }
}

/// Waits until the program running on `home` has built its outputs from what the files hold now, each output holding
/// the text given for it, and has brought its store to what a fresh sync of the same files gives.
void expect_caught_up(const Path& home, const std::vector<std::pair<std::string, std::string>>& outputs) {
    const TempDir fresh;
    TranslationStore store = must(TranslationStore::open_at(fresh / "tarvelin.db"));
    must(sync_project_from_disk(store, ProjectBoundary::of_project(home / "app", {}),
                                must(TarvelinConfig::load(home / "app/tarvelin.toml")), ChangeCheck::Contents));
    const std::string expected = store_state(fresh / "tarvelin.db");
    for (const auto& [output, text] : outputs) {
        const Path path = home / "app/out" / output;
        EXPECT_TRUE(eventually([&, &text = text] { return contains(read_file(path).value_or(""), text); }))
            << read_file(path).value_or("");
    }
    EXPECT_TRUE(eventually([&] { return store_state(home / "data/tarvelin.db") == expected; }))
        << store_state(home / "data/tarvelin.db") << "\nrather than\n"
        << expected;
}

TEST(Faults, KillingTheProgramWhileItSavesAndCompilesLeavesWholeFiles) {
    REQUIRE_DESKTOP();
    REQUIRE_TOOL("sqlite3");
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
        const std::string window = desktop.window("app — Tarvelin", *program);
        std::this_thread::sleep_for(300ms);
        type_at_end(desktop, window, "xyz");
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 500));
        program->kill(SIGKILL);
        program->wait();

        // Every keystroke is saved whole: the file holds the old text and some of the keys typed, never less.
        typed = keys_saved(home.read("app/locales/de/main.ftl"), typed, "xyz");
        expect_whole(home.path(), config);
        ASSERT_FALSE(HasFailure()) << "in round " << round;
    }

    // The next start builds from what the file holds now.
    const auto program = desktop.launch(home.path());
    desktop.window("app — Tarvelin", *program);
    expect_caught_up(home.path(), {{"de.json", "Feier" + typed}});
}

TEST(Faults, AStoredChangeThatOnceStoppedTheProgramFailsOnlyItsLanguage) {
    REQUIRE_DESKTOP();
    REQUIRE_TOOL("sqlite3");
    const TempDir home;
    const ScopedEnv home_variable{"HOME", home.path()};
    const ScopedEnv data_dir{"TARVELIN_DATA_DIR", (home / "data").native()};
    const ScopedEnv warnings{"SPDLOG_LEVEL", "warn"};
    write_german_session(home);
    std::string blog = std::string(kAppConfig);
    blog.replace(blog.find("\"app\""), 5, "\"blog\"");
    home.write("blog/tarvelin.toml", blog);
    home.write("blog/locales/en/main.ftl", "title = Blog\n");
    home.write("blog/locales/de/main.ftl", "title = Tagebuch\n");
    const Path database = home / "data/tarvelin.db";
    const auto changes_of = [&](const std::string& project) {
        return run({"sqlite3", "-cmd", ".timeout 5000", database.native(),
                    "SELECT count(*) FROM lattiq_changes c JOIN lattiq_docs d ON d.id = c.doc_id JOIN projects p ON "
                    "p.id = d.project_id WHERE p.name = '" +
                        project + "' AND d.locale = 'de'"})
            .out;
    };
    const auto append = [&](const std::string& file, const std::string& line) {
        std::ofstream(home / file, std::ios::app) << line;
    };

    const Desktop desktop;
    auto program = desktop.launch(home.path(), {(home / "blog").native()});
    desktop.window("blog — Tarvelin", *program);
    ASSERT_TRUE(eventually([&] { return !changes_of("app").empty() && !changes_of("blog").empty(); }));
    // A change logged by this program, then another writer's after it.
    append("app/locales/de/main.ftl", "bye = Tschüss\n");
    ASSERT_TRUE(eventually([&] { return trim(changes_of("app")) == "1"; })) << changes_of("app");
    log_change_naming_a_late_author(database, "app", "de");

    // Syncing the German file of app reads its document again; the other project goes on.
    append("app/locales/de/main.ftl", "thanks = Danke\n");
    std::this_thread::sleep_for(1500ms);
    append("blog/locales/de/main.ftl", "more = Mehr\n");
    EXPECT_TRUE(eventually([&] { return contains(home.read("blog/out/de.json"), "Mehr"); }));
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(program->is_running()) << program->err();
    const std::string window = desktop.window("blog — Tarvelin", *program);
    desktop.press(window, "ctrl+q");
    ASSERT_TRUE(eventually([&] { return !program->is_running(); }));
    const ProcessResult ended = program->wait();
    EXPECT_EQ(ended.status, 0) << ended.err;
    // A failed background sync is logged, not shown.
    EXPECT_TRUE(contains(ended.out + ended.err, "background database sync failed")) << ended.out << ended.err;
    EXPECT_TRUE(contains(ended.out + ended.err, "is out of bounds")) << ended.out << ended.err;
}

TEST(Faults, AFullFileSystemKeepsEveryFileWholeAndTheNextStartCatchesUp) {
    REQUIRE_SCREEN_READER();
    REQUIRE_TOOL("sqlite3");
    const TempDir root;
    // The program's home, on a small file system of its own while it runs; its seed, its copy and the signals to
    // fill it lie in the control folder.
    const Path home = root / "home";
    const Path control = root / "control";
    must(create_folders(home));
    must(create_folders(control));
    REQUIRE_AVAILABLE(run({"unshare", "--user", "--map-root-user", "--mount", "mount", "-t", "tmpfs", "-o", "size=64k",
                           "none", home.native()})
                              .status == 0,
                      "a file system of the test's own (unshare --user --mount)");
    write_german_session(root, "control/seed", home);
    const std::string config = root.read("control/seed/app/tarvelin.toml");
    // Started first, so that what it starts keeps out of the program's home.
    const AccessibilityBus bus;
    const ScopedEnv home_variable{"HOME", home.native()};
    const ScopedEnv data_dir{"TARVELIN_DATA_DIR", (home / "data").native()};
    const ScopedEnv lock_dir{"TARVELIN_LOCK_DIR", (home / "locks").native()};

    const Desktop desktop;
    auto program = desktop.launch(root.path(), {},
                                  {"unshare", "--user", "--map-root-user", "--mount", "sh",
                                   (source_root() / "tests/e2e/full_file_system.sh").native(), "4m", home.native(),
                                   control.native()});
    const std::string window = desktop.window("app — Tarvelin");
    // What the program sees, from outside. The store is read inside, where its name leads to it.
    const Path seen = fmt::format("/proc/{}/root{}", program->pid(), home.native());
    const std::vector<std::string> inside = {"nsenter", "--target", std::to_string(program->pid()),
                                             "--user",  "--mount",  "--preserve-credentials"};
    ASSERT_TRUE(eventually([&] {
        return path_exists(seen / "app/out/de.json") &&
               contains(store_state(home / "data/tarvelin.db", inside), "|Feier|");
    })) << "the first build and sync";

    root.write("control/fill", "");
    ASSERT_TRUE(eventually([&] { return path_exists(control / "filled"); }));
    type_at_end(desktop, window, "xyz");
    // A change from outside, made in room the file has already, has the program compile and sync without room.
    std::ofstream(seen / "app/locales/en/main.ftl", std::ios::app) << "bye = Bye\n";
    const Path german = home / "app/locales/de/main.ftl";
    const ProcessResult told = read_tree(desktop.pid(window), {"failed to save " + german.native() + ": I/O error at " +
                                                               german.native() + ": No space left on device"});
    EXPECT_EQ(told.status, 0) << "the window tells of the failed save, and why: " << told.err;
    std::this_thread::sleep_for(1500ms);
    // The typed text that is in no file is let go only when the user says so: from Keep Editing to Discard.
    desktop.press(window, "ctrl+q");
    const ProcessResult asked = read_tree(desktop.pid(window), {"--dialog", "Unsaved Changes"});
    EXPECT_EQ(asked.status, 0) << "quitting asks first: " << asked.err;
    desktop.press(window, "Tab");
    desktop.press(window, "Return");
    ASSERT_TRUE(eventually([&] { return !program->is_running(); }));
    const ProcessResult ended = program->wait();
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_TRUE(contains(ended.out, "auto-save failed")) << "each failed save is told: " << ended.out << ended.err;

    // Back on the file system of the test, where the program will find it again.
    std::filesystem::remove(home);
    std::filesystem::rename(control / "after", home);
    const std::string typed = keys_saved(root.read("home/app/locales/de/main.ftl"), "", "xyz");
    EXPECT_EQ(root.read("home/app/locales/en/main.ftl"), "hello = Hello\nparty = Party\nbye = Bye\n");
    expect_whole(home, config);
    EXPECT_TRUE(parse_json(root.read("home/.config/tarvelin/gui_settings.json")))
        << "the session is saved whole or not";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        EXPECT_FALSE(entry.path().native().ends_with(".tarvelin.tmp")) << "no temporary file stays: " << entry.path();

    program = desktop.launch(home);
    const std::string again = desktop.window("app — Tarvelin");
    expect_caught_up(home, {{"de.json", "Feier" + typed}, {"en.json", "Bye"}});
    desktop.press(again, "ctrl+q");
    ASSERT_TRUE(eventually([&] { return !program->is_running(); }));
    EXPECT_EQ(program->wait().status, 0);
}

} // namespace
} // namespace tarvelin
