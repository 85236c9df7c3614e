/*
 * Prepares the version and build texts, then hands `Dialog::show` two callbacks, one laying out
 * the content and one making the close button. The kind of build is settled at compile time and
 * picks both the tag's text and its tone.
 */
#include "gui/studio/about_dialog.h"

#include "gui/i18n/i18n.h"
#include "gui/kit/dialog.h"
#include "gui/kit/kit.h"

namespace tarvelin {

using namespace kit;

namespace {

// Passed as the `version` argument of a translated text, so the wording around the number can
// differ by language.
constexpr std::string_view kVersion = "0.1.0";

#ifdef NDEBUG
// `NDEBUG` is also what turns the standard `assert` off, so a build tagged as debug is one in
// which asserts run.
constexpr bool kDebugBuild = false;
#else
constexpr bool kDebugBuild = true;
#endif

} // namespace

void open_about_dialog(QWidget* window) {
    // Both strings are copied into the body callback, which therefore needs nothing that ends with
    // this function.
    const std::string version = tf("dialog-about-version", {{"version", kVersion}});
    const std::string build = t(kDebugBuild ? "dialog-about-build-debug" : "dialog-about-build-release");
    Dialog::show(window, {
                             .name = "about",
                             .title = t("dialog-about-title"),
                             .width = 360,
                             .body =
                                 [version, build] {
                                     return column({
                                                       picture(application_icon(), 72),
                                                       text(t("menu-app-name")).text_size(rem(1.125)).semibold(),
                                                       row({text(version).muted(),
                                                            tag(build, kDebugBuild ? Tone::Warning : Tone::Success)})
                                                           .gap(rem(0.5)),
                                                       paragraph(t("dialog-about-tagline")).xs().muted().center(),
                                                   })
                                         .gap(rem(0.75))
                                         .align(Align::Center)
                                         .pad(0, rem(0.5));
                                 },
                             .actions =
                                 [](Dialog& dialog) {
                                     // The click handler keeps a reference to the dialog, so the
                                     // button must not outlive it.
                                     return Elements{button(t("dialog-close-btn"))
                                                         .id("dialog.about.close", "about-dialog-close-btn")
                                                         .tooltip(t("tooltip-dialog-close"))
                                                         .on_click([&dialog] { dialog.dismiss(); })};
                                 },
                         });
}

} // namespace tarvelin
