#pragma once

#include "gui/studio/background.h"
#include "gui/studio/navigator.h"
#include "gui/views/import_wizard/import_wizard_state.h"
#include "gui/views/overview/overview_state.h"

#include <QObject>

namespace tarvelin {

class FilePicker;
class ImportWizardModal;
class MessagePreviewModal;
class ProjectSummaryView;
struct ProjectSummaryEvent;

/// Connects the views of other folders to the window: fills the overview from the state and carries out what it
/// asks for.
class ViewBindings : public QObject {
    Q_OBJECT

public:
    /// `open_imported` opens the project an import made, and says whether it is open, here or in the window that owns
    /// it.
    ViewBindings(QWidget* parent, StudioState& state, Navigator& navigator, FilePicker& picker,
                 std::function<bool(const Path&)> open_imported);

    ProjectSummaryView* overview() const { return overview_; }
    ImportWizardModal* import_wizard() const { return import_wizard_; }
    MessagePreviewModal* message_preview() const { return message_preview_; }
    /// Shows the import wizard from its first step.
    void open_import_wizard();

    /// Drops the results of the work under way and asks it to stop, as the window does before it goes: none
    /// reaches the window after this.
    void cancel_background_work();

signals:
    /// The message preview is about to show: the other modals give way.
    void preview_opening();
    void imported(tarvelin::ImportedProject project);
    /// The overview asks to delete a message, which the user confirms first.
    void delete_message_requested(const tarvelin::ProjectKey& project, const std::string& message_key);
    /// The overview asks to protect a message's text; `preview` is what the overview shows of it.
    void do_not_translate_requested(const tarvelin::ProjectKey& project, const std::string& message_key,
                                    const std::string& preview);

public:
    /// Pushes the active project or workspace into the overview, but only while it shows and only what changed.
    /// `reset` also clears its filters.
    void sync_shown_overview(bool reset = false);

private:
    void on_overview_event(const ProjectSummaryEvent& event);
    void connect_import_wizard();
    void scan_source_folder(const Path& folder);
    /// Shows one message of the project in every language, read from its files in the background.
    void open_message_preview(const ProjectKey& project, const std::string& message_key);
    /// Works out the overview's filter facts for a large status on the pool, then shows what is active by then.
    void index_status_aside(const SharedStatus& status);

    /// What the overview was last given, to leave an unchanged one alone.
    struct Pushed {
        /// The project or workspace shown: another one is another activation, and starts with no filter.
        std::string shown;
        std::string what;
        const void* status = nullptr;
        CompileStatus compile_status{};
        std::optional<std::string> failure{};
        bool operator==(const Pushed&) const = default;
    };

    StudioState& state_;
    Navigator& navigator_;
    FilePicker& picker_;
    std::function<bool(const Path&)> open_imported_;
    ProjectSummaryView* overview_;
    ImportWizardModal* import_wizard_;
    MessagePreviewModal* message_preview_;
    TaskHandle preview_task_;
    TaskHandle scan_task_;
    TaskHandle import_task_;
    std::optional<Pushed> pushed_;
    /// The filter facts of the last status indexed on the pool, while that status lives.
    std::weak_ptr<const ProjectStatusSummary> indexed_status_;
    SharedIndex indexed_;
    /// The status being indexed, and whether the push it holds back clears the filters.
    const void* indexing_ = nullptr;
    bool reset_pending_ = false;
    TaskHandle index_task_;
};

} // namespace tarvelin
