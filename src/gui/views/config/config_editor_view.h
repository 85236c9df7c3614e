#pragma once

#include "gui/kit/view.h"
#include "gui/views/config/config_editor_state.h"

namespace tarvelin {

namespace kit {
class SearchSelect;
class TextInput;
} // namespace kit

/// The form over a project's `tarvelin.toml`. It never writes the file: each accepted edit is announced with the
/// whole draft, and the owner saves it.
class ConfigEditorView : public kit::View {
    Q_OBJECT

public:
    explicit ConfigEditorView(QWidget* parent = nullptr);

    void load_from_path(const Path& path);
    /// While set, the form shows everything and changes nothing.
    void set_read_only(bool read_only);

    const ConfigEditorState& state() const { return state_; }
    /// The form's own edit reached the file as `text`.
    void wrote(std::string_view text) { state_.wrote(text); }

signals:
    void changed(Path path, TarvelinConfigDraft draft);
    /// The parse-error page asks for the TOML source.
    void switch_to_toml();

protected:
    /// Stores an output path still being typed.
    void hideEvent(QHideEvent* event) override;

private:
    struct TargetRow {
        kit::TextInput* id;
        kit::TextInput* output;
        kit::SearchSelect* format;
    };

    kit::Element build() override;
    kit::Element parse_error_page();
    kit::Element project_section(const TarvelinConfigDraft& draft);
    kit::Element format_card(SourceFormat format, const TarvelinConfigDraft& draft);
    kit::Element locale_chip(std::size_t position, const std::string& locale, const TarvelinConfigDraft& draft);
    kit::Element targets_section(const TarvelinConfigDraft& draft);
    kit::Element target_card(std::size_t position, const TargetConfig& target, const TargetRow& row);

    /// Fills every widget from the draft, which raises no edit.
    void fill_widgets();
    void fill_add_locale_options();
    void rebuild_target_rows();
    void store_output(std::size_t position);
    /// Announces the draft if the edit was accepted. Last in every handler.
    void announce(bool accepted);

    ConfigEditorState state_;
    kit::TextInput* name_input_;
    kit::TextInput* source_dir_input_;
    kit::TextInput* include_input_;
    kit::SearchSelect* source_locale_select_;
    kit::SearchSelect* add_locale_select_;
    std::vector<TargetRow> target_rows_;
};

} // namespace tarvelin
