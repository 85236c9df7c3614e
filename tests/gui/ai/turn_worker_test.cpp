/*
 * Runs turns against a scripted server and checks which messages a worker posts, in which order,
 * and when it stops. A test starts a worker with the fixture's setup; the worker calls the given
 * callback from its own thread, and two of the tests hand each message on to an inbox on which the
 * test thread blocks. The callbacks capture the fixture or a test's locals by reference, so the
 * threads must be joined before those are gone, which the teardown does while the fixture's
 * members still live.
 */
#include "gui/ai/turn_worker.h"

#include "support/model_replies.h"
#include "tool_fixture.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>

namespace tarvelin {
namespace {

using testing::ElementsAre;

/// The messages of one turn as its window would receive them, from the worker's thread.
class Inbox {
public:
    void post(TurnMessage message) {
        const std::scoped_lock lock(mutex_);
        messages_.push_back(std::move(message));
        arrived_.notify_all();
    }

    /// Waits for `Returned` and describes what came.
    std::vector<std::string> until_returned() {
        // Counts on `Returned` being the last message of a turn, as the condition looks only at
        // the newest one. The lock is held while the list is described, so no message can come in
        // between.
        std::unique_lock lock(mutex_);
        arrived_.wait(lock, [&] {
            return !messages_.empty() && std::holds_alternative<turn_message::Returned>(messages_.back().content);
        });
        std::vector<std::string> described;
        for (const TurnMessage& message : messages_) {
            if (const auto* event = std::get_if<TurnEvent>(&message.content)) {
                // Other events, such as `ToolStarted`, add nothing, so the expected lists leave
                // them out.
                if (const auto* result = std::get_if<turn_event::ToolResult>(event))
                    described.push_back(result->summary);
                else if (std::holds_alternative<turn_event::Done>(*event))
                    described.push_back("done");
            } else if (const auto* history = std::get_if<turn_message::History>(&message.content)) {
                described.push_back(fmt::format("history of {}", history->messages.size()));
            } else {
                described.push_back("returned");
            }
        }
        return described;
    }

    std::function<void()> on_first = [] {};

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<TurnMessage> messages_;
};

class TurnWorkerTest : public test::ToolTest {
protected:
    // As the program's end does: a stopped turn's thread is left to end by itself, and is joined only then.
    void TearDown() override { TurnWorker::stop_and_join_all(); }

    TurnSetup setup() const {
        // The provider named in `model_spec` and the key of `BaseUrls` must agree, or the requests
        // would not go to the scripted server.
        return {.system_prompt = "Translate",
                .model_spec = "groq::m",
                .stream_chat = chat_streamer_for(std::make_shared<llm::Client>(
                    [](llm::Kind) { return "sk-test"; }, llm::BaseUrls{{llm::Kind::Groq, server.url()}}))};
    }

    static test::ScriptedCall write(std::string_view file) {
        // Doubled braces are fmt's way to write one, so "a" gives the path locales/fr/a.mf2 in a
        // JSON object.
        return {"write_source_file", fmt::format(R"({{"path":"locales/fr/{}.mf2","content":"k = v"}})", file)};
    }

    test::ScriptedServer server;
    Inbox inbox;
};

TEST_F(TurnWorkerTest, ATurnEndsWithItsHistoryAndThenReturns) {
    // The first reply asks for a tool and the second ends the turn. With the user's message and
    // the tool's result that makes the history of 4.
    server.reply_to("/chat/completions", test::chat_reply("", {write("a")}));
    server.reply_to("/chat/completions", test::chat_reply("Done"));
    TurnWorker worker(7, setup(), tool_target::Project{handle()}, {llm::ChatMessage::user("Go")},
                      [this](TurnMessage message) {
                          EXPECT_EQ(message.turn, 7U);
                          inbox.post(std::move(message));
                      });
    EXPECT_THAT(inbox.until_returned(), ElementsAre("Wrote locales/fr/a.mf2", "done", "history of 4", "returned"));
}

TEST_F(TurnWorkerTest, AStoppedTurnWritesNoMoreAndHandsBackNoHistory) {
    server.reply_to("/chat/completions", test::chat_reply("", {write("a"), write("b")}));
    // Held in an optional so that the test can destroy the worker in the middle of its turn.
    std::optional<TurnWorker> worker;
    std::promise<void> tool_started;
    std::promise<void> stopped;
    // A `std::future` can only be moved; `share()` gives the callback one that can be copied.
    // Inside the callback the name `stopped` means this future, not the promise.
    worker.emplace(1, setup(), tool_target::Project{handle()}, std::vector{llm::ChatMessage::user("Go")},
                   [&, stopped = stopped.get_future().share()](TurnMessage message) {
                       // The first tool is about to run when the user stops the turn.
                       if (const auto* event = std::get_if<TurnEvent>(&message.content);
                           event && std::holds_alternative<turn_event::ToolStarted>(*event)) {
                           // A promise can be set only once, so this also relies on the second
                           // tool never being started.
                           tool_started.set_value();
                           stopped.wait();
                       }
                       inbox.post(std::move(message));
                   });
    tool_started.get_future().wait();
    // The callback is still blocked here, so destroying the worker must not wait for its thread:
    // joining it would deadlock, as `stopped` is set only afterwards.
    worker.reset();
    stopped.set_value();
    // The tool already announced still runs to its end, but "b" is not written, and neither "done"
    // nor a history comes.
    EXPECT_THAT(inbox.until_returned(), ElementsAre("Wrote locales/fr/a.mf2", "returned"));
    EXPECT_TRUE(std::filesystem::exists(dir / "app/locales/fr/a.mf2"));
    EXPECT_FALSE(std::filesystem::exists(dir / "app/locales/fr/b.mf2"));
}

TEST_F(TurnWorkerTest, TheProgramsEndStopsEveryTurnAndWaitsUntilItsWorkerHasReturned) {
    server.reply_to("/chat/completions", test::stalled_chat_reply("Thinking"));
    std::promise<void> answering;
    std::atomic<bool> returned = false;
    const TurnWorker worker(2, setup(), tool_target::Project{handle()}, {llm::ChatMessage::user("Go")},
                            [&, once = std::make_shared<std::once_flag>()](TurnMessage message) {
                                // Several events may arrive, yet the promise can be set only once.
                                // The flag can be neither copied nor moved, so the callback holds
                                // it by a shared pointer.
                                if (std::holds_alternative<TurnEvent>(message.content))
                                    std::call_once(*once, [&] { answering.set_value(); });
                                if (std::holds_alternative<turn_message::Returned>(message.content))
                                    returned = true;
                            });
    answering.get_future().wait();
    // Nothing else waits for `Returned`, so the flag is true below only if this call blocks until
    // the worker has posted it.
    TurnWorker::stop_and_join_all();
    EXPECT_TRUE(returned) << "the worker had returned before the program went on to end";
}

} // namespace
} // namespace tarvelin
