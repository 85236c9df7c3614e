#pragma once

#include "gui/views/settings/settings_dialog_view.h"

#include <functional>

class QWidget;

namespace tarvelin {

class SessionController;
class StudioState;

/// A window's settings dialog: applies and saves the appearance and translation choices that it reports. Keys are
/// saved by the dialog itself, straight to the key store; the window is told so that the assistant's models follow.
class SettingsController {
public:
    SettingsController(StudioState& state, SessionController& session, ProviderKeysState& keys, QWidget* owner,
                       std::function<void()> keys_changed);
    SettingsController(const SettingsController&) = delete;
    SettingsController& operator=(const SettingsController&) = delete;

    void open(SettingsDialogView::Tab tab);

private:
    void on_event(const SettingsEvent& event);
    SettingsChoices choices() const;

    StudioState& state_;
    SessionController& session_;
    std::function<void()> keys_changed_;
    /// Owned by its window, as every dialog is.
    SettingsDialogView* dialog_;
};

} // namespace tarvelin
