#include "gui/studio/turn_controller.h"

#include "base/overloaded.h"
#include "gui/ai/providers.h"
#include "gui/i18n/i18n.h"

#include <algorithm>

namespace tarvelin {

TurnController::TurnController(ChatState& chat, ChatStreamer streamer) : chat_(chat), streamer_(std::move(streamer)) {}

TurnStart TurnController::start(std::string prompt, TurnScope scope, const std::optional<std::string>& model_spec,
                                TurnWorker::Post post) {
    if (chat_.turn_running())
        return TurnStart::AlreadyRunning;
    // A worker that was stopped may still be writing: no new turn until it has returned, which the chat tells, since
    // the panel offers Send again at once.
    if (worker_turn_) {
        chat_.refuse_turn(t("ai-chat-stopped-turn-returning"));
        return TurnStart::AlreadyRunning;
    }
    if (scope.empty()) {
        // The tools answer for the active project alone: without one that loads, they answer for none.
        chat_.refuse_turn(t("ai-chat-no-loaded-project"));
        return TurnStart::NoProject;
    }
    if (!model_spec)
        return TurnStart::NoModel;
    Result<ProjectLockGuard, Path> locks = try_acquire_project_locks(scope.lock_paths);
    if (!locks) {
        chat_.refuse_turn(t("ai-chat-project-locked-other-window"));
        return TurnStart::Locked;
    }
    const std::string author = provider_label_from_spec(*model_spec).value_or(*model_spec);
    const std::uint64_t turn = *chat_.begin_turn(std::move(prompt), author, ChatState::Clock::now());
    locks_.emplace(std::move(*locks));
    scope_ = scope.lock_paths;
    to_compile_.clear();
    worker_turn_ = turn;
    worker_.emplace(turn,
                    TurnSetup{.system_prompt = system_prompt_for_scope(scope.context),
                              .model_spec = *model_spec,
                              .stream_chat = streamer_},
                    std::move(scope.target), chat_.history(), std::move(post));
    return TurnStart::Started;
}

std::optional<ToolUiEffect> TurnController::apply(TurnMessage message) {
    // After a stop the chat takes nothing more, but the tool that was running has still changed files.
    if (auto* event = std::get_if<TurnEvent>(&message.content);
        event && message.turn == worker_turn_ && !chat_.turn_running()) {
        auto* result = std::get_if<turn_event::ToolResult>(event);
        if (!result || !result->ui_effect)
            return std::nullopt;
        note_touched(to_compile_, *result->ui_effect);
        return std::move(result->ui_effect);
    }
    std::optional<ToolUiEffect> effect;
    std::visit(Overloaded{[&](TurnEvent& event) { effect = chat_.apply(message.turn, std::move(event)); },
                          [&](turn_message::History& history) {
                              chat_.replace_history(message.turn, std::move(history.messages));
                          },
                          [&](turn_message::Returned&) { worker_returned(message.turn); }},
               message.content);
    return effect;
}

void TurnController::stop() {
    if (std::optional<TurnEnding> ended = chat_.finish(true, ChatState::Clock::now()))
        to_compile_ = std::move(ended->to_compile);
    if (worker_)
        worker_->stop();
}

void TurnController::worker_returned(std::uint64_t turn) {
    if (worker_turn_ != turn)
        return;
    if (std::optional<TurnEnding> ended = chat_.finish(false, ChatState::Clock::now()))
        to_compile_ = std::move(ended->to_compile);
    worker_.reset();
    worker_turn_.reset();
    locks_.reset();
    cleanup_ = TurnCleanup{.reload = scope_, .compile = std::exchange(to_compile_, {})};
}

bool TurnController::holds(const Path& config_path) const {
    // Without a turn, no path is resolved: the window asks this of every project each time it updates.
    if (!worker_turn_)
        return false;
    const Path key = lock_path_of(config_path);
    return std::ranges::any_of(scope_, [&](const Path& path) { return same_path(path, key); });
}

} // namespace tarvelin
