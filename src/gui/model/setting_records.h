#pragma once

#include <span>
#include <string_view>

// Every member of the settings file, declared once and in the order the file holds them: its type, its name (in
// `GuiSettings` and in the file), its default, the names the file gives its values (`kAnyValue` for what is not one
// of a list), whether the file leaves it out while it is empty, whether the user chooses it in the Settings dialog
// (`InDialog`) or not (`FileOnly`), the label the dialog shows it under (empty for `FileOnly`) and what
// docs/user-guide.md says it holds. `GuiSettings`, the file's writer and reader, the dialog's choices and labels are
// made from these rows, and a test holds the guide to them. A member the file does not name reads as its default.
//
// `recent_projects` is most recent first. `outside_folders` is kept here, where no project writes, and never in a
// project's own files: a project cannot allow itself.
#define TARVELIN_SETTINGS(X)                                                                                           \
    X(ThemePreference, theme, ThemePreference::System, kThemePreferenceNames, Always, InDialog,                        \
      "settings-appearance-heading", "`theme` (`system`, the default, `light` or `dark`)")                             \
    X(ThemePalette, palette, ThemePalette::Tarvelin, kPaletteSlugs, Always, InDialog, "settings-palette-heading",      \
      "`palette`, as Settings chooses them")                                                                           \
    X(std::optional<std::string>, ai_model, std::nullopt, kAnyValue, Always, FileOnly, "",                             \
      "`ai_model`, the assistant's model")                                                                             \
    X(bool, auto_translate_new_language, true, kAnyValue, Always, InDialog, "settings-translate-auto-new-lang",        \
      "`auto_translate_new_language` (on by default), whether a new language is translated by the assistant")          \
    X(ConfigEditorMode, config_editor_mode, ConfigEditorMode::Gui, kConfigEditorModeNames, Always, FileOnly, "",       \
      "`config_editor_mode`, whether `tarvelin.toml` is edited as a form (`gui`) or as text")                          \
    X(std::vector<Path>, recent_projects, {}, kAnyValue, Always, FileOnly, "",                                         \
      "`recent_projects`, the ten most recent")                                                                        \
    X(SavedLayoutState, layout, {}, kAnyValue, Always, FileOnly, "", "`layout`, the window's panes and size")          \
    X(SavedWorkspaceSession, session, {}, kAnyValue, Always, FileOnly, "",                                             \
      "`session`, what was open and the assistant prompts typed but not sent")                                         \
    X(std::vector<OutsideFolderAnswers>, outside_folders, {}, kAnyValue, UnlessEmpty, FileOnly, "",                    \
      "`outside_folders`, your answers for folders outside a project")

// What a row's `InDialog` or `FileOnly` keeps of the code given it.
#define TARVELIN_SETTING_InDialog(...) __VA_ARGS__
#define TARVELIN_SETTING_FileOnly(...)

namespace tarvelin {

/// Whether the settings file writes a member that is empty.
enum class SettingKept { Always, UnlessEmpty };

/// One row of `TARVELIN_SETTINGS`, for what reads the rows rather than the members.
struct SettingRecord {
    std::string_view name;
    /// The names of an enumeration's values, in its order; empty for any other type.
    std::span<const std::string_view> range;
    SettingKept kept;
    /// The interface catalogue's label of the setting in the Settings dialog, if it shows there.
    std::string_view dialog_label;
    /// Its entry in the settings of docs/user-guide.md.
    std::string_view guide;
};

inline constexpr std::span<const std::string_view> kAnyValue{};

} // namespace tarvelin
