#pragma once

#include "gui/kit/view.h"
#include "gui/views/glossary/glossary_view_state.h"

namespace tarvelin {

namespace kit {
class TextInput;
class VirtualList;
} // namespace kit

/// One glossary in the centre pane: its scope, the add row, a filter, and its terms, each editable in place. It
/// works on the store itself and tells the window only that something changed.
class GlossaryView : public kit::View {
    Q_OBJECT

public:
    explicit GlossaryView(QWidget* parent = nullptr, StoreOpener open_store = default_store_opener());

    /// Shows a glossary for a project and, if it belongs to one, its workspace. The filter stays.
    void load_glossary(std::optional<Path> project_root, std::optional<Path> workspace_root,
                       GlossaryScopeLocales scope_locales, std::string_view glossary_id);
    /// Shows and highlights a term found by the toolbar search.
    void scroll_to_term(const std::optional<std::string>& term_id, std::string_view term);
    /// Forgets the glossary if it is the one shown, after it was deleted.
    void clear_if_matching(std::string_view glossary_id);

    const GlossaryViewState& state() const { return state_; }

signals:
    /// Emitted last in every handler, so the receiver may reload or hide the view.
    void requested(GlossaryViewEvent event);

protected:
    bool key_pressed(kit::Key key) override;

private:
    kit::Element build() override;
    kit::Element header();
    kit::Element scope_switcher();
    kit::Element add_row();
    kit::Element build_row(int row);
    kit::Element term_row(std::size_t row);
    kit::Element term_editor(std::size_t row);
    kit::Element locale_inputs();
    kit::Element error_line();

    /// Brings the list, the inputs and the editor in line with the state after an operation.
    void apply(GlossaryOutcome outcome);
    void sync_editor_inputs();
    void start_editing(std::size_t row);
    void save_edit();
    void cancel_edit();
    void add_term();
    kit::TextInput* editor_input(std::string id, std::string label, std::string placeholder, std::string value,
                                 std::function<void(std::string)> store);

    GlossaryViewState state_;
    kit::TextInput* filter_input_;
    kit::TextInput* new_term_input_;
    kit::TextInput* new_definition_input_;
    kit::TextInput* new_replacement_input_;
    kit::VirtualList* list_;

    std::uint64_t editor_generation_ = 0;
    std::vector<kit::TextInput*> editor_inputs_;
    kit::TextInput* edit_term_input_ = nullptr;
    kit::TextInput* edit_definition_input_ = nullptr;
    kit::TextInput* edit_notes_input_ = nullptr;
    kit::TextInput* edit_replacement_input_ = nullptr;
    std::vector<kit::TextInput*> edit_locale_inputs_;
    /// The row last drawn as the editor, so that it is measured again when it turns back.
    std::optional<std::size_t> editor_row_;
};

} // namespace tarvelin
