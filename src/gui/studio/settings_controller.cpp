/*
 * Takes the choices reported by the settings dialog into the window's shared settings, then has
 * the session save them. The dialog is filled from those same settings, both on opening and after
 * an event, so the state decides what it shows.
 */
#include "gui/studio/settings_controller.h"

#include "base/overloaded.h"
#include "gui/kit/theme.h"
#include "gui/studio/session_controller.h"
#include "gui/studio/studio_state.h"

namespace tarvelin {

// The dialog's callback captures `this`, so the controller must outlive any event the dialog can
// still report.
SettingsController::SettingsController(StudioState& state, SessionController& session, ProviderKeysState& keys,
                                       QWidget* owner, std::function<void()> keys_changed)
    : state_(state),
      session_(session),
      keys_changed_(std::move(keys_changed)),
      dialog_(new SettingsDialogView(owner, keys, [this](SettingsEvent event) { on_event(event); })) {}

void SettingsController::open(SettingsDialogView::Tab tab) {
    dialog_->open_on(tab, choices());
}

SettingsChoices SettingsController::choices() const {
    return settings_choices(state_.settings);
}

void SettingsController::on_event(const SettingsEvent& event) {
    std::visit(Overloaded{[&](const settings_event::ThemeChosen& chosen) {
                              state_.settings.theme = chosen.theme;
                              // Both values go in together, read from the state, so the new one
                              // must be stored first: a new theme keeps the current palette.
                              kit::apply_palette_and_mode(state_.settings.palette, state_.settings.theme);
                              session_.save_settings("failed to save GUI settings");
                          },
                          [&](const settings_event::PaletteChosen& chosen) {
                              state_.settings.palette = chosen.palette;
                              kit::apply_palette_and_mode(state_.settings.palette, state_.settings.theme);
                              session_.save_settings("failed to save GUI settings");
                          },
                          [&](const settings_event::AutoTranslateSet& set) {
                              // Setting the value it already has asks for no write; the return
                              // leaves only this lambda, so the dialog is still refreshed below.
                              if (set.on == state_.settings.auto_translate_new_language)
                                  return;
                              state_.settings.auto_translate_new_language = set.on;
                              session_.save_settings("failed to persist auto-translate setting");
                          },
                          [&](const settings_event::KeysChanged&) { keys_changed_(); }},
               event);
    dialog_->set_choices(choices());
}

} // namespace tarvelin
