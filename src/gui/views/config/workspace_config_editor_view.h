#pragma once

#include "gui/kit/view.h"
#include "gui/views/config/workspace_editor_state.h"

namespace tarvelin {

namespace kit {
class CodeEditor;
class TextInput;
} // namespace kit

/// The workspace's `tarvelin.toml` as a form of its name and members, or as TOML text. It never writes the file:
/// edits leave as signals, and the owner reports failures back.
class WorkspaceConfigEditorView : public kit::View {
    Q_OBJECT

public:
    explicit WorkspaceConfigEditorView(QWidget* parent = nullptr);

    void load_workspace(std::size_t workspace_index, const Path& config_path, ConfigEditorMode mode);
    /// The text that the owner wrote after a `changed`.
    void sync_toml_text(std::string_view text);
    void set_mode(ConfigEditorMode mode);
    /// A serialisation, write or reload failure.
    void set_member_error(std::string error);
    /// The workspace reloaded.
    void clear_errors();

    /// Adds a member as if its path had been typed; the Browse… button ends here.
    void add_member_path(std::string_view path);

    const WorkspaceEditorState& state() const { return state_; }

signals:
    void changed(Path path, WorkspaceConfig config, std::size_t workspace_index);
    void toml_edited(Path path, std::string text, std::size_t workspace_index);
    void close_requested();

private:
    kit::Element build() override;
    kit::Element header();
    kit::Element form();
    kit::Element member_row(std::size_t index, const Path& member, bool removable);
    kit::Element error_banner(const WorkspaceBanner& banner);

    void show_inputs(const WorkspaceInputs& inputs);
    void browse();
    void announce(bool accepted);

    WorkspaceEditorState state_;
    kit::TextInput* name_input_;
    kit::TextInput* add_member_input_;
    kit::CodeEditor* toml_editor_;
};

} // namespace tarvelin
