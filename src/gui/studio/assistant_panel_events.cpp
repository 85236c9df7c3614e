/*
 * Turns what the user does in the chat panel into turns, settings and session saves. Each event
 * goes through one visitor: prompts lead to start_turn, a picked model to the settings, and
 * whatever concerns the window itself to the callbacks in wiring_. The palette's translation
 * command shows the panel first and then takes the same way through start_turn.
 */
#include "gui/studio/assistant_controller.h"

#include "base/overloaded.h"
#include "base/text.h"
#include "gui/i18n/i18n.h"
#include "gui/studio/session_controller.h"

namespace tarvelin {

void AssistantController::on_panel_event(const ChatPanelEvent& event) {
    std::visit(Overloaded{[&](const chat_panel_event::Send& send) {
                              const std::string prompt(trim(send.text));
                              if (prompt.empty() || !models_.has_models())
                                  return;
                              // The draft is cleared, and the session saved at once, only if
                              // start_turn returned true; otherwise the text stays in the input. A
                              // quick prompt leaves the draft alone.
                              if (start_turn(prompt)) {
                                  panel_->set_draft("");
                                  wiring_->session.persist_session();
                              }
                          },
                          [&](const chat_panel_event::QuickPrompt& quick) { start_turn(quick.text); },
                          [&](const chat_panel_event::DraftEdited&) { wiring_->session.schedule_session_save(); },
                          [&](const chat_panel_event::PickModel& pick) {
                              // A spec that the picker does not accept changes neither the
                              // settings nor the panel.
                              if (!models_.pick(pick.spec))
                                  return;
                              state_.settings.ai_model = pick.spec;
                              wiring_->session.save_settings("failed to save selected AI model");
                              panel_->models_changed();
                          },
                          [&](const chat_panel_event::Stop&) { stop_turn(); },
                          [&](const chat_panel_event::Clear&) {
                              // The turn ends before the chat is emptied, because the turns work
                              // on this same chat.
                              stop_turn();
                              core_->chat.clear();
                              panel_->chat_changed();
                          },
                          [&](const chat_panel_event::Close&) { wiring_->set_panel_visible(false); },
                          [&](const chat_panel_event::OpenKeys&) {
                              wiring_->open_settings(SettingsDialogView::Tab::AiProviders);
                          },
                          [&](const chat_panel_event::RefreshModels&) { refresh_models(); },
                          [&](const chat_panel_event::Open&) {
                              panel_->open();
                              // show_panel reads collapsed() anew, which swaps the strip for the
                              // panel just opened.
                              show_panel(panel_shown_);
                          }},
               event);
}

bool AssistantController::can_add_translation() const {
    return models_.has_models() && models_.selected_model() &&
           (state_.workspace.active_workspace() || state_.workspace.active_project());
}

void AssistantController::add_translation() {
    if (!can_add_translation())
        return;
    panel_->open();
    // A panel switched off is shown through the window's callback; one already on only needs the
    // strip swapped for the panel.
    if (!state_.show_ai_panel)
        wiring_->set_panel_visible(true);
    else
        show_panel(true);
    // While a turn runs the panel is still shown, but the prompt is dropped, not queued.
    if (!core_->chat.turn_running())
        start_turn(t("ai-chat-quick-prompt-5"));
}

} // namespace tarvelin
