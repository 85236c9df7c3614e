#include "base/files.h"
#include "base/heap.h"
#include "base/log.h"
#include "gui/ai/turn_worker.h"
#include "gui/i18n/i18n.h"
#include "gui/kit/blocks.h"
#include "gui/kit/dialog.h"
#include "gui/kit/theme.h"
#include "gui/studio/main_windows.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    using namespace tarvelin;

    tune_heap();
    raise_open_file_limit();
    if (!install_logging()) {
        std::fputs("Unable to install global subscriber\n", stderr);
        return EXIT_FAILURE;
    }
    // Every argument is a path, byte for byte. Qt sees none of them: it would take "-style" and the like for itself.
    std::vector<Path> paths(argv + std::min(argc, 1), argv + argc);
    argc = std::min(argc, 1);

    const QApplication application(argc, argv);
    QApplication::setApplicationName("tarvelin");
    // Lets Wayland compositors find the installed .desktop file, and with it the icon.
    QGuiApplication::setDesktopFileName("app.tarvelin.Tarvelin");
    kit::install();
    kit::set_close_label(t("dialog-close-btn"));
    kit::set_cross_label(t("tooltip-modal-close"));
    kit::set_link_question({.title = t("dialog-open-link-title"),
                            .message = tf("dialog-open-link-message", {{"address", "{address}"}, {"host", "{host}"}}),
                            .open = t("dialog-open-link-btn"),
                            .cancel = t("dialog-open-link-cancel")});

    const StartupPlan plan = default_startup(std::move(paths));
    kit::apply_palette_and_mode(plan.settings.palette, plan.settings.theme);
    open_first_window(plan);
    const int status = QApplication::exec();
    // A turn that still runs would go on into the destruction of what it uses: it stops here, and the tool it was
    // running finishes first.
    TurnWorker::stop_and_join_all();
    return status;
}
