#pragma once

#include "gui/kit/code_editor.h"
#include "gui/kit/view.h"
#include "gui/studio/background.h"
#include "gui/studio/center_content.h"
#include "gui/studio/source_document.h"

#include <QStackedWidget>

#include <functional>

namespace tarvelin {

struct CenterPaneHandlers {
    std::function<void()> open_project;
    std::function<void()> new_project;
    std::function<void()> import_localizations;
    std::function<void(const Path&)> open_recent;
    /// Closes the active project, shown as missing.
    std::function<void()> close_missing;
    /// The user changed the source editor's text.
    std::function<void()> source_edited;
    /// The user asked for the editor's file, deleted or moved, to be made again.
    std::function<void()> recreate_source;
    /// Leaves the configuration for the project's overview.
    std::function<void()> close_config;
    /// Escape in an editor: the keyboard goes elsewhere.
    std::function<void()> leave_editor;
};

/// The large pane between tree and assistant: the start screen, an editor, an overview or a notice, over a status
/// line. It keeps nothing of its own but its widgets; `update` shows what the state says.
class CenterPane : public QWidget {
public:
    CenterPane(QWidget* parent, StudioState& state, SourceDocument& document, ProjectHolds& holds,
               CenterPaneHandlers handlers);

    /// Shows the current content and fills the editors from the document and the last build.
    void update();
    kit::CodeEditor* source_editor() const { return source_editor_; }
    /// Where the overview goes once it exists; until then the pane shows a summary of its own.
    void set_overview(QWidget* overview);
    void set_glossary_view(QWidget* view);
    /// The project configuration form and the workspace configuration editor; `set_mode` is the mode tabs' action.
    void set_config_editors(QWidget* form, QWidget* workspace_editor, std::function<void(ConfigEditorMode)> set_mode);

private:
    QWidget* page_for(CenterContent content) const;
    void sync_source_editor();
    void sync_active_output_editor();
    void name_editors(CenterContent content);
    kit::Element build_start_screen();
    kit::Element build_source_page();
    kit::Element build_config_form_page();
    kit::Element build_config_header();
    kit::Element build_missing_notice();
    kit::Element build_summary();
    kit::Element build_status_bar();
    kit::Element build_ai_banner();

    StudioState& state_;
    SourceDocument& document_;
    ProjectHolds& holds_;
    CenterPaneHandlers handlers_;
    QStackedWidget* stack_;
    kit::CodeEditor* source_editor_;
    kit::CodeEditor* output_editor_;
    /// The generated file that the output editor shows, and the report it came from: it is read once per report, in
    /// the background.
    struct ShownOutput {
        /// Weak, so that a later report never passes for it at the same address.
        std::weak_ptr<const BuildReport> report;
        OutputDocument document{};
    };
    std::optional<ShownOutput> shown_output_;
    TaskHandle output_read_;
    kit::View* start_screen_;
    kit::View* source_page_;
    kit::View* missing_notice_;
    kit::View* summary_;
    QWidget* overview_ = nullptr;
    QWidget* glossary_view_ = nullptr;
    QWidget* config_form_ = nullptr;
    std::function<void(ConfigEditorMode)> set_config_mode_;
    kit::View* config_form_page_ = nullptr;
    QWidget* workspace_config_editor_ = nullptr;
    /// The document's load that the source editor shows.
    std::optional<std::uint64_t> shown_load_;
    /// The file whose text the source editor shows: a new text of the same file keeps the editor's place.
    std::optional<Path> shown_path_;
    kit::View* status_bar_;
    kit::View* ai_banner_;
};

} // namespace tarvelin
