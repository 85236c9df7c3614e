/*
 * Holds the workspace file's content, the edits made to it and the errors to show, without
 * touching any widget. `read_content` leaves either a parsed configuration or the reason there is
 * none in `content_`, and the edit methods change only a parsed one. Nothing here writes the file:
 * an edit returns true when the owner is to be told. Entering the form and clearing errors read
 * the file again, so what was parsed earlier is replaced by what is on disk.
 */
#include "gui/views/config/workspace_editor_state.h"

#include "base/files.h"
#include "base/text.h"
#include "gui/i18n/i18n.h"

#include <cerrno>

namespace tarvelin {
namespace {

/// A member's folder: relative ones below the root, and a configuration file stands for its folder.
Path member_folder(const Path& root, const Path& member) {
    // With root `/w`, the member `libs/a` becomes `/w/libs/a`, and a path to the configuration
    // file inside that folder gives the same result. Both spellings can therefore be compared as
    // one member.
    Path folder = tidy_path(member.is_absolute() ? member : root / member);
    if (folder.filename() == kConfigFileName && folder.has_parent_path())
        folder = folder.parent_path();
    return folder;
}

bool missing(const TarvelinError& error) {
    return error.os_error() == std::errc::no_such_file_or_directory;
}

} // namespace

WorkspaceInputs WorkspaceEditorState::load(std::size_t workspace_index, Path config_path, ConfigEditorMode mode) {
    workspace_index_ = workspace_index;
    // The root is taken before the path is moved from. A bare file name has no parent, which
    // leaves no root, and `add_member` then refuses every path.
    workspace_root_ = config_path.has_parent_path() ? std::optional(config_path.parent_path()) : std::nullopt;
    config_path_ = std::move(config_path);
    mode_ = mode;
    member_error_.reset();
    std::optional<std::string> text = read_content();
    // An unreadable file empties the text editor, so text from the previously loaded workspace
    // does not linger under this path.
    return inputs(text ? std::move(*text) : "");
}

std::optional<WorkspaceInputs> WorkspaceEditorState::set_mode(ConfigEditorMode mode) {
    if (mode == mode_)
        return std::nullopt;
    // The mode switches before any reading, so a failed read still changes it and only leaves the
    // inputs as they were.
    mode_ = mode;
    if (!config_path_)
        return std::nullopt;
    if (mode == ConfigEditorMode::Toml) {
        // The text mode shows the file as it is and leaves the form's content alone.
        Result<std::string> text = read_config_text(*config_path_);
        if (!text)
            return std::nullopt;
        // The editor is about to show the file's real text, so editing is allowed even if an
        // earlier read had failed.
        if (auto* unparsed = std::get_if<Unparsed>(&content_))
            unparsed->writable = true;
        return WorkspaceInputs{config().workspace.name.value_or(""), std::move(*text)};
    }
    member_error_.reset();
    std::optional<std::string> text = read_content();
    if (!text)
        return std::nullopt;
    return inputs(std::move(*text));
}

std::optional<std::string> WorkspaceEditorState::read_content() {
    Result<std::string> text = read_config_text(*config_path_);
    if (!text) {
        // A missing file has nothing to lose and may be created from typed text. Any other read
        // failure, such as denied access, blocks text edits, since they would replace content
        // nobody has seen.
        content_ = Unparsed{text.error().full_text(), missing(text.error())};
        return std::nullopt;
    }
    if (Result<WorkspaceConfig> parsed = WorkspaceConfig::from_toml_str(*text, *config_path_)) {
        content_ = std::move(*parsed);
    } else {
        content_ = Unparsed{parsed.error().full_text(), true};
    }
    return std::move(*text);
}

const WorkspaceConfig& WorkspaceEditorState::config() const {
    // The function returns a reference, so the empty case needs an object that outlives the call.
    static const WorkspaceConfig kNone{};
    const auto* parsed = std::get_if<WorkspaceConfig>(&content_);
    return parsed ? *parsed : kNone;
}

std::optional<std::string> WorkspaceEditorState::parse_error() const {
    const auto* unparsed = std::get_if<Unparsed>(&content_);
    return unparsed ? std::optional(unparsed->error) : std::nullopt;
}

WorkspaceInputs WorkspaceEditorState::inputs(std::optional<std::string> toml) const {
    return {config().workspace.name.value_or(""), std::move(toml)};
}

// `content_` starts out as an empty configuration, not as `Unparsed`, so before the first load it
// is the path and index tests that refuse edits.
bool WorkspaceEditorState::editable() const {
    return std::holds_alternative<WorkspaceConfig>(content_) && config_path_ && workspace_index_;
}

bool WorkspaceEditorState::accepts_toml_edits() const {
    const auto* unparsed = std::get_if<Unparsed>(&content_);
    return (!unparsed || unparsed->writable) && config_path_ && workspace_index_;
}

bool WorkspaceEditorState::set_name(std::string_view text) {
    const std::string_view trimmed = trim(text);
    // Blank text means no name at all: `"  "` clears the name, and `" core "` is stored as
    // `"core"`. If the trimmed result equals the current name, there is nothing to announce.
    const std::optional<std::string> name = trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed);
    if (!editable() || name == config().workspace.name)
        return false;
    std::get<WorkspaceConfig>(content_).workspace.name = name;
    member_error_.reset();
    return true;
}

