#include "gui/studio/assistant_controller.h"

#include "gui/ai/chat_streamer.h"
#include "gui/ai/providers.h"
#include "gui/i18n/i18n.h"
#include "gui/studio/compile_scheduler.h"
#include "gui/studio/session_controller.h"

#include <QCoreApplication>

#include <algorithm>

namespace tarvelin {

/// The chat of a closed window whose worker still runs, kept by the application until it has returned: the locks of
/// its turn go only then.
class AssistantController::ClosedWindowChat final : public QObject {
public:
    explicit ClosedWindowChat(std::shared_ptr<Core> core)
        : QObject(QCoreApplication::instance()), core_(std::move(core)) {
        core_->deliver = [this](TurnMessage message) {
            core_->turns.apply(std::move(message));
            if (core_->turns.take_cleanup())
                deleteLater();
        };
    }

private:
    std::shared_ptr<Core> core_;
};

AssistantController::AssistantController(StudioState& state, TurnHolds& holds, AssistantServices services)
    : state_(state),
      holds_(holds),
      keys_(services.keys ? std::move(services.keys) : KeyStore::init_platform()),
      client_(build_llm_client(keys_, services.base_urls ? std::move(*services.base_urls) : llm::default_base_urls())),
      core_(std::make_shared<Core>(chat_streamer_for(client_))),
      models_(state.settings.ai_model),
      provider_keys_(keys_) {
    core_->deliver = [this](TurnMessage message) { on_turn_message(std::move(message)); };
    holds_.follow(&core_->turns, [this] { stop_turn(); });
    reload_timer_.setSingleShot(true);
    reload_timer_.setInterval(0);
    connect(&reload_timer_, &QTimer::timeout, this, &AssistantController::flush_reloads);
    deferred_timer_.setInterval(50);
    connect(&deferred_timer_, &QTimer::timeout, this, [this] {
        if (!deferred_start_ || compiling_any(deferred_start_->second.lock_paths))
            return;
        deferred_timer_.stop();
        auto [prompt, scope] = *std::exchange(deferred_start_, std::nullopt);
        start_with_scope(std::move(prompt), std::move(scope));
    });
}

AssistantController::~AssistantController() {
    holds_.follow(nullptr, {});
    models_task_.cancel();
    // The worker stops starting tools now, but a write it has begun keeps its project locked until it returns.
    core_->turns.stop();
    if (core_->turns.worker_pending())
        new ClosedWindowChat(core_);
}

const ChatState& AssistantController::chat() const {
    return core_->chat;
}

void AssistantController::attach(AssistantWiring wiring) {
    wiring_.emplace(std::move(wiring));
    panel_ = new ChatPanelView(wiring_->panel_parent, core_->chat, models_,
                               [this](ChatPanelEvent event) { on_panel_event(event); });
    wiring_->session.chat_draft = [this] { return panel_->draft(); };
    projects_changed();
    refresh_models();
}

void AssistantController::restore_draft() {
    // One draft per window; an older session kept it with a project.
    std::string draft = state_.settings.session.no_project_ai_draft;
    for (const SavedProjectSession& project : state_.settings.session.open_projects) {
        if (!draft.empty())
            break;
        draft = project.ai_draft_prompt;
    }
    panel_->set_draft(draft);
}

void AssistantController::stop_turn() {
    deferred_timer_.stop();
    deferred_start_.reset();
    if (!core_->chat.turn_running())
        return;
    core_->turns.stop();
    panel_->chat_changed();
    wiring_->holds_changed();
}

void AssistantController::stop_if_holding(const Path& config_path) {
    if (deferred_start_ && std::ranges::find(deferred_start_->second.lock_paths, lock_path_of(config_path)) !=
                               deferred_start_->second.lock_paths.end()) {
        deferred_timer_.stop();
        deferred_start_.reset();
    }
    if (core_->turns.holds(config_path))
        stop_turn();
}

bool AssistantController::start_turn(std::string prompt) {
    if (!state_.workspace.active_workspace() && !state_.workspace.active_project())
        return false;
    return start_with_scope(std::move(prompt), active_turn_scope(state_.workspace));
}

bool AssistantController::start_with_scope(std::string prompt, TurnScope scope) {
    const std::vector<Path> lock_paths = scope.lock_paths;
    // A batch of this window will rewrite these files: the turn would write the same ones.
    for (const Path& path : lock_paths) {
        const LoadedProject* project = state_.project_by_key(path);
        if (project && holds_.is_held_by_batch(project->key)) {
            core_->chat.refuse_turn(t("ai-chat-project-held-by-batch"));
            panel_->chat_changed();
            return false;
        }
    }
    // The window's own compile holds the project's build lock until it has written, which a turn would take for
    // another window's: the turn starts once it is done. A new language's translation, asked for as its files are
    // compiled, was refused so whenever the build took longer than the turn took to start.
    if (compiling_any(lock_paths)) {
        deferred_start_.emplace(std::move(prompt), std::move(scope));
        deferred_timer_.start();
        return true;
    }
    const TurnStart started = core_->turns.start(std::move(prompt), std::move(scope), models_.selected_model(),
                                                 [weak = std::weak_ptr<Core>(core_)](TurnMessage message) {
                                                     // To the UI thread, where the window may be gone: the chat is
                                                     // looked for there.
                                                     background::post([weak, message = std::move(message)]() mutable {
                                                         if (const std::shared_ptr<Core> core = weak.lock())
                                                             core->deliver(std::move(message));
                                                     });
                                                 });
    panel_->chat_changed();
    if (started != TurnStart::Started)
        return false;
    // A compile that was waiting would have written what the turn now changes: it runs after the turn instead.
    for (const Path& path : lock_paths) {
        const LoadedProject* project = state_.project_by_key(path);
        if (project && wiring_->compiles.is_waiting(project->key)) {
            wiring_->compiles.forget(ProjectKey(project->key));
            core_->chat.mark_touched(path);
        }
    }
    holds_.turn_started(lock_paths);
    wiring_->holds_changed();
    return true;
}

bool AssistantController::compiling_any(const std::vector<Path>& lock_paths) const {
    return std::ranges::any_of(lock_paths, [&](const Path& path) {
        const LoadedProject* project = state_.project_by_key(path);
        return project && wiring_->compiles.is_running(project->key);
    });
}

void AssistantController::on_turn_message(TurnMessage message) {
    if (std::optional<ToolUiEffect> effect = core_->turns.apply(std::move(message)))
        apply_effect(*effect);
    if (std::optional<TurnCleanup> cleanup = core_->turns.take_cleanup())
        after_turn(*cleanup);
    panel_->chat_changed();
}

void AssistantController::projects_changed() {
    if (!panel_)
        return;
    for (const LoadedProject& project : state_.workspace.projects()) {
        // By the key made when it opened: a path through a link that went with the folder no longer leads there.
        if (project.missing && core_->turns.holds(project.key.path()))
            stop_turn();
    }
    const LoadedProject* project = state_.workspace.active_project();
    panel_->set_facts(
        {.project_open = project != nullptr,
         .source_format_label = project && project->config_loaded
                                    ? std::optional(source_format_label(project->config.project.source_format))
                                    : std::nullopt});
}

void AssistantController::cancel_background_work() {
    reload_timer_.stop();
    deferred_timer_.stop();
    deferred_start_.reset();
    models_task_.cancel();
    // A glossary write the user agreed to goes on; its result has no window to reach.
    for (TaskHandle& write : glossary_writes_)
        write.detach();
    // A write the worker has begun goes on: the destructor hands it to whoever outlives the window.
    core_->turns.stop();
}

} // namespace tarvelin
