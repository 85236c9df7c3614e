#pragma once

#include "core/model/language_id.h"
#include "core/status/status.h"
#include "gui/model/keys.h"
#include "gui/views/project_action/project_action_lists.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace tarvelin {

enum class ProjectActionKind : std::uint8_t {
    NewSourceFile,
    AddLanguage,
    AddTarget,
    EnforceProtected,
    SyncMissingKeys
};

/// The extraneous keys a sync's confirmation named, by project.
using ConfirmedRemovals = std::map<ProjectKey, std::set<LocaleKey>>;
/// The translations an enforcement's confirmation named, by project: values by their key, attributes as
/// "id.attribute".
using ConfirmedReverts = std::map<ProjectKey, std::set<LocaleKey>>;

/// What an option stands for. Keys, not positions: a project may close while the modal is open.
using ProjectActionTarget = std::variant<ProjectKey, WorkspaceKey>;

/// One row of the picker, a snapshot the window makes when it opens the modal.
struct ProjectOption {
    ProjectActionTarget target;
    std::string name{};
    /// Empty when unset, and for a workspace.
    std::string source_locale{};
    /// "mf2" or "ftl"; empty for a workspace.
    std::string source_extension{};
    std::set<TargetFormat> existing_formats{};
    /// Lower-cased in ASCII. For a workspace, the tags that every counted member has.
    std::set<std::string> existing_locales{};
    /// Up to five distinct extraneous keys.
    std::vector<std::string> sample_extra_keys{};
    /// Every extraneous key that the confirmation of a sync stands for, by project: all that it may remove.
    ConfirmedRemovals extra_keys{};
    /// Every translation that the confirmation of an enforcement stands for, by project: all that it may revert.
    ConfirmedReverts protected_items{};
    /// The files, or the protected terms, changed since the user last confirmed this batch, which shows what it would
    /// do now.
    bool changed_on_disk = false;
    /// Adding a language or a target rewrites a `tarvelin.toml` of it, or of a member, that holds comments or keys
    /// the rewrite drops.
    bool config_loses = false;
    /// For a workspace: the members that its counts cover, which are all its batches may touch.
    std::vector<ProjectKey> members{};
    /// For a workspace: its place among the window's workspaces, which only names its row for screen readers.
    std::size_t workspace_index = 0;
    EnforceableProtectedStats protected_stats{};
    SyncKeysStats sync_stats{};
    bool configured = false;
    bool ai_busy = false;
    /// A project row listed under its workspace's row.
    bool in_workspace = false;
};

/// What the modal asks the window to do. Targets are keys, to be resolved when the event is handled.
namespace project_action {
struct Close {
    bool operator==(const Close&) const = default;
};
struct OpenProject {
    bool operator==(const OpenProject&) const = default;
};
struct NewProject {
    bool operator==(const NewProject&) const = default;
};
struct CreateSourceFile {
    ProjectKey project;
    std::string locale;
    /// As typed: the window checks it.
    std::string file_name;
    bool operator==(const CreateSourceFile&) const = default;
};
struct AddLanguage {
    ProjectActionTarget target;
    std::vector<ProjectKey> members;
    /// A row of the table of supported languages.
    LanguageId locale;
    bool operator==(const AddLanguage&) const = default;
};
struct AddTarget {
    ProjectKey project;
    TargetFormat format;
    bool operator==(const AddTarget&) const = default;
};
struct EnforceProtected {
    ProjectActionTarget target;
    std::vector<ProjectKey> members;
    /// The translations the user agreed to revert, by project.
    ConfirmedReverts confirmed{};
    bool operator==(const EnforceProtected&) const = default;
};
struct SyncMissingKeys {
    ProjectActionTarget target;
    std::vector<ProjectKey> members;
    /// The keys the user agreed to lose, by project.
    ConfirmedRemovals confirmed{};
    bool operator==(const SyncMissingKeys&) const = default;
};
} // namespace project_action

using ProjectActionModalEvent =
    std::variant<project_action::Close, project_action::OpenProject, project_action::NewProject,
                 project_action::CreateSourceFile, project_action::AddLanguage, project_action::AddTarget,
                 project_action::EnforceProtected, project_action::SyncMissingKeys>;

/// The keys the modal steers by.
enum class ActionKey { Escape, Enter, Up, Down };

