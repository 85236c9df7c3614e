#pragma once

#include "gui/kit/overlay.h"
#include "gui/model/settings.h"
#include "gui/views/settings/provider_keys.h"

#include <functional>
#include <map>
#include <string>
#include <variant>

namespace tarvelin {

namespace kit {
class TextInput;
} // namespace kit

namespace settings_event {

struct ThemeChosen {
    ThemePreference theme;
};
struct PaletteChosen {
    ThemePalette palette;
};
struct AutoTranslateSet {
    bool on;
};
/// A key was saved or removed: the window reloads its model catalogue.
struct KeysChanged {};

} // namespace settings_event

using SettingsEvent = std::variant<settings_event::ThemeChosen, settings_event::PaletteChosen,
                                   settings_event::AutoTranslateSet, settings_event::KeysChanged>;

/// The settings of a window: appearance, AI provider keys and translation. The window applies and saves the
/// choices it reports, then hands the dialog its new settings; keys are saved from here, straight to the key store.
class SettingsDialogView : public kit::Modal {
public:
    enum class Tab { Appearance, AiProviders, Translate };
    using Handler = std::function<void(SettingsEvent)>;

    SettingsDialogView(QWidget* owner, ProviderKeysState& keys, Handler on_event);

    /// Opens on `tab` with every provider row closed and no failure shown. Typed but unsaved keys stay.
    void open_on(Tab tab, SettingsChoices choices);
    void set_choices(SettingsChoices choices);

private:
    kit::Element content() override;
    kit::Element tab_bar();
    kit::Element appearance_tab();
    kit::Element translate_tab();
    kit::Element providers_tab();
    kit::Element provider_row(const ProviderKeyRow& row);
    /// The input of a provider that the dialog has offered since it was made.
    kit::TextInput* key_input(std::string_view variable);
    void save_key(std::string_view variable);
    void remove_key(std::string_view variable);
    void report(SettingsEvent event) const { on_event_(event); }

    ProviderKeysState& keys_;
    Handler on_event_;
    SettingsChoices choices_;
    Tab tab_ = Tab::Appearance;
    kit::TextInput* filter_;
    std::map<std::string, kit::TextInput*, std::less<>> key_inputs_;
};

/// The colour of a swatch from "#rrggbb"; grey for anything else. Later characters, such as alpha, do not count.
std::uint32_t swatch_rgb(std::string_view hex);

} // namespace tarvelin
