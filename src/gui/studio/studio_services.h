#pragma once

#include "base/paths.h"
#include "base/seen_file.h"
#include "gui/kit/controls.h"
#include "gui/studio/assistant_services.h"
#include "gui/studio/database_monitor.h"

#include <functional>
#include <memory>

class QWidget;

namespace tarvelin {

/// Shows notifications in a window.
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void notify(kit::Tone tone, std::string title, std::string message) = 0;
    /// A dialog with one block of text and the kit's close button.
    virtual void show_error(std::string title, std::string message) = 0;
};

/// Asks the user for a folder. The answer comes later; none when cancelled.
class FilePicker {
public:
    virtual ~FilePicker() = default;
    virtual void pick_folder(std::function<void(std::optional<Path>)> answer) = 0;
    /// One existing file.
    virtual void pick_file(std::function<void(std::optional<Path>)> answer) { answer(std::nullopt); }
    /// Where to save, proposing a file name in a folder.
    virtual void pick_save_path(const Path& folder, const std::string& file_name,
                                std::function<void(std::optional<Path>)> answer) {
        (void)folder;
        (void)file_name;
        answer(std::nullopt);
    }
};

/// What a window uses of the desktop, replaceable in tests.
struct StudioServices {
    std::unique_ptr<Notifier> notifier;
    std::unique_ptr<FilePicker> file_picker;
    /// How to find and create the store; the user's own when left empty.
    StoreHooks store{};
    /// The assistant's keys and providers.
    AssistantServices assistant{};
    /// How long another program's write of the editor's file is left alone before it is taken.
    Settling settling{};
};

/// Toasts and kit dialogs in `window`, and the desktop's folder dialog.
StudioServices desktop_services(QWidget* window);

} // namespace tarvelin