struct KeyOutcome {
    /// Whether the key stops here.
    bool consumed = false;
    std::optional<ProjectActionModalEvent> event{};
    /// The step changed, so inputs and focus follow.
    bool entered_step = false;
};

/// A tag of a picker row.
struct RowTag {
    enum class Tone : std::uint8_t { Secondary, Warning, Danger };
    std::string text;
    Tone tone = Tone::Secondary;
    bool operator==(const RowTag&) const = default;
};

bool is_eligible(ProjectActionKind kind, const ProjectOption& option);
std::vector<RowTag> row_tags(ProjectActionKind kind, const ProjectOption& option);

/// The sync confirmation's texts: the question, the delete warning's title and its sample (empty when none).
std::string sync_confirm_text(const ProjectOption& option);
std::string sync_sample_text(const ProjectOption& option);
std::string enforce_confirm_text(const ProjectOption& option);
/// Up to five of the keys an enforcement reverts, and how many more; empty when none.
std::string enforce_sample_text(const ProjectOption& option);

/// The project action modal without its widgets: the picker, the action step of each kind, the keys and the events.
class ProjectActionState {
public:
    ProjectActionState();

    /// Shows the picker, highlighting the active workspace's or project's row when eligible.
    void open(ProjectActionKind kind, std::vector<ProjectOption> options,
              const std::optional<ProjectKey>& active_project, const std::optional<WorkspaceKey>& active_workspace);
    /// Goes straight to the action step of one option, without Back and without testing eligibility.
    void open_for_project(ProjectActionKind kind, ProjectOption option);
    /// Whether the action step of that row is now shown, with empty inputs and full lists.
    bool enter_action_step_unchecked(std::size_t row);
    /// Enters the action step of an eligible row; a stale or ineligible row does nothing.
    bool choose_row(std::size_t row);
    /// Back to the picker, with its highlight as it was.
    void back();

    /// The pointer over a picker row; whether the highlight moved.
    bool hover_project(std::size_t row);
    bool hover_language(std::size_t row);
    bool hover_target(std::size_t row);

    void set_language_filter(std::string_view query);
    void set_target_filter(std::string_view query);

    std::optional<ProjectActionModalEvent> select_language_at(std::size_t row) const;
    std::optional<ProjectActionModalEvent> select_target_at(std::size_t row) const;
    std::optional<ProjectActionModalEvent> submit_new_file(std::string file_name) const;
    /// Confirm of the enforce or sync step.
    std::optional<ProjectActionModalEvent> confirm() const;
    KeyOutcome handle_key(ActionKey key);

    void set_file_error(std::optional<std::string> error) { file_error_ = std::move(error); }

    ProjectActionKind kind() const { return kind_; }
    const std::vector<ProjectOption>& options() const { return options_; }
    bool allow_back() const { return allow_back_; }
    bool in_action_step() const { return selected_.has_value(); }
    /// Null in the picker, and when the selected row is gone.
    const ProjectOption* selected_option() const;
    bool eligible(std::size_t row) const { return row < options_.size() && is_eligible(kind_, options_[row]); }
    std::size_t highlighted_project() const { return highlighted_project_; }
    const std::optional<std::string>& file_error() const { return file_error_; }

    const std::vector<const SupportedLocale*>& locales() const { return locales_; }
    std::size_t highlighted_language() const { return highlighted_language_; }
    bool language_present(std::size_t row) const;
    const std::vector<std::pair<TargetFormat, std::string>>& targets() const { return targets_; }
    std::size_t highlighted_target() const { return highlighted_target_; }
    bool target_used(std::size_t row) const;

    /// The header's title for the current step.
    std::string title() const;
    /// The new file's extension, "mf2" without a selected option.
    std::string file_extension() const;

private:
    ProjectActionKind kind_ = ProjectActionKind::NewSourceFile;
    bool allow_back_ = true;
    std::vector<ProjectOption> options_;
    std::optional<std::size_t> selected_;
    std::size_t highlighted_project_ = 0;
    std::optional<std::string> file_error_;
    std::vector<const SupportedLocale*> locales_;
    std::size_t highlighted_language_ = 0;
    std::vector<std::pair<TargetFormat, std::string>> targets_;
    std::size_t highlighted_target_ = 0;
};

} // namespace tarvelin
