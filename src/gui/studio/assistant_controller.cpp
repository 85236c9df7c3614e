#include "gui/studio/assistant_controller.h"

#include "base/files.h"
#include "base/log.h"
#include "base/overloaded.h"
#include "base/text.h"
#include "gui/ai/chat_streamer.h"
#include "gui/ai/model_catalog.h"
#include "gui/ai/providers.h"
#include "gui/i18n/i18n.h"
#include "gui/kit/theme.h"
#include "gui/studio/compile_scheduler.h"
#include "gui/studio/navigator.h"
#include "gui/studio/session_controller.h"
#include "gui/studio/source_document.h"

#include <algorithm>

namespace tarvelin {

using std::chrono::milliseconds;

namespace {

/// After a turn, changes of its projects' files are still its own for this long.
constexpr milliseconds kQuietTime{600};

bool contains_path(const std::vector<Path>& paths, const Path& path) {
    return std::ranges::any_of(paths, [&](const Path& held) { return same_path(held, path); });
}

/// Whether the editor's text is no longer what the file holds.
bool differs_on_disk(const EditorFile& file) {
    const Result<std::string> text = read_text_file(file.path);
    return !text || *text != file.text;
}

} // namespace

struct AssistantController::Core {
    explicit Core(ChatStreamer streamer) : turns(chat, std::move(streamer)) {}

