/*
 * Shows a window's notifications as kit toasts and dialogs, asks for folders and files with Qt's
 * file dialogs, and hands both out as the desktop's defaults. A picker call makes a new dialog as
 * a child of the window, opens it and returns at once; the callback later gets the chosen path, or
 * nullopt when the dialog is rejected. The window is kept as a plain pointer, so it must outlive
 * the use of both services.
 */
#include "gui/studio/studio_services.h"

#include "gui/kit/dialog.h"
#include "gui/kit/toast.h"

#include <QFileDialog>
#include <QPointer>

namespace tarvelin {
namespace {

class WindowNotifier final : public Notifier {
public:
    explicit WindowNotifier(QWidget* window) : window_(window) {}

    void notify(kit::Tone tone, std::string title, std::string message) override {
        kit::show_toast(window_, tone, std::move(title), std::move(message));
    }

    void show_error(std::string title, std::string message) override {
        kit::Dialog::show(
            window_, {.name = "error-dialog", .title = std::move(title), .width = 460, .message = std::move(message)});
    }

private:
    QWidget* window_;
};

class DesktopFilePicker final : public FilePicker {
public:
    explicit DesktopFilePicker(QWidget* window) : window_(window) {}

    void pick_folder(std::function<void(std::optional<Path>)> answer) override {
        // Opened, never run with exec(): the window goes on painting, and closing it simply drops the answer.
        auto* dialog = new QFileDialog(window_);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        // Without this, each question asked would leave its hidden dialog behind as a child of the
        // window until the window went.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The dialog is the context object too, so both connections end with it. Each lambda holds
        // its own copy of `answer`, as either may be the one to call it.
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                         [answer](const QString& folder) { answer(Path(folder.toStdString())); });
        QObject::connect(dialog, &QFileDialog::rejected, dialog, [answer] { answer(std::nullopt); });
        dialog->open();
    }

    void pick_file(std::function<void(std::optional<Path>)> answer) override {
        auto* dialog = new QFileDialog(window_);
        dialog->setFileMode(QFileDialog::ExistingFile);
        open(dialog, std::move(answer));
    }

    void pick_save_path(const Path& folder, const std::string& file_name,
                        std::function<void(std::optional<Path>)> answer) override {
        auto* dialog = new QFileDialog(window_, {}, QString::fromStdString(folder.native()));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->selectFile(QString::fromStdString(file_name));
        open(dialog, std::move(answer));
    }

private:
    // The caller sets the mode and any proposed name before this, since the dialog is shown here.
    static void open(QFileDialog* dialog, std::function<void(std::optional<Path>)> answer) {
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                         [answer](const QString& file) { answer(Path(file.toStdString())); });
        QObject::connect(dialog, &QFileDialog::rejected, dialog, [answer] { answer(std::nullopt); });
        dialog->open();
    }

    QWidget* window_;
};

} // namespace

StudioServices desktop_services(QWidget* window) {
    return {std::make_unique<WindowNotifier>(window), std::make_unique<DesktopFilePicker>(window)};
}

} // namespace tarvelin
