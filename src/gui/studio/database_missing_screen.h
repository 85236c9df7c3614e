#pragma once

#include "gui/kit/view.h"
#include "gui/studio/database_monitor.h"

namespace tarvelin {

/// What a window shows, in place of everything else, after its database vanished.
class DatabaseMissingScreen : public kit::View {
public:
    DatabaseMissingScreen(QWidget* parent, const DatabaseMonitor& monitor, std::function<void()> reinitialize);

protected:
    kit::Element build() override;

private:
    const DatabaseMonitor& monitor_;
    std::function<void()> reinitialize_;
};

} // namespace tarvelin