    ChatState chat;
    TurnController turns;
    /// Where the turn's messages go: the window, or once it has closed, only the turns until the worker returns.
    std::function<void(TurnMessage)> deliver;
};

namespace {

/// Chats of closed windows whose worker still runs: their locks go only once it has returned.
std::vector<std::shared_ptr<void>>& orphaned_chats() {
    static std::vector<std::shared_ptr<void>> chats;
    return chats;
}

} // namespace

AssistantController::AssistantController(StudioState& state, AssistantServices services)
    : state_(state),
      keys_(services.keys ? std::move(services.keys) : KeyStore::init_platform()),
      client_(build_llm_client(keys_, services.base_urls ? std::move(*services.base_urls) : llm::default_base_urls())),
      core_(std::make_shared<Core>(chat_streamer_for(client_))),
      models_(state.settings.ai_model),
      provider_keys_(keys_) {
    core_->deliver = [this](TurnMessage message) { on_turn_message(std::move(message)); };
    reload_timer_.setSingleShot(true);
    reload_timer_.setInterval(0);
    connect(&reload_timer_, &QTimer::timeout, this, &AssistantController::flush_reloads);
}

AssistantController::~AssistantController() {
    models_task_.cancel();
    // The worker stops starting tools now, but a write it has begun keeps its project locked until it returns.
    core_->turns.stop();
    if (core_->turns.worker_pending()) {
        std::weak_ptr<Core> weak = core_;
        core_->deliver = [weak](TurnMessage message) {
            const std::shared_ptr<Core> core = weak.lock();
            if (!core)
                return;
            core->turns.apply(std::move(message));
            if (core->turns.take_cleanup())
                std::erase(orphaned_chats(), std::static_pointer_cast<void>(core));
        };
        orphaned_chats().push_back(core_);
    }
    delete settings_;
    delete panel_;
}

const ChatState& AssistantController::chat() const {
    return core_->chat;
}

void AssistantController::attach(AssistantWiring wiring) {
    wiring_.emplace(std::move(wiring));
    panel_ = new ChatPanelView(wiring_->panel_parent, core_->chat, models_,
                               [this](ChatPanelEvent event) { on_panel_event(event); });
    settings_ = new SettingsDialogView(wiring_->dialog_owner, provider_keys_,
                                       [this](SettingsEvent event) { on_settings_event(event); });
    wiring_->session.chat_draft = [this] { return panel_->draft(); };
    // One draft per window; an older session kept it with a project.
    std::string draft = state_.settings.session.no_project_ai_draft;
    for (const SavedProjectSession& project : state_.settings.session.open_projects) {
        if (!draft.empty())
            break;
        draft = project.ai_draft_prompt;
    }
    panel_->set_draft(draft);
    projects_changed();
    refresh_models();
}

bool AssistantController::is_project_ai_running(const Path& config_path) const {
    return core_->turns.holds(config_path) || is_project_locked_globally(lock_path_of(config_path));
}

bool AssistantController::is_active_project_ai_locked() const {
    if (!core_->turns.worker_pending())
        return false;
    const WorkspaceModel& model = state_.workspace;
    if (const LoadedWorkspace* workspace = model.active_workspace()) {
        return std::ranges::any_of(workspace->members, [&](const ProjectKey& key) {
            const LoadedProject* member = model.find(key);
            return member && is_project_ai_running(member->config_path);
        });
    }
    const LoadedProject* project = model.active_project();
    return project && is_project_ai_running(project->config_path);
}

bool AssistantController::holds_file_changes(const Path& config_path) const {
    return core_->turns.holds(config_path) || in_quiet_time(config_path);
}

bool AssistantController::in_quiet_time(const Path& config_path) const {
    return std::chrono::steady_clock::now() < quiet_until_ && contains_path(last_scope_, lock_path_of(config_path));
}

bool AssistantController::is_turn_running() const {
    return core_->chat.turn_running();
}

bool AssistantController::is_watcher_paused() const {
    return core_->turns.worker_pending() || std::chrono::steady_clock::now() < quiet_until_;
}

void AssistantController::stop_turn() {
    if (!core_->chat.turn_running())
        return;
    core_->turns.stop();
    panel_->chat_changed();
    wiring_->holds_changed();
}

void AssistantController::stop_if_holding(const Path& config_path) {
    if (core_->turns.holds(config_path))
        stop_turn();
}

void AssistantController::on_panel_event(const ChatPanelEvent& event) {
    std::visit(
        Overloaded{[&](const chat_panel_event::Send& send) {
                       const std::string prompt(trim(send.text));
                       if (prompt.empty() || !models_.has_models())
                           return;
                       if (start_turn(prompt)) {
                           panel_->set_draft("");
                           wiring_->session.persist_session();
                       }
                   },
                   [&](const chat_panel_event::QuickPrompt& quick) { start_turn(quick.text); },
                   [&](const chat_panel_event::DraftEdited&) { wiring_->session.schedule_session_save(); },
                   [&](const chat_panel_event::PickModel& pick) {
                       if (!models_.pick(pick.spec))
                           return;
                       state_.settings.ai_model = pick.spec;
                       wiring_->session.save_settings("failed to save selected AI model");
                       panel_->models_changed();
                   },
                   [&](const chat_panel_event::Stop&) { stop_turn(); },
                   [&](const chat_panel_event::Clear&) {
                       stop_turn();
                       core_->chat.clear();
                       panel_->chat_changed();
                   },
                   [&](const chat_panel_event::Close&) { wiring_->set_panel_visible(false); },
                   [&](const chat_panel_event::OpenKeys&) { open_settings(SettingsDialogView::Tab::AiProviders); },
                   [&](const chat_panel_event::RefreshModels&) { refresh_models(); }},
        event);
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
        if (project && is_held_by_batch(project->key))
            return false;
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
    last_scope_ = lock_paths;
    wiring_->holds_changed();
    return true;
}

void AssistantController::on_turn_message(TurnMessage message) {
    if (std::optional<ToolUiEffect> effect = core_->turns.apply(std::move(message)))
        apply_effect(*effect);
    if (std::optional<TurnCleanup> cleanup = core_->turns.take_cleanup())
        after_turn(*cleanup);
    panel_->chat_changed();
}

void AssistantController::apply_effect(const ToolUiEffect& effect) {
    std::visit(Overloaded{[&](const tool_effect::Compiled& compiled) {
                              flush_reloads();
                              const LoadedProject* project = state_.project_by_key(compiled.config_path);
                              if (!project || !compiled.config)
                                  return;
                              wiring_->compiles.apply_compile_task_result(
                                  ProjectKey(project->key), CompileOutcome{*compiled.config, compiled.report});
                          },
                          [&](const tool_effect::FileWritten& written) {
                              if (!contains_path(written_projects_, written.config_path))
                                  written_projects_.push_back(written.config_path);
                              if (written.file)
                                  written_files_.push_back(*written.file);
                              reload_timer_.start();
                          }},
               effect);
}

void AssistantController::flush_reloads() {
    reload_timer_.stop();
    if (written_projects_.empty())
        return;
    for (const Path& path : std::exchange(written_projects_, {})) {
        if (LoadedProject* project = state_.project_by_key(path)) {
            (void)project->reload();
        }
    }
    for (const Path& file : std::exchange(written_files_, {}))
        wiring_->navigator.reload_editor_if_showing(file);
    state_.notify_projects_changed();
}

void AssistantController::after_turn(const TurnCleanup& cleanup) {
    // What the writes changed is read again below, with the rest of the turn's projects.
    reload_timer_.stop();
    written_projects_.clear();
    written_files_.clear();
    quiet_until_ = std::chrono::steady_clock::now() + kQuietTime;
    last_scope_ = cleanup.reload;
    // A tool may have written more files than it named: every project of the turn is read again, and so is the
    // editor's file if the disk no longer holds what it shows, before a keystroke could save over it.
    for (const Path& path : cleanup.reload) {
        if (LoadedProject* project = state_.project_by_key(path)) {
            (void)project->reload();
        }
    }
    if (const std::optional<EditorFile>& file = wiring_->document.editor_file(); file && differs_on_disk(*file))
        wiring_->navigator.reload_editor_if_showing(Path(file->path));
    state_.notify_projects_changed();
    wiring_->holds_changed();
    for (const Path& path : cleanup.compile) {
        const LoadedProject* project = state_.project_by_key(path);
        if (project && project->config_loaded)
            wiring_->compiles.schedule_compile(ProjectKey(project->key), milliseconds(0));
    }
}

void AssistantController::trigger_auto_translate_for_project(const ProjectKey& key, std::string_view locale) {
    const LoadedProject* project = state_.project(key);
    if (!state_.settings.auto_translate_new_language || !project || !project->config_loaded)
        return;
    wiring_->set_panel_visible(true);
    if (state_.workspace.active_workspace() || !state_.workspace.active_project() ||
        state_.workspace.active_project()->key != key)
        wiring_->navigator.focus_project_from_tree(key);
    if (!models_.selected_model())
        return;
    if (std::optional<TurnRequest> request = auto_translate_project_request(state_.workspace, key, locale))
        start_with_scope(std::move(request->prompt), std::move(request->scope));
}

void AssistantController::trigger_auto_translate_for_workspace(const WorkspaceKey& key, std::string_view locale,
                                                               const std::vector<ProjectKey>& members) {
    const LoadedWorkspace* workspace = state_.workspace.find(key);
    if (members.empty() || !state_.settings.auto_translate_new_language || !workspace)
        return;
    wiring_->set_panel_visible(true);
    const LoadedWorkspace* active = state_.workspace.active_workspace();
    if (!active || active->key != key)
        wiring_->navigator.open_workspace_overview(key);
    if (!models_.selected_model())
        return;
    // The navigation above may have moved the workspace: look it up again.
    workspace = state_.workspace.find(key);
    if (!workspace)
        return;
    if (std::optional<TurnRequest> request =
            auto_translate_workspace_request(state_.workspace, *workspace, locale, members))
        start_with_scope(std::move(request->prompt), std::move(request->scope));
}

void AssistantController::refresh_models() {
    const std::vector<ProviderInfo> providers = detect_available_providers(*keys_);
    models_.start_loading();
    panel_->models_changed();
    models_task_ = run_in_background(
        [client = client_, providers](std::stop_token stop) { return load_model_catalog(*client, providers, stop); },
        [this](std::vector<ProviderModels> catalog) {
            const auto changed =
                models_.apply(catalog, [this](std::string_view variable) { return keys_->key_source(variable); });
            if (changed) {
                state_.settings.ai_model = *changed;
                // A failed write is not told: the picker shows the choice, and the next save writes it again.
                (void)state_.settings.save();
            }
            panel_->models_changed();
        });
}

void AssistantController::open_settings(SettingsDialogView::Tab tab) {
    settings_->open_on(tab, choices());
}

SettingsChoices AssistantController::choices() const {
    return {.theme = state_.settings.theme,
            .palette = state_.settings.palette,
            .auto_translate_new_language = state_.settings.auto_translate_new_language};
}

void AssistantController::on_settings_event(const SettingsEvent& event) {
    std::visit(Overloaded{[&](const settings_event::ThemeChosen& chosen) {
                              state_.settings.theme = chosen.theme;
                              kit::apply_palette_and_mode(state_.settings.palette, state_.settings.theme);
                              wiring_->session.save_settings("failed to save GUI settings");
                          },
                          [&](const settings_event::PaletteChosen& chosen) {
                              state_.settings.palette = chosen.palette;
                              kit::apply_palette_and_mode(state_.settings.palette, state_.settings.theme);
                              wiring_->session.save_settings("failed to save GUI settings");
                          },
                          [&](const settings_event::AutoTranslateSet& set) {
                              if (set.on == state_.settings.auto_translate_new_language)
                                  return;
                              state_.settings.auto_translate_new_language = set.on;
                              wiring_->session.save_settings("failed to persist auto-translate setting");
                          },
                          [&](const settings_event::KeysChanged&) { refresh_models(); }},
               event);
    settings_->set_choices(choices());
}

bool AssistantController::can_add_translation() const {
    return models_.has_models() && models_.selected_model() &&
           (state_.workspace.active_workspace() || state_.workspace.active_project());
}

void AssistantController::add_translation() {
    if (!can_add_translation())
        return;
    if (!state_.show_ai_panel)
        wiring_->set_panel_visible(true);
    if (!core_->chat.turn_running())
        start_turn(t("ai-chat-quick-prompt-5"));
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

} // namespace tarvelin
