#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace tarvelin {

/// Something the user can ask for from the menu bar, with a key binding, or in the command palette.
enum class AppAction {
    // About windows.
    NewWindow,
    SwitchWindow,
    CloseWindow,
    MinimizeWindow,
    ZoomWindow,
    HideApp,
    HideOthers,
    ShowAll,
    Quit,

    // About what one window shows.
    OpenAbout,
    OpenSettings,
    OpenProject,
    NewProject,
    ImportProject,
    ClearRecentProjects,
    CloseProjectTab,
    BuildProject,
    ShowProject,
    NewSourceFile,
    AddLanguage,
    AddTarget,
    FocusSearch,
    ToggleCommandPalette,
    ToggleDiagnosticsPanel,
    ToggleAiChatPanel,
    NextProjectTab,
    PrevProjectTab,

    // Offered by the command palette alone.
    NewGlossary,
    ImportGlossary,
    EnforceProtectedTerms,
    SyncMissingKeys,
    AddTranslation,
};

struct KeyBinding {
    /// Modifiers and key joined by "-"; "cmd" is the command key, which `desktop_keystroke` maps.
    std::string_view keystroke;
    AppAction action;
};

/// The keys that work wherever the focus is, and that the menus and the command palette show.
inline constexpr KeyBinding kKeyBindings[] = {
    {"ctrl-n", AppAction::NewWindow},
    {"ctrl-`", AppAction::SwitchWindow},
    {"ctrl-,", AppAction::OpenSettings},
    {"ctrl-o", AppAction::OpenProject},
    {"ctrl-shift-n", AppAction::NewProject},
    {"ctrl-shift-i", AppAction::ImportProject},
    {"ctrl-w", AppAction::CloseProjectTab},
    {"ctrl-shift-w", AppAction::CloseWindow},
    {"ctrl-b", AppAction::BuildProject},
    {"ctrl-alt-p", AppAction::ShowProject},
    {"ctrl-alt-n", AppAction::NewSourceFile},
    {"ctrl-alt-l", AppAction::AddLanguage},
    {"ctrl-alt-g", AppAction::NewGlossary},
    {"ctrl-alt-shift-g", AppAction::ImportGlossary},
    {"ctrl-alt-shift-p", AppAction::EnforceProtectedTerms},
    {"ctrl-alt-shift-s", AppAction::SyncMissingKeys},
    {"ctrl-alt-t", AppAction::AddTranslation},
    {"ctrl-alt-b", AppAction::AddTarget},
    {"ctrl-k", AppAction::FocusSearch},
    {"ctrl-shift-p", AppAction::ToggleCommandPalette},
    {"ctrl-shift-m", AppAction::ToggleDiagnosticsPanel},
    {"ctrl-alt-a", AppAction::ToggleAiChatPanel},
    {"ctrl-shift-]", AppAction::NextProjectTab},
    {"ctrl-shift-[", AppAction::PrevProjectTab},
    {"cmd-m", AppAction::MinimizeWindow},
    {"cmd-h", AppAction::HideApp},
    {"cmd-alt-h", AppAction::HideOthers},
    {"cmd-q", AppAction::Quit},
};

/// The keys of a binding on a Linux desktop. "cmd-" takes Ctrl, as every program there has it (Super belongs to the
/// window manager), unless Ctrl with the same keys is bound to something else: then it is Super, "super-".
inline std::string desktop_keystroke(std::string_view keystroke) {
    constexpr std::string_view kCommand = "cmd-";
    if (!keystroke.starts_with(kCommand))
        return std::string(keystroke);
    const std::string rest(keystroke.substr(kCommand.size()));
    const std::string with_ctrl = rest.starts_with("ctrl-") ? rest : "ctrl-" + rest;
    const bool taken =
        std::ranges::any_of(kKeyBindings, [&](const KeyBinding& binding) { return binding.keystroke == with_ctrl; });
    return taken ? "super-" + rest : with_ctrl;
}

} // namespace tarvelin
