/*
 * Shows a centred notice that the database is gone, with the monitor's error when it has one, and
 * a button that runs the callback given at construction.
 */
#include "gui/studio/database_missing_screen.h"

#include "gui/i18n/i18n.h"
#include "gui/kit/kit.h"

namespace tarvelin {

using namespace kit;

// `reinitialize` must hold a function: the button calls it without a check, and an empty
// `std::function` throws when called.
DatabaseMissingScreen::DatabaseMissingScreen(QWidget* parent, const DatabaseMonitor& monitor,
                                             std::function<void()> reinitialize)
    : View(parent), monitor_(monitor), reinitialize_(std::move(reinitialize)) {}

Element DatabaseMissingScreen::build() {
    // Read anew on each build, so the screen shows the error the monitor has at that moment. The
    // error paragraph is constructed even when `when` then leaves it out, which is why its text
    // comes from `value_or` and not from dereferencing an optional that may be empty.
    const std::optional<std::string>& error = monitor_.database_error();
    // The outer column grows to fill the view and centres the inner one, whose width is capped at
    // 460 so that long text wraps.
    return column({
                      column({
                                 icon(Icon::TriangleAlert, 40).color(Role::Warning),
                                 text(t("dialog-db-deleted-title")).text_size(rem(1.125)).semibold(),
                                 paragraph(t("dialog-db-deleted-body")).muted().center(),
                                 paragraph(error.value_or(""))
                                     .xs()
                                     .color(Role::Danger)
                                     .pad(rem(0.75), rem(0.5))
                                     .tint(Role::Danger, 0.4, 0.12)
                                     .rounded(6)
                                     .id("database-missing.error")
                                     .when(error.has_value()),
                                 button(t("dialog-db-deleted-reinit-btn"), Variant::Primary, Size::Default)
                                     .id("database-missing.reinit")
                                     .tooltip(t("tooltip-dialog-db-deleted-reinit"))
                                     .on_click([this] { reinitialize_(); }),
                             })
                          .gap(rem(1))
                          .align(Align::Center)
                          .max_width(460),
                  })
        .align(Align::Center)
        .justify(Align::Center)
        .pad(rem(1.5))
        .grow()
        .id("database-missing.screen");
}

} // namespace tarvelin
