#pragma once

class QWidget;

namespace tarvelin {

/// Shows the program's name, version and kind of build over `window`.
void open_about_dialog(QWidget* window);

} // namespace tarvelin
