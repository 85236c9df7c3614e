/*
 * Drives the real program in a window with clicks and keys, and judges it by what it leaves
 * outside itself: message files, compiled JSON, the SQLite store, saved settings and its exit
 * status. The fixture fills a temporary home with a German session before a test body runs, so a
 * test changes those files first and launches afterwards. Saving, compiling and quitting happen in
 * another process, so results are polled with eventually, and fixed sleeps cover moments that
 * leave nothing to poll for. A second launch on the same home shows what was persisted.
 */
#include "base/environment.h"
#include "base/text.h"
#include "core/compile/lock.h"
#include "e2e/desktop.h"

#include <fmt/format.h>
#include <thread>

namespace tarvelin {
namespace {

using namespace test;
using namespace std::chrono_literals;

// A byte-order mark, CRLF line ends, a no-break space, a line separator and an emoji: all must survive a keystroke.
constexpr std::string_view kAwkward =
    "\xEF\xBB\xBFhello = Hallo\xC2\xA0Welt\r\nparty = Feier \xE2\x80\xA8 \xF0\x9F\x8E\x89\r\n";

// Member order matters here: the folder must exist before the variables that point into it, and
// both before the desktop. Destruction runs the other way, so the desktop goes first and the
// folder last.
class MainRoad : public testing::Test {
protected:
    MainRoad() { write_german_session(home); }

    /// Types at the end of the source editor, which fills the middle of the window.
    void type_at_end(const std::string& window, const std::string& text, bool before_last_line_end = false) const {
        // The click gives the editor the keyboard focus; without it the keys would go to whatever
        // held the focus before.
        desktop.click(window, 700, 300);
        desktop.press(window, "ctrl+End");
        // The file ends with a line end, so ctrl+End lands on the empty line after the last
        // message. One step left puts the text into that message: "Feier" and "q" give "Feierq".
        if (before_last_line_end)
            desktop.press(window, "Left");
        desktop.type(window, text);
    }

    // A missing output reads as empty text, so tests can poll before the first compile has written
    // it.
    std::string output() const { return path_exists(home / "app/out/de.json") ? home.read("app/out/de.json") : ""; }

