/*
 * Runs chat turns against a scripted model server and follows them from start to cleanup. The
 * controller reports through a callback that only queues messages under a mutex; the test thread
 * takes them out in `pump_until` and applies them, as a UI thread would. Project locks are held
 * from a successful start until the `Returned` message has been applied, and `take_cleanup` then
 * says what to reload and compile. Replies are queued on the server before the turn that uses them
 * starts.
 */
#include "gui/studio/studio_state.h"
#include "gui/studio/turn_controller.h"
#include "gui/studio/turn_holds.h"

#include "support/model_replies.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <condition_variable>
#include <deque>
#include <gmock/gmock.h>
#include <mutex>
#include <thread>

namespace tarvelin {
namespace {

using testing::ElementsAre;

class TurnControllerTest : public testing::Test {
protected:
    TurnControllerTest() {
        // The project lists "fr" but has only an English file, so a French file found later was
        // written by a turn.
        folder.write("app/tarvelin.toml", "version = 1\n[project]\nname = \"app\"\nsource_format = \"icu_v2\"\n"
                                          "source_locale = \"en\"\nlocales = [\"en\", \"fr\"]\n");
        folder.write("app/locales/en/app.mf2", "greeting = Hello\n");
    }

    TurnScope scope() const {
        const Path config = folder / "app/tarvelin.toml";
        // `lock_paths` is derived from the same config path that the tests query, so passing it to
        // `try_acquire_project_locks` shows from outside whether the turn holds its project.
        return {.context = std::nullopt,
                .target = tool_target::Project{{folder / "app", config, SourceFormat::Mf2}},
                .lock_paths = {lock_path_of(config)}};
    }

    TurnStart start(std::string prompt = "Translate") {
        // The callback never calls `apply`. Controller and chat thus change on the test thread, at
        // a moment the test chooses.
        return controller.start(std::move(prompt), scope(), std::string("groq::m"), [this](TurnMessage message) {
            const std::scoped_lock lock(mutex);
            inbox.push_back(std::move(message));
            arrived.notify_all();
        });
    }

    /// Applies messages, as the UI thread would, until `done` holds after one of them.
    void pump_until(const std::function<bool(const TurnMessage&)>& done) {
        // Waits without a time limit, so `done` must match a message that is sure to come. The
        // mutex is released before `apply`, which lets more messages arrive meanwhile. `done`
        // looks at the message first because `apply` takes it by move. Messages behind the last
        // one stay queued for the next call.
        for (;;) {
            std::unique_lock lock(mutex);
            arrived.wait(lock, [&] { return !inbox.empty(); });
            TurnMessage message = std::move(inbox.front());
            inbox.pop_front();
            lock.unlock();
            const bool last = done(message);
            controller.apply(std::move(message));
            if (last)
                return;
        }
    }

    static bool returned(const TurnMessage& message) {
        return std::holds_alternative<turn_message::Returned>(message.content);
    }

