/*
 * Fills the model picker from the providers' catalogs and chooses between the chat panel and its
 * strip. refresh_models shows the loading state, lists the models on the pool and applies them on
 * the UI thread, calling show_panel both times since panel_->collapsed() may have changed.
 */
#include "gui/studio/assistant_controller.h"

#include "gui/ai/model_catalog.h"
#include "gui/ai/providers.h"
#include "gui/studio/session_controller.h"

namespace tarvelin {

void AssistantController::refresh_models() {
    const std::vector<ProviderInfo> providers =
        providers_to_list(*keys_, client_->base_urls(), state_.settings.ai_model);
    models_.start_loading();
    panel_->models_changed();
    show_panel(panel_shown_);
    // Assigning the handle cancels a refresh still under way, so of two in a row only the later
    // one's catalog is applied.
    models_task_ = run_in_background(
        [client = client_, providers](std::stop_token stop) { return load_model_catalog(*client, providers, stop); },
        [this](std::vector<ProviderModels> catalog) {
            const auto changed =
                models_.apply(catalog, [this](std::string_view variable) { return keys_->key_source(variable); });
            if (changed) {
                state_.settings.ai_model = *changed;
                // A failed write is not told: the picker shows the choice, and the next save writes it again.
                wiring_->session.save_settings("failed to save the model picked for the listed ones");
            }
            panel_->models_changed();
            show_panel(panel_shown_);
        });
}

void AssistantController::show_panel(bool shown) {
    // Kept as asked even while the strip stands in, so that a later call can repeat it.
    panel_shown_ = shown;
    panel_->setVisible(shown && !panel_->collapsed());
    panel_->collapsed_strip()->setVisible(shown && panel_->collapsed());
}

} // namespace tarvelin