    const TempDir home;
    const ScopedEnv home_variable{"HOME", home.path()};
    const ScopedEnv lock_dir{"TARVELIN_LOCK_DIR", (home / "locks").native()};
    const Desktop desktop;
};

TEST_F(MainRoad, TypingSavesExactBytesAndTheSessionComesBack) {
    REQUIRE_DESKTOP();
    // Replaces the German file of the session before the launch, so the editor loads these bytes
    // from disk.
    home.write("app/locales/de/main.ftl", kAwkward);
    auto program = desktop.launch(home.path());
    const std::string window = desktop.window("app — Tarvelin");
    std::this_thread::sleep_for(500ms);

    // The sample ends with CRLF, so the text becomes a last line without a line end, and the
    // expected file is simply the old bytes plus "xyz".
    type_at_end(window, "xyz");
    std::string expected(kAwkward);
    expected += "xyz";
    EXPECT_TRUE(eventually([&] { return home.read("app/locales/de/main.ftl") == expected; }))
        << "only the typed keys changed";
    for (const auto& entry : std::filesystem::directory_iterator(home / "app/locales/de"))
        EXPECT_EQ(entry.path().filename(), "main.ftl") << "no temporary file stays";

    desktop.press(window, "ctrl+q");
    // The second launch below reads the settings this run leaves behind, so the first process must
    // be gone before they are read or used again.
    ASSERT_TRUE(eventually([&] { return !program->is_running(); }));
    EXPECT_EQ(program->wait().status, 0);

    const std::string settings = home.read(".config/tarvelin/gui_settings.json");
    EXPECT_NE(settings.find("\"path\": \"" + (home / "app/locales/de/main.ftl").native() + "\""), std::string::npos)
        << settings;
    program = desktop.launch(home.path());
    EXPECT_NO_THROW(desktop.window("app — Tarvelin"));
}

TEST_F(MainRoad, TypingReachesTheStoreAndADeletedStoreComesBackEmptyAndSound) {
    REQUIRE_DESKTOP();
    REQUIRE_TOOL("sqlite3");
    REQUIRE_TOOL("jq");
    // The fixture does not set TARVELIN_DATA_DIR, so it must already be in the environment of the
    // test run; the dereference relies on that.
    const Path database = Path(*env_value("TARVELIN_DATA_DIR")) / "tarvelin.db";
    // The program may be writing to the store at the same moment, so sqlite3 waits up to 5000 ms
    // for a lock instead of failing at once. Its answer keeps the final newline, which is why the
    // expected values end in one.
    const auto stored = [&](const std::string& query) {
        return output_of({"sqlite3", "-cmd", ".timeout 5000", database.native(), query});
    };
    const std::string party = "SELECT raw_body FROM entries WHERE locale = 'de' AND entry_key = 'party'";
    auto program = desktop.launch(home.path());
    const std::string window = desktop.window("app — Tarvelin");
    // The file is checked first because sqlite3 creates a database that does not exist, which
    // would hide whether the program had made it.
    ASSERT_TRUE(eventually([&] { return is_file(database) && stored(party) == "Feier\n"; }));

    type_at_end(window, "q", true);
    EXPECT_TRUE(eventually([&] { return stored(party) == "Feierq\n"; })) << stored(party);

    std::filesystem::remove(database);
    // Every project closes, so the title loses the project's name.
    EXPECT_NO_THROW(desktop.window("Tarvelin"));
    // Absence cannot be polled for, so the program gets half a second in which it could recreate
    // the file.
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(path_exists(database)) << "the running window does not create it behind the user's back";
    desktop.press(window, "ctrl+q");
    ASSERT_TRUE(eventually([&] { return !program->is_running(); }));
    EXPECT_EQ(trim(output_of(
                  {"jq", ".session.open_projects | length", (home / ".config/tarvelin/gui_settings.json").native()})),
              "0");

    program = desktop.launch(home.path());
    EXPECT_NO_THROW(desktop.window("Tarvelin"));
    ASSERT_TRUE(eventually([&] { return is_file(database); })) << "the next start creates it again";
    EXPECT_EQ(stored("PRAGMA integrity_check"), "ok\n");
    // The saved session had no open project, so nothing is mirrored into the new store, although
    // the message files are still on disk.
    EXPECT_EQ(stored("SELECT count(*) FROM entries"), "0\n");
    EXPECT_EQ(home.read("app/locales/de/main.ftl"), "hello = Hallo\nparty = Feierq\n") << "no file was touched";
}

TEST_F(MainRoad, ACompileWaitsForTheBuildLockWhileTheWindowStaysResponsive) {
    REQUIRE_DESKTOP();
    auto program = desktop.launch(home.path());
    const std::string window = desktop.window("app — Tarvelin");
    // Waits out the first compile, so that it neither competes for the lock nor writes its output
    // during the checks below.
    ASSERT_TRUE(eventually([&] { return output().find("Feier") != std::string::npos; }));

    // The path comes from the project's own lock code and the folder named in TARVELIN_LOCK_DIR,
    // so the holder and the program contend for the same file.
    const Path lock_file = lock_file_path_in(home / "locks", canonical_project_root(home / "app"));
    // The holder keeps the lock until the checks are done, however long they take on a busy machine.
    const Path held = home / "held";
    const Path release = home / "release";
    // flock takes the lock and then runs the shell, so the file "held" appears only once the lock
    // is taken. The lock is freed when the shell sees "release" and exits.
    Process holder(
        {"flock", lock_file.native(), "sh", "-c",
         fmt::format("touch '{}' && until [ -e '{}' ]; do sleep 0.05; done", held.native(), release.native())});
    ASSERT_TRUE(eventually([&] { return path_exists(held); }));
    type_at_end(window, "q", true);
    std::this_thread::sleep_for(1s);
    // A finished compile would hold "Feierq" as a JSON string, so a q followed by the closing
    // quote is the trace to look for.
    EXPECT_EQ(output().find("q\""), std::string::npos) << "nothing is written while another holds the lock";
    // The window still answers: a new window opens and closes.
    desktop.press(window, "ctrl+n");
    EXPECT_NO_THROW(desktop.window("Tarvelin"));
    home.write("release", "");
    holder.wait();
    EXPECT_TRUE(eventually([&] { return output().find("Feierq") != std::string::npos; }));
    EXPECT_EQ(home.read("app/locales/de/main.ftl"), "hello = Hallo\nparty = Feierq\n");
}

TEST_F(MainRoad, TwoProjectsComeBackWithTheirDocumentsAndTheWindowSize) {
    REQUIRE_DESKTOP();
    REQUIRE_TOOL("jq");
    std::string config = home.read("app/tarvelin.toml");
    // The five characters replaced are the name app with its two quotes; keeping the quotes in the
    // search avoids matching the letters inside another word.
    config.replace(config.find("\"app\""), 5, "\"blog\"");
    home.write("blog/tarvelin.toml", config);
    home.write("blog/locales/en/main.ftl", "title = Blog\n");
    home.write("blog/locales/de/main.ftl", "title = Tagebuch\n");
    // Doubled braces are literal braces to fmt, and {0} is the home folder. The two projects show
    // different kinds of document, a source and an output, so both kinds have to survive a
    // restart.
    home.write(".config/tarvelin/gui_settings.json",
               fmt::format(R"({{"layout": {{"window_bounds": {{"x": 0, "y": 0, "width": 1200, "height": 800}}}},
                   "session": {{"open_projects": [
                     {{"root_dir": "{0}/app", "active_doc": {{"kind": "source", "path": "{0}/app/locales/de/main.ftl"}}}},
                     {{"root_dir": "{0}/blog", "active_doc": {{"kind": "output", "target_id": "web",
                       "relative_path": "de.json"}}}}],
                   "active_project": "{0}/blog"}}}})",
                           home.path().native()));
    const auto session_of = [&](const std::string& filter) {
        // With -c an array comes back on one line, and strings keep their JSON quotes, so the
        // expected values below include them.
        const std::string answer =
            output_of({"jq", "-c", filter, (home / ".config/tarvelin/gui_settings.json").native()});
        return std::string(trim(answer));
    };
    // The first start reads the settings written above, the second reads what the program saved
    // itself. Only the first resizes, so a width of 1000 after the second must have come through
    // the saved file.
    for (int start = 0; start < 2; ++start) {
        auto program = desktop.launch(home.path());
        const std::string window = desktop.window("blog — Tarvelin");
        if (start == 0) {
            // The window is placed again once the window manager tells its frame, in its first seconds; a resize is
            // the user's only after that, whatever a slow build's event loop has seen of it.
            std::this_thread::sleep_for(3500ms);
            desktop.resize(window, 1000, 700);
        }
        std::this_thread::sleep_for(1s);
        desktop.press(window, "ctrl+q");
        ASSERT_TRUE(eventually([&] { return !program->is_running(); }));
        EXPECT_EQ(session_of("[.session.open_projects[].active_doc.kind]"), R"(["source","output"])");
        EXPECT_EQ(session_of(".session.open_projects[1].active_doc.relative_path"), R"("de.json")");
        EXPECT_EQ(session_of(".session.active_project"), "\"" + (home / "blog").native() + "\"");
        EXPECT_EQ(session_of(".layout.window_bounds.width"), "1000");
    }
}