    test::TempDir folder;
    test::ScriptedServer server;
    ChatState chat;
    // The initializer uses `chat` and `server.url()`, so both have to be declared before the
    // controller.
    TurnController controller{
        chat, chat_streamer_for(std::make_shared<llm::Client>([](llm::Kind) { return "sk-test"; },
                                                              llm::BaseUrls{{llm::Kind::Groq, server.url()}}))};
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<TurnMessage> inbox;
};

TEST_F(TurnControllerTest, ATurnThatWritesCompilesItsProjectAfterwards) {
    // The first reply asks for a tool call and the second ends the turn. The path is relative to
    // the project folder, so the file lands in app/locales/fr.
    server.reply_to("/chat/completions",
                    test::chat_reply("", {{"write_source_file",
                                           R"({"path":"locales/fr/app.mf2","content":"greeting = Bonjour\n"})"}}));
    server.reply_to("/chat/completions", test::chat_reply("Done"));
    EXPECT_EQ(start(), TurnStart::Started);
    EXPECT_EQ(start("again"), TurnStart::AlreadyRunning);
    EXPECT_TRUE(controller.holds(folder / "app/tarvelin.toml"));
    EXPECT_FALSE(try_acquire_project_locks(scope().lock_paths));
    pump_until(returned);

    const std::optional<TurnCleanup> cleanup = controller.take_cleanup();
    ASSERT_TRUE(cleanup);
    // The two lists hold different paths: `reload` names lock paths, while `compile` names config
    // files.
    EXPECT_THAT(cleanup->reload, ElementsAre(lock_path_of(folder / "app/tarvelin.toml")));
    EXPECT_THAT(cleanup->compile, ElementsAre(folder / "app/tarvelin.toml"));
    EXPECT_FALSE(controller.holds(folder / "app/tarvelin.toml"));
    EXPECT_TRUE(try_acquire_project_locks(scope().lock_paths));
    // The prompt, the tool call, its result and the closing answer make four.
    EXPECT_EQ(chat.history().size(), 4U);
}

TEST_F(TurnControllerTest, AStopEndsTheChatAtOnceButKeepsTheLocksUntilTheWorkerReturns) {
    server.reply_to("/chat/completions", test::stalled_chat_reply("One two"));
    EXPECT_EQ(start(), TurnStart::Started);
    // Waiting for the first piece of text makes sure that the stop falls in the middle of an
    // answer.
    pump_until([](const TurnMessage& message) {
        const auto* event = std::get_if<TurnEvent>(&message.content);
        return event && std::holds_alternative<turn_event::TextDelta>(*event);
    });
    controller.stop();
    EXPECT_FALSE(chat.turn_running());
    EXPECT_EQ(std::get<chat_entry::Notice>(chat.entries().back()).text, "Stopped by user.");
    // The chat already counts as ended, but the worker has not reported back. Releasing the locks
    // now would let another turn touch files that the worker may still be writing.
    EXPECT_TRUE(controller.holds(folder / "app/tarvelin.toml"));
    EXPECT_FALSE(try_acquire_project_locks(scope().lock_paths));
    EXPECT_EQ(start("Next"), TurnStart::AlreadyRunning);
    pump_until(returned);
    EXPECT_FALSE(controller.holds(folder / "app/tarvelin.toml"));
    // The cleanup may be dereferenced only because the return has been pumped. Nothing was
    // written, so nothing needs compiling.
    EXPECT_TRUE(controller.take_cleanup()->compile.empty());
    EXPECT_EQ(chat.history().size(), 1U); // a stopped turn hands back no history
}

TEST_F(TurnControllerTest, AStoppedTurnHoldsItsProjectUntilItsWorkerReturnsAndItsFileChangesForTheQuietTime) {
    StudioState state(GuiSettings{});
    TurnHolds holds(state);
    // The second argument is the action that `holds.stop_turn()` runs, which is how the stop below
    // reaches the controller.
    holds.follow(&controller, [&] { controller.stop(); });
    const Path config = folder / "app/tarvelin.toml";
    server.reply_to("/chat/completions", test::stalled_chat_reply("One two"));
    ASSERT_EQ(start(), TurnStart::Started);
    holds.turn_started(scope().lock_paths);
    EXPECT_TRUE(holds.is_turn_running());
    pump_until([](const TurnMessage& message) {
        const auto* event = std::get_if<TurnEvent>(&message.content);
        return event && std::holds_alternative<turn_event::TextDelta>(*event);
    });

    holds.stop_turn();
    EXPECT_FALSE(holds.is_turn_running());
    EXPECT_TRUE(holds.is_project_ai_running(config)) << "until the worker returns";
    EXPECT_TRUE(holds.is_watcher_paused());
    pump_until(returned);
    // The cleanup's lock paths tell the holds which projects the turn has let go, and the quiet
    // time for their file changes follows.
    holds.turn_returned(controller.take_cleanup()->reload);
    EXPECT_FALSE(holds.is_project_ai_running(config));
    EXPECT_TRUE(holds.holds_file_changes(config)) << "its own for a short while yet";
    EXPECT_FALSE(holds.holds_file_changes(folder / "other/tarvelin.toml"));
    // Polls for at most 100 × 50 ms = 5 seconds and ends as soon as the pause does.
    for (int tries = 0; tries < 100 && holds.is_watcher_paused(); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(holds.is_watcher_paused());
    EXPECT_FALSE(holds.holds_file_changes(config));

    // With no controller and an empty stop action, `stop_turn` must do nothing rather than call
    // it.
    holds.follow(nullptr, {});
    EXPECT_FALSE(holds.is_turn_running());
    holds.stop_turn();
}

TEST_F(TurnControllerTest, AWriteThatEndsAfterAStopIsStillCompiled) {
    server.reply_to("/chat/completions",
                    test::chat_reply("", {{"write_source_file",
                                           R"({"path":"locales/fr/app.mf2","content":"greeting = Bonjour\n"})"}}));
    EXPECT_EQ(start(), TurnStart::Started);
    pump_until([&](const TurnMessage& message) {
        const auto* event = std::get_if<TurnEvent>(&message.content);
        return event && std::holds_alternative<turn_event::ToolStarted>(*event);
    });
    // The worker does not wait for this thread to apply `ToolStarted`, so the write may be running
    // or already finished here. In both cases the file must exist and its project be compiled.
    controller.stop();
    pump_until(returned);
    EXPECT_THAT(controller.take_cleanup()->compile, ElementsAre(folder / "app/tarvelin.toml"));
    EXPECT_EQ(folder.read("app/locales/fr/app.mf2"), "greeting = Bonjour\n");
}

TEST_F(TurnControllerTest, AProjectHeldElsewhereIsToldAndStartsNothing) {
    // Takes the lock outside the controller. The optional allows it to be released midway through
    // the test.
    std::optional<ProjectLockGuard> other(test::must(try_acquire_project_locks(scope().lock_paths)));
    EXPECT_EQ(start(), TurnStart::Locked);
    EXPECT_TRUE(std::get<chat_entry::Notice>(chat.entries().back()).is_error);
    EXPECT_TRUE(chat.history().empty());
    // An empty scope is answered with `NoProject` even while the other lock is still held.
    EXPECT_EQ(controller.start("x", {}, std::string("groq::m"), {}), TurnStart::NoProject);
    // Released first, so that the held lock cannot be what refuses the next start.
    other.reset();
    EXPECT_EQ(controller.start("x", scope(), std::nullopt, {}), TurnStart::NoModel);
}

} // namespace
} // namespace tarvelin
