#pragma once

#include <span>
#include <string_view>

// Every member of the settings file, declared once and in the order the file holds them: its type, its name (in
// `GuiSettings` and in the file), its default, the names the file gives its values (`kAnyValue` for what is not one
// of a list), whether the file leaves it out while it is empty, the label the Settings dialog shows it under (empty
// for what the dialog does not show) and what docs/user-guide.md says it holds. `GuiSettings`, the file's writer and
// reader and the dialog's labels are made from these rows, and a test holds the guide to them. A member a row does not
// name reads as its default.
//
// `recent_projects` is most recent first. `outside_folders` is kept here, where no project writes, and never in a
// project's own files: a project cannot allow itself.
#define TARVELIN_SETTINGS(X)                                                                                           \
    X(ThemePreference, theme, ThemePreference::System, kThemePreferenceNames, Always, "settings-appearance-heading",   \
      "`theme` (`system`, the default, `light` or `dark`)")                                                            \
    X(ThemePalette, palette, ThemePalette::Tarvelin, kPaletteSlugs, Always, "settings-palette-heading",                \
      "`palette`, as Settings chooses them")                                                                           \
    X(std::optional<std::string>, ai_model, std::nullopt, kAnyValue, Always, "", "`ai_model`, the assistant's model")  \
    X(bool, auto_translate_new_language, true, kAnyValue, Always, "settings-translate-auto-new-lang",                  \
      "`auto_translate_new_language` (on by default), whether a new language is translated by the assistant")          \
    X(ConfigEditorMode, config_editor_mode, ConfigEditorMode::Gui, kConfigEditorModeNames, Always, "",                 \
      "`config_editor_mode`, whether `tarvelin.toml` is edited as a form (`gui`) or as text")                          \
    X(std::vector<Path>, recent_projects, {}, kAnyValue, Always, "", "`recent_projects`, the ten most recent")         \
    X(SavedLayoutState, layout, {}, kAnyValue, Always, "", "`layout`, the window's panes and size")                    \
    X(SavedWorkspaceSession, session, {}, kAnyValue, Always, "",                                                       \
      "`session`, what was open and the assistant prompts typed but not sent")                                         \
    X(std::vector<OutsideFolderAnswers>, outside_folders, {}, kAnyValue, UnlessEmpty, "",                              \
      "`outside_folders`, your answers for folders outside a project")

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
