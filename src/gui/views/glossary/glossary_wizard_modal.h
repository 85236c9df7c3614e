#pragma once

#include "gui/kit/overlay.h"
#include "gui/views/glossary/glossary_wizard_state.h"

namespace tarvelin {

namespace kit {
class TextInput;
} // namespace kit

/// The modal that makes a glossary of a chosen kind and scope for one project, directly in the store. It reports
/// and leaves hiding itself to its owner.
class GlossaryWizardModal : public kit::Modal {
    Q_OBJECT

public:
    explicit GlossaryWizardModal(QWidget* owner, StoreOpener open_store = default_store_opener());

    /// Opens afresh for a project: protected kind, the given scope, empty inputs, no error.
    void open_for_project(std::optional<Path> project_root, std::optional<Path> workspace_root, GlossaryScope scope,
                          std::string source_locale);

    const GlossaryWizardState& state() const { return state_; }

signals:
    void requested(GlossaryWizardEvent event);

private:
    kit::Element content() override;
    void cancel() override;

    kit::Element scope_selector();
    kit::Element kind_card(GlossaryKind kind, kit::Icon icon);
    void create();

    GlossaryWizardState state_;
    kit::TextInput* name_input_;
    kit::TextInput* description_input_;
};

} // namespace tarvelin