bool WorkspaceEditorState::remove_member(std::size_t index) {
    if (!editable())
        return false;
    auto& members = std::get<WorkspaceConfig>(content_).workspace.members;
    // The last member cannot be removed, whatever its index. This repeats the rule behind the
    // disabled button for any other caller.
    if (index >= members.size() || members.size() < 2)
        return false;
    members.erase(members.begin() + static_cast<std::ptrdiff_t>(index));
    member_error_.reset();
    return true;
}

bool WorkspaceEditorState::add_member(std::string_view text) {
    if (!editable() || !workspace_root_)
        return false;
    const std::string_view trimmed = trim(text);
    if (trimmed.empty()) {
        member_error_ = t("ws-config-err-empty-path");
        return false;
    }
    const Path candidate = member_folder(*workspace_root_, Path(trimmed));
    // The folder must load as a manifest before it is compared with the members, so a path that
    // fails to load reports that error even if it is already listed.
    Result<TarvelinManifest> manifest = TarvelinManifest::load(candidate);
    if (!manifest) {
        member_error_ = manifest.error().full_text();
        return false;
    }
    if (std::holds_alternative<ResolvedWorkspace>(*manifest)) {
        member_error_ = display_path(candidate) + " is a workspace; nested workspaces are not supported";
        return false;
    }
    const Path root = canonical_or_given(*workspace_root_);
    const Path canonical = canonical_or_given(candidate);
    std::vector<Path>& members = std::get<WorkspaceConfig>(content_).workspace.members;
    for (const Path& member : members) {
        // Listed members are resolved in the same way as the new path, so `libs/a` and `/w/libs/a`
        // count as duplicates under root `/w`.
        if (same_path(canonical_or_given(member_folder(*workspace_root_, member)), canonical)) {
            member_error_ = t("ws-config-err-duplicate");
            return false;
        }
    }
    const std::optional<Path> below = path_below(canonical, root);
    // A folder below the root is stored relative to it, such as `libs/a`; one elsewhere, such as
    // `/x/b`, keeps its full canonical path. An empty relative path is never stored.
    members.push_back(below && !below->empty() ? *below : canonical);
    member_error_.reset();
    return true;
}

void WorkspaceEditorState::set_member_error(std::string error) {
    member_error_ = std::move(error);
}

void WorkspaceEditorState::clear_errors() {
    member_error_.reset();
    // The returned text is not needed here. If reading fails, `content_` records why, so a parse
    // error can appear even though the member error was just cleared.
    if (config_path_)
        read_content();
}

std::string WorkspaceEditorState::file_label() const {
    if (!config_path_)
        return std::string(kConfigFileName);
    const Path name = tidy_path(*config_path_).filename();
    return name.empty() ? std::string(kConfigFileName) : display_path(name);
}

// Only one message is shown, and the mode decides which wins. In the form a parse error comes
// first, because there is no content to edit, and it offers the text mode; in the text mode a
// reported member error comes first and no switch is offered.
std::optional<WorkspaceBanner> WorkspaceEditorState::banner() const {
    const std::optional<std::string> parse_error = this->parse_error();
    if (mode_ == ConfigEditorMode::Gui) {
        if (parse_error)
            return WorkspaceBanner{t("ws-config-err-parse-banner") + "\n" + *parse_error, true};
        if (member_error_)
            return WorkspaceBanner{*member_error_};
        return std::nullopt;
    }
    if (member_error_)
        return WorkspaceBanner{*member_error_};
    if (parse_error)
        return WorkspaceBanner{*parse_error};
    return std::nullopt;
}

} // namespace tarvelin
