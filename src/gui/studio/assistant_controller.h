#pragma once

#include "gui/studio/assistant_services.h"
#include "gui/studio/background.h"
#include "gui/studio/studio_state.h"
#include "gui/studio/turn_controller.h"
#include "gui/studio/turn_holds.h"
#include "gui/views/ai_chat/chat_panel_view.h"
#include "gui/views/ai_chat/model_picker.h"
#include "gui/views/settings/settings_dialog_view.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace tarvelin {

class CompileScheduler;
class Navigator;
class ProjectLifecycle;
class SessionController;
class SourceDocument;

/// The collaborators of the window that the assistant reads and drives.
struct AssistantWiring {
    QWidget* panel_parent;
    /// Where the assistant's questions open.
    QWidget* dialog_owner;
    CompileScheduler& compiles;
    Navigator& navigator;
    SourceDocument& document;
    SessionController& session;
    /// Shows or hides the chat panel, as the menu does.
    std::function<void(bool visible)> set_panel_visible;
    /// What is held changed: editors, toolbar and banners follow.
    std::function<void()> holds_changed;
    /// Opens the settings dialog on a tab, as the chat panel's link to the keys does.
    std::function<void(SettingsDialogView::Tab tab)> open_settings;
};

/// A window's AI assistant: its chat panel and turns, what a turn's tools change, the model picker and the keys of its
/// providers. It tells `holds` what its turns hold, which the window asks before it edits or builds.
class AssistantController final : public QObject {
public:
    AssistantController(StudioState& state, TurnHolds& holds, AssistantServices services);
    ~AssistantController() override;

    /// Builds the panel and starts the first model refresh.
    void attach(AssistantWiring wiring);
    /// Puts the saved session's draft into the chat input, for the window that restores the session; a further
    /// window starts with an empty input.
    void restore_draft();

    ChatPanelView* panel() const { return panel_; }
    /// Shows the panel, or while there is no model to talk to the one-line strip in its place; or neither.
    void show_panel(bool shown);
    const ChatState& chat() const;
    const ModelPickerState& models() const { return models_; }
    /// The providers' keys, which the settings dialog saves.
    ProviderKeysState& provider_keys() { return provider_keys_; }

    /// Ends the chat's turn as stopped by the user; its projects stay held until the worker has returned.
    void stop_turn();

    /// Starts a turn on the active workspace, else the active project. True once it has started.
    bool start_turn(std::string prompt);
    /// A turn that translates a language just added to a project, when the settings ask for one.
    void trigger_auto_translate_for_project(const ProjectKey& project, std::string_view locale);
    /// The same for the members of a workspace that got the language.
    void trigger_auto_translate_for_workspace(const WorkspaceKey& workspace, std::string_view locale,
                                              const std::vector<ProjectKey>& members);

    void refresh_models();
    /// The palette's "add translation": the fifth quick prompt, with the panel shown.
    void add_translation();
    /// A model is chosen and there is a project or workspace to work on.
    bool can_add_translation() const;
    /// Projects or the active document changed: the panel follows, and a turn whose project went missing stops.
    void projects_changed();
    /// A project of a turn is closing, or the database vanished: the turn stops.
    void stop_if_holding(const Path& config_path);

    /// Drops the results of the work under way and asks it to stop, as the window does before it goes: none
    /// reaches the window after this.
    void cancel_background_work();

private:
    /// The chat and its turns, which outlive a closed window until its last worker has returned.
    struct Core {
        explicit Core(ChatStreamer streamer) : turns(chat, std::move(streamer)) {}

        ChatState chat;
        TurnController turns;
        /// Where the turn's messages go: the window, or once it has closed, only the turns until the worker returns.
        std::function<void(TurnMessage)> deliver;
    };
    class ClosedWindowChat;

    void on_panel_event(const ChatPanelEvent& event);
    bool start_with_scope(std::string prompt, TurnScope scope);
    /// Whether a compile of this window runs for a project of the lock paths, holding the build lock a turn takes.
    bool compiling_any(const std::vector<Path>& lock_paths) const;
    void on_turn_message(TurnMessage message);
    void apply_effect(const ToolUiEffect& effect);
    /// Asks the user about a write of the assistant's that every project would see, and makes it once they agree.
    void ask_global_glossary(const tool_effect::GlobalGlossaryAsked& asked);
    void write_global_glossary(const tool_effect::GlobalGlossaryAsked& asked);
    /// Reads again, once each, the projects and shown file that the writes queued together changed.
    void flush_reloads();
    void after_turn(const TurnCleanup& cleanup);

    StudioState& state_;
    TurnHolds& holds_;
    std::shared_ptr<KeyStore> keys_;
    std::shared_ptr<const llm::Client> client_;
    std::shared_ptr<Core> core_;
    ModelPickerState models_;
    ProviderKeysState provider_keys_;
    TaskHandle models_task_;
    std::vector<TaskHandle> glossary_writes_;
    std::optional<AssistantWiring> wiring_;
    ChatPanelView* panel_ = nullptr;
    bool panel_shown_ = false;
    std::vector<Path> written_projects_;
    std::vector<Path> written_files_;
    QTimer reload_timer_;
    /// A turn asked for while the window's own compile of its project ran: it starts once that compile has written,
    /// looked at each `deferred_timer_` tick. A later one replaces it.
    std::optional<std::pair<std::string, TurnScope>> deferred_start_;
    QTimer deferred_timer_;
};

} // namespace tarvelin
