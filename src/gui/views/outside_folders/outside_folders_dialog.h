#pragma once

#include "gui/views/outside_folders/outside_folders_state.h"

#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace tarvelin {

namespace kit {
class Dialog;
}

/// Each folder of the question with whether the user allowed it.
using OutsideFolderChoices = std::vector<std::pair<OutsideFolder, bool>>;

/// Asks `state`'s question in the window of `owner`. A click on a folder chooses it; the allow button, which does
/// nothing until one is chosen, calls `allowed` with every folder and its answer and closes the dialog. Closed in any
/// other way, the dialog deletes itself without calling it: nothing is allowed.
kit::Dialog* show_outside_folders_dialog(QWidget* owner, OutsideFoldersState state,
                                         std::function<void(const OutsideFolderChoices&)> allowed);

} // namespace tarvelin