TEST_F(MainRoad, QuittingWhileACompileWaitsForTheLockDoesNotHang) {
    REQUIRE_DESKTOP();
    auto program = desktop.launch(home.path());
    const std::string window = desktop.window("app — Tarvelin");
    ASSERT_TRUE(eventually([&] { return output().find("Feier") != std::string::npos; }));

    const Path lock_file = lock_file_path_in(home / "locks", canonical_project_root(home / "app"));
    Process holder({"flock", lock_file.native(), "sleep", "60"});
    // Unlike the test above, this holder gives no sign that it has the lock, so it gets a moment
    // to take it before the edit.
    std::this_thread::sleep_for(300ms);
    type_at_end(window, "q", true);
    std::this_thread::sleep_for(500ms);
    desktop.press(window, "ctrl+q");
    EXPECT_TRUE(eventually([&] { return !program->is_running(); }));
    // A holder that still runs shows that the lock was busy throughout, so the program ended
    // without waiting for it to be freed.
    EXPECT_TRUE(holder.is_running()) << "the lock was never taken from its holder";
    EXPECT_EQ(output().find("Feierq"), std::string::npos);
}

TEST_F(MainRoad, QuittingDuringAFirstSyncStopsItAndLeavesEachLanguageWholeOrAbsent) {
    REQUIRE_DESKTOP();
    REQUIRE_TOOL("sqlite3");
    // Enough languages that storing the rest takes seconds after the first one is in.
    constexpr int kFiles = 80;
    std::string locales;
    for (const std::string_view tag : {"en", "de", "fr", "es", "it", "pt", "nl", "sv", "da", "fi",
                                       "pl", "cs", "sk", "sl", "hr", "hu", "ro", "bg", "el", "tr"}) {
        locales += fmt::format("{}\"{}\"", locales.empty() ? "" : ", ", tag);
        // Each language gets 80 files of 25 messages, 2,000 in all, which makes 40,000 for the 20
        // languages.
        for (int file = 0; file < kFiles; ++file) {
            std::string text;
            for (int key = 0; key < 25; ++key)
                text += fmt::format("f{}k{} = {} text {}\n", file, key, tag, key);
            home.write(fmt::format("app/locales/{}/f{}.ftl", tag, file), text);
        }
    }
    home.write("app/tarvelin.toml", "version = 1\n[project]\nname = \"app\"\nsource_format = \"fluent\"\n"
                                    "source_locale = \"en\"\nlocales = [" +
                                        locales + "]\n");
    const Path database = Path(*env_value("TARVELIN_DATA_DIR")) / "tarvelin.db";
    const auto stored = [&](const std::string& query) {
        return output_of({"sqlite3", "-cmd", ".timeout 5000", database.native(), query});
    };
    auto program = desktop.launch(home.path());
    const std::string window = desktop.window("app — Tarvelin");
    // Quits as soon as the first language is stored, while the others are still to come.
    ASSERT_TRUE(eventually([&] { return is_file(database) && stored("SELECT count(*) FROM lattiq_docs") != "0\n"; }));
    desktop.press(window, "ctrl+q");
    ASSERT_TRUE(eventually([&] { return !program->is_running(); }));

    EXPECT_EQ(stored("PRAGMA integrity_check"), "ok\n");
    EXPECT_NE(stored("SELECT count(*) FROM lattiq_docs"), "20\n") << "the sync ran to its end";
    // en and de also hold main.ftl.
    EXPECT_EQ(stored(fmt::format("SELECT count(*) FROM (SELECT locale FROM source_files GROUP BY locale "
                                 "HAVING count(*) != {} + (locale IN ('en', 'de')))",
                                 kFiles)),
              "0\n");
    // Both tables must agree on how many languages are in, so neither was committed without the
    // other.
    EXPECT_EQ(stored("SELECT count(DISTINCT locale) FROM source_files"), stored("SELECT count(*) FROM lattiq_docs"));
}

} // namespace
} // namespace tarvelin
