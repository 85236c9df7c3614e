#pragma once

#include "gui/studio/background.h"
#include "gui/studio/navigator.h"
#include "gui/studio/studio_services.h"
#include "gui/studio/studio_state.h"
#include "gui/views/glossary/glossary_view.h"
#include "gui/views/glossary/glossary_wizard_modal.h"

#include <QObject>

#include <vector>

namespace tarvelin {

struct GlossaryControllerHooks {
    /// Lists the glossaries in the sidebar again.
    std::function<void()> refresh_tree;
    /// Protected terms may have changed: the open projects' statuses are computed again.
    std::function<void()> refresh_statuses;
};

/// The window's glossaries: it opens them in the glossary view, runs the new-glossary wizard, and imports, exports
/// and deletes them. Projects are named by key, so that an answer that comes late still finds its project.
class GlossaryController : public QObject {
public:
    GlossaryController(QWidget* window, StudioState& state, Navigator& navigator, StudioServices& services,
                       GlossaryControllerHooks hooks, StoreOpener open_store = default_store_opener());

    GlossaryView* view() const { return view_; }
    GlossaryWizardModal* wizard() const { return wizard_; }

    /// Makes the glossary the project's document and shows it, focusing the project first as a tree click does.
    void open_glossary_document(const ProjectKey& key, std::string_view glossary_id);
    /// Opens it for the workspace's first open project, or for the workspace alone if none is open.
    void open_workspace_glossary_document(const WorkspaceKey& key, std::string_view glossary_id);
    /// Shows the project's glossary again, changing nothing else.
    void load_glossary_into_view(const ProjectKey& key, std::string_view glossary_id);
    void confirm_delete_glossary(const std::string& glossary_id);
    void delete_glossary_by_id(const std::string& glossary_id);
    void open_wizard(const ProjectKey& key, GlossaryScope scope);
    /// Imports a file the user picks into the active project.
    void prompt_import_glossary();
    void prompt_export_glossary(const std::string& glossary_id);

    /// Drops the results of the work under way and asks it to stop, as the window does before it goes: none
    /// reaches the window after this.
    void cancel_background_work();

private:
    void on_view_event(GlossaryViewEvent event);
    void on_wizard_event(const GlossaryWizardEvent& event);
    /// Loads the glossary that the active project shows, when the view holds another.
    void follow_active_document();
    void changed();
    /// Holds a running import or export until the window goes, which drops its result.
    void keep(TaskHandle task);

    QWidget* window_;
    StudioState& state_;
    Navigator& navigator_;
    StudioServices& services_;
    GlossaryControllerHooks hooks_;
    StoreOpener open_store_;
    GlossaryView* view_;
    GlossaryWizardModal* wizard_;
    /// What the view was last loaded with.
    std::optional<std::pair<Path, std::string>> shown_;
    std::vector<TaskHandle> tasks_;
};

} // namespace tarvelin
