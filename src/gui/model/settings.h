#pragma once

#include "base/paths.h"
#include "base/result.h"
#include "core/compile/boundary.h"
#include "gui/model/appearance.h"
#include "gui/model/setting_records.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvelin {

inline constexpr std::size_t kMaxRecentProjects = 10;

/// Whether `tarvelin.toml` is edited as a form or as text.
enum class ConfigEditorMode { Gui, Toml };

/// How each `ConfigEditorMode` is written in the settings file, in the order of the enumeration.
inline constexpr std::array<std::string_view, 2> kConfigEditorModeNames{"gui", "toml"};

/// A window's rectangle; for a maximized window, the one it is restored to.
struct SavedWindowBounds {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    bool maximized = false;

    bool is_finite() const;
    bool operator==(const SavedWindowBounds&) const = default;
};

struct SavedLayoutState {
    bool show_diagnostics = true;
    bool show_ai_chat = true;
    std::optional<float> left_sidebar_width{};
    std::optional<float> ai_panel_width{};
    std::optional<float> diagnostics_height{};
    std::optional<SavedWindowBounds> window_bounds{};
    bool operator==(const SavedLayoutState&) const = default;
};

struct SavedSummaryDocument {
    bool operator==(const SavedSummaryDocument&) const = default;
};

struct SavedSourceDocument {
    Path path;
    bool operator==(const SavedSourceDocument&) const = default;
};

struct SavedOutputDocument {
    std::string target_id;
    /// Relative to the target's output.
    Path relative_path;
    bool operator==(const SavedOutputDocument&) const = default;
};

/// What a project showed in the centre pane.
using SavedActiveDocument = std::variant<SavedSummaryDocument, SavedSourceDocument, SavedOutputDocument>;

struct SavedProjectSession {
    Path root_dir;
    std::optional<SavedActiveDocument> active_doc{};
    /// The chat prompt typed for this project but not sent.
    std::string ai_draft_prompt{};
    bool operator==(const SavedProjectSession&) const = default;
};

/// What was open.
struct SavedWorkspaceSession {
    std::vector<Path> open_workspaces{};
    std::vector<SavedProjectSession> open_projects{};
    std::optional<Path> active_project{};
    /// The chat prompt typed but not sent while no project was active.
    std::string no_project_ai_draft{};
    bool operator==(const SavedWorkspaceSession&) const = default;
};

/// What the user answered for the folders outside a project that its configuration reaches: each folder as the
/// configuration names it, with its access, and for those allowed the folder the user was shown.
struct OutsideFolderAnswers {
    /// The project's folder, resolved.
    Path project;
    std::vector<OutsideFolder> allowed{};
    std::vector<OutsideFolder> refused{};
    bool operator==(const OutsideFolderAnswers&) const = default;
};

/// The state of the interface kept between runs. Each window holds its own copy and writes it whole.
struct GuiSettings {
    /// Where the settings live; none when the environment names no home folder.
    static std::optional<Path> config_path();
    /// The user's settings, from the older key=value file if there is no other. Never fails.
    static GuiSettings load();
    /// Reads one file of either form. A file that is unreadable or malformed gives the defaults.
    static GuiSettings load_from(const Path& path);

    /// Writes to `config_path()`, if there is one.
    Result<> save() const;
    Result<> save_to(const Path& path) const;

    /// Puts a project or workspace at the front of `recent_projects`.
    void record_recent_project(const Path& path);
    void remove_recent_project(const Path& path);

    /// The outside folders that the user allowed for the project at `root`.
    std::vector<OutsideFolder> allowed_outside(const Path& root) const;
    /// Whether the user answered for this outside folder of the project at `root` and its access: refused it, or
    /// allowed the folder that its name now leads to.
    bool answered_outside(const Path& root, const OutsideFolder& folder) const;
    /// Records the user's answer for an outside folder of the project at `root`, replacing an earlier one. Allowing
    /// opens the folder, and makes it for outputs if it is missing, to keep the folder the user allowed; it fails,
    /// and records nothing, when the folder cannot be opened so or is no longer the one asked about.
    Result<> answer_outside(const Path& root, const OutsideFolder& folder, bool allow);

    bool operator==(const GuiSettings&) const = default;

#define TARVELIN_SETTING_MEMBER(type, member, fallback, ...) type member = fallback;
    TARVELIN_SETTINGS(TARVELIN_SETTING_MEMBER)
#undef TARVELIN_SETTING_MEMBER
};

/// What the Settings dialog shows: the members of the rows the user chooses there.
struct SettingsChoices {
#define TARVELIN_SETTING_CHOICE(type, member, fallback, range, kept, dialog, ...)                                      \
    TARVELIN_SETTING_##dialog(type member = fallback;)
    TARVELIN_SETTINGS(TARVELIN_SETTING_CHOICE)
#undef TARVELIN_SETTING_CHOICE
    bool operator==(const SettingsChoices&) const = default;
};

SettingsChoices settings_choices(const GuiSettings& settings);

/// The rows of `TARVELIN_SETTINGS`, in the file's order.
inline constexpr SettingRecord kSettingRecords[] = {
#define TARVELIN_SETTING_RECORD(type, member, fallback, range, kept, dialog, dialog_label, guide)                      \
    {#member, range, SettingKept::kept, dialog_label, guide},
    TARVELIN_SETTINGS(TARVELIN_SETTING_RECORD)
#undef TARVELIN_SETTING_RECORD
};

#define TARVELIN_SETTING_LABELLED(type, member, fallback, range, kept, dialog, label, guide)                           \
    static_assert((std::string_view(#dialog) == "InDialog") == !std::string_view(label).empty(),                       \
                  "the setting " #member " has a label in the dialog if, and only if, it shows there");
TARVELIN_SETTINGS(TARVELIN_SETTING_LABELLED)
#undef TARVELIN_SETTING_LABELLED

/// The row of a member, by its name: a name no row has does not compile.
consteval const SettingRecord& setting_record(std::string_view name) {
    for (const SettingRecord& record : kSettingRecords) {
        if (record.name == name)
            return record;
    }
    throw "no setting of this name";
}

} // namespace tarvelin
