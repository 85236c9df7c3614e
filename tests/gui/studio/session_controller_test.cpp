/*
 * Tests that a window's session survives a restart by way of a settings file in the fixture's
 * folder. A StudioState holds what the window has open, a SessionController saves that state and
 * restores it, and settings_writes carries out the writes some time after they are asked for. A
 * test that reads the file back must therefore wait for those writes first, or let the writing
 * process end. The later tests call settings_writes directly to check the order of writes and what
 * becomes of them at exit.
 */
#include "base/environment.h"
#include "gui/model/project_fixture.h"
#include "gui/studio/session_controller.h"
#include "gui/studio/settings_writes.h"
#include "support/process.h"

#include <fmt/format.h>

#include <array>

#include <QTest>

namespace tarvelin {
namespace {

using namespace test;
using testing::ElementsAre;

class Session : public ProjectFixture {
protected:
    Path settings_file() const { return dir / "settings/gui_settings.json"; }

    /// A window's state as a fresh start gives it, from the settings file once the writes asked for are made.
    std::unique_ptr<StudioState> restart() {
        settings_writes::wait();
        return std::make_unique<StudioState>(GuiSettings::load_from(settings_file()));
    }

    // The lambda holds the fixture's address and works out the path on each call, so a controller
    // given it must not outlive the test.
    std::function<std::optional<Path>()> path_of_settings = [this] { return settings_file(); };
};

TEST_F(Session, ComesBackWithItsProjectsDocumentsAndSizes) {
    write_project("shop", target_toml("web", "icu_v1", "out"));
    write_project("blog");
    {
        // The block ends the first state and its controller before the restart, so what is checked
        // afterwards can come only from the file.
        StudioState state{GuiSettings{}};
        SessionController session(state, path_of_settings);
        const ProjectKey shop = must(state.workspace.open_project(dir / "shop"));
        const ProjectKey blog = must(state.workspace.open_project(dir / "blog"));
        compile(*state.workspace.find(shop)).set_active_output({0, 1});
        state.workspace.find(blog)->set_active_source(dir / "blog/locales/de/main.ftl");
        // Opening blog last made it the active project. Choosing shop again shows that the saved
        // choice comes back, not the project opened last.
        state.workspace.set_active_project(shop);
        state.left_sidebar_width = 300;
        session.persist_session();
    }
    const auto state = restart();
    SessionController session(*state, path_of_settings);
    const std::vector<ProjectKey> compile_list = session.restore({});

    ASSERT_EQ(state->workspace.projects().size(), 2U);
    const LoadedProject& shop = state->workspace.projects()[0];
    EXPECT_EQ(state->workspace.active_project(), &shop);
    EXPECT_EQ(state->left_sidebar_width, 300);
    // The output chosen as {0, 1} comes back as a relative path that waits in pending_output_docs,
    // as nothing here compiles shop again after the restore.
    EXPECT_EQ(state->pending_output_docs.at(shop.key).relative_path, "de.json");
    EXPECT_EQ(state->workspace.projects()[1].shown<SourceFileDocument>()->path, dir / "blog/locales/de/main.ftl");
    EXPECT_THAT(compile_list, ElementsAre(shop.key)) << "a source shown by an inactive project waits";
}

TEST_F(Session, AVanishedProjectLeavesTheSession) {
    write_project("shop");
    write_project("gone");
    GuiSettings settings;
    settings.session.open_projects = {{dir / "shop"}, {dir / "gone"}};
    must(settings.save_to(settings_file()));
    // Removed only after the save, so the file still names a folder that no longer exists.
    std::filesystem::remove_all(dir / "gone");

    const auto state = restart();
    SessionController session(*state, path_of_settings);
    session.restore({});
    session.persist_session();
    ASSERT_EQ(state->workspace.projects().size(), 1U);
    // This second restart loads the file without restoring, so the size is the number of projects
    // the file itself lists.
    EXPECT_EQ(restart()->settings.session.open_projects.size(), 1U);
}

TEST_F(Session, AnEmptyFurtherWindowNeverTouchesTheFile) {
    write_project("shop");
    GuiSettings settings;
    settings.session.open_projects = {{dir / "shop"}};
    must(settings.save_to(settings_file()));
    const std::string before = dir.read("settings/gui_settings.json");

    const auto state = restart();
    // Without a call to restore the workspace stays empty, although the loaded settings still list
    // shop. Saving that emptiness would wipe the list.
    state->persist_empty_session = false;
    SessionController session(*state, path_of_settings);
    session.persist_session();
    session.schedule_session_save();
    // Lets the scheduled save fall due. The wait after it covers only writes already asked for,
    // not one whose delay is still running.
    QTest::qWait(400);
    settings_writes::wait();
    EXPECT_EQ(dir.read("settings/gui_settings.json"), before);
}

TEST_F(Session, ABurstOfSaveRequestsWritesOnce) {
    StudioState state{GuiSettings{}};
    int writes = 0;
    // Counts how often the controller asks for the path, which stands for the number of saves it
    // makes.
    SessionController session(state, [&]() -> std::optional<Path> {
        ++writes;
        return settings_file();
    });
    // Five requests 50 ms apart take about 250 ms, and none may have led to a save by then.
    for (int i = 0; i < 5; ++i) {
        session.schedule_session_save();
        QTest::qWait(50);
    }
    EXPECT_EQ(writes, 0);
    QTest::qWait(400);
    EXPECT_EQ(writes, 1);
}

// Writes are made in the order asked, a window's later state taking the place of its earlier one while that waits, and
// never another window's: each window writes its copy whole, keeping from the file the answers that another recorded.
TEST_F(Session, WritesFollowInOrderWithEachWindowsLastState) {
    const Path app = canonical_or_given(dir.path()) / "app";
    std::filesystem::create_directories(app);
    GuiSettings answering;
    must(answering.answer_outside(app, {"/srv/po", Access::Read}, false));
    GuiSettings other;
    // Only the addresses of these two matter: they tell the windows apart, so their equal values
    // do no harm.
    const int first = 0;
    const int second = 0;
    for (int round = 0; round < 20; ++round) {
        answering.ai_model = fmt::format("answering-{}", round);
        settings_writes::write(&first, settings_file(), answering, "");
    }
    // This copy never held the answer about /srv/po, so the answer can be in the file afterwards
    // only if the write kept it from there.
    other.ai_model = "other";
    settings_writes::write(&second, settings_file(), other, "");
    settings_writes::wait();
    const GuiSettings written = GuiSettings::load_from(settings_file());
    EXPECT_EQ(written.ai_model, "other");
    EXPECT_TRUE(written.answered_outside(app, {"/srv/po", Access::Read})) << "the answer written first is kept";

    answering.ai_model = "answering-last";
    settings_writes::write(&first, settings_file(), answering, "");
    settings_writes::wait();
    EXPECT_EQ(GuiSettings::load_from(settings_file()).ai_model, "answering-last");
}

// The writes asked for before the application ends are made before it is gone, as the session that a quit writes last
// is. The test runs itself again as a program of its own, which asks for the writes and ends at once.
TEST_F(Session, WritesAskedForReachTheFileBeforeTheApplicationEnds) {
    if (const std::optional<std::string> file = env_value("TARVELIN_TEST_WRITES_TO")) {
        // Each element's address stands for a window of its own, so none of the 100 writes takes
        // another's place. Being static, the addresses stay valid after the test body returns.
        static std::array<int, 100> windows{};
        for (std::size_t each = 0; each < windows.size(); ++each) {
            GuiSettings settings;
            settings.ai_model = fmt::format("model-{}", each);
            settings_writes::write(&windows[each], Path(*file), settings, "");
        }
        // Returns without waiting, as waiting here would hide a write lost at exit.
        return;
    }
    // The filter limits the child to this test, and the variable sends it into the branch above,
    // so it starts no further child.
    const ProcessResult ended = run({canonical_or_given("/proc/self/exe").native(),
                                     "--gtest_filter=Session.WritesAskedForReachTheFileBeforeTheApplicationEnds"},
                                    {.environment = {"TARVELIN_TEST_WRITES_TO=" + settings_file().native()}});
    ASSERT_EQ(ended.status, 0) << ended.out << ended.err;
    // The indexes run from 0 to 99, so model-99 is the last write asked for and must be the one
    // that stands.
    EXPECT_EQ(GuiSettings::load_from(settings_file()).ai_model, "model-99");
}

} // namespace
} // namespace tarvelin
