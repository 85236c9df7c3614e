#pragma once

#include "core/config/workspace.h"
#include "gui/model/settings.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tarvelin {

/// What the inputs are to show after the file was read again.
struct WorkspaceInputs {
    std::string name;
    /// The TOML editor's text; none leaves it as it is.
    std::optional<std::string> toml;
};

/// The one banner of the workspace editor.
struct WorkspaceBanner {
    std::string message;
    bool offers_toml = false;
};

/// The workspace configuration editor without its widgets: the workspace file, the edits of its name and members,
/// and the errors to show. Edits return whether the owner is to announce `config`.
class WorkspaceEditorState {
public:
    /// Reads the file afresh; the inputs are to show what it holds.
    WorkspaceInputs load(std::size_t workspace_index, Path config_path, ConfigEditorMode mode);
    /// None when the mode stays or the file could not be read; else what the inputs are to show.
    std::optional<WorkspaceInputs> set_mode(ConfigEditorMode mode);

    bool set_name(std::string_view text);
    bool remove_member(std::size_t index);
    /// A refused path leaves its reason in `member_error`.
    bool add_member(std::string_view text);
    /// Whether a TOML edit may reach the file: not while an existing file could not be read.
    bool accepts_toml_edits() const;
    /// Whether form edits may be announced: only while the form shows this file's parsed content.
    bool editable() const;

    // What the window reports back.
    void set_member_error(std::string error);
    /// A reload succeeded: the form takes the file as it now is.
    void clear_errors();

    std::optional<std::size_t> workspace_index() const { return workspace_index_; }
    const std::optional<Path>& config_path() const { return config_path_; }
    /// The file's parsed content; empty while it has none.
    const WorkspaceConfig& config() const;
    ConfigEditorMode mode() const { return mode_; }
    /// Why the file has no parsed content.
    std::optional<std::string> parse_error() const;
    const std::optional<std::string>& member_error() const { return member_error_; }

    std::string file_label() const;
    std::optional<WorkspaceBanner> banner() const;
    bool close_disabled() const { return parse_error() || member_error_; }
    bool can_remove_members() const { return config().workspace.members.size() >= 2; }

private:
    /// A file that could not be read or parsed.
    struct Unparsed {
        std::string error;
        /// Its text was read, or it is missing and may be written anew.
        bool writable = false;
    };

    /// Reads and parses the file into `content`; its text, if it could be read.
    std::optional<std::string> read_content();
    WorkspaceInputs inputs(std::optional<std::string> toml) const;

    std::optional<std::size_t> workspace_index_;
    std::optional<Path> config_path_;
    std::optional<Path> workspace_root_;
    /// What the form shows is this file's parsed content, or nothing: then only why.
    std::variant<WorkspaceConfig, Unparsed> content_{};
    std::optional<std::string> member_error_;
    ConfigEditorMode mode_ = ConfigEditorMode::Gui;
};

} // namespace tarvelin
