#pragma once

#include "gui/kit/overlay.h"
#include "gui/views/import_wizard/import_wizard_state.h"

namespace tarvelin {

namespace kit {
class TextInput;
class VirtualList;
} // namespace kit

/// The four-step wizard that turns a folder of localization files into a new project. It asks its owner for the
/// folders and to import the project, which reads and writes files, and leaves hiding itself to its owner.
class ImportWizardModal : public kit::Modal {
    Q_OBJECT

public:
    explicit ImportWizardModal(QWidget* owner);

    /// Starts afresh at the folder step, the name empty, and shows itself.
    void open();
    /// Scans the folder the user picked after `pick_source_folder_requested`.
    void load_source_folder(const Path& folder);
    /// Shows the scan of that folder, made elsewhere.
    void apply_scan(const Path& folder, Result<ScanResult> scan);
    /// The folder the user picked after `pick_destination_requested`.
    void set_destination(Path folder);
    /// Takes the import made elsewhere after `import_requested`.
    void apply_import(Result<ImportedProject> imported);
    /// Between `import_requested` and `apply_import`: the import button waits.
    bool importing() const { return importing_; }

    const ImportWizardState& state() const { return state_; }

signals:
    /// The close button, Escape or a press beside the panel.
    void close_requested();
    void pick_source_folder_requested();
    void pick_destination_requested();
    /// The import the user asked for, to be made away from the UI thread, as `ImportWizardState::run_import` makes it.
    void import_requested(const tarvelin::ImportRequest& request);
    /// The project is on disk; open it.
    void imported(const tarvelin::ImportedProject& project);

private:
    kit::Element content() override;
    void cancel() override { emit close_requested(); }

    kit::Element folder_step();
    kit::Element review_step();
    kit::Element source_language_picker();
    kit::Element duplicates_step();
    kit::Element strategy_picker();
    kit::Element output_step();
    kit::Element file_row(int index);
    /// What the scan left out, behind a button that shows it; nothing when it left out nothing.
    kit::Element skipped_section();
    kit::Element skipped_row(int index);
    kit::Element duplicate_card(int index);
    kit::Element candidate_row(std::size_t card, std::size_t position, const DuplicateKeyReport& report);
    /// Shows the step that the state is on, with the focus on its first field.
    void show_step();
    void import_project();

    ImportWizardState state_;
    kit::TextInput* name_input_;
    kit::VirtualList* file_list_;
    kit::VirtualList* duplicate_list_;
    kit::VirtualList* skipped_list_;
    bool importing_ = false;
};

} // namespace tarvelin
