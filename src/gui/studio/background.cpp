#include "gui/studio/background.h"

namespace tarvelin {

void TaskHandle::cancel(bool stop) {
    if (!state_)
        return;
    state_->cancelled = true;
    if (stop)
        state_->stop.request_stop();
    state_.reset();
}

void TaskHandle::detach() {
    cancel(false);
}

Debouncer::Debouncer(std::chrono::milliseconds delay, std::function<void()> function) : function_(std::move(function)) {
    timer_.setSingleShot(true);
    timer_.setInterval(delay);
    QObject::connect(&timer_, &QTimer::timeout, [this] { function_(); });
}

void Debouncer::request() {
    timer_.start();
}

} // namespace tarvelin
