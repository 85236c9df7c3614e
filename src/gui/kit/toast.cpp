/*
 * Shows short-lived notifications stacked in the corner of a window. `show_toast` finds the
 * owner's overlay host and pushes to the one `ToastStack` among its children, making it on first
 * use. Every change to the list goes through `changed`, which rebuilds the cards, places the stack
 * again and hides it when empty. Timers and close buttons name a toast by its serial, because
 * positions shift as others leave.
 */
#include "gui/kit/toast.h"

#include "base/shown_text.h"
#include "gui/kit/blocks.h"
#include "gui/kit/dialog.h"
#include "gui/kit/node.h"

#include <QEvent>
#include <QTimer>

namespace tarvelin::kit {
namespace {

using namespace std::chrono_literals;

constexpr auto kLifetime = 5s;
constexpr auto kGraceUnderPointer = 1s;
constexpr std::size_t kMostShown = 4;
constexpr int kWidth = 380;
constexpr int kMargin = 16;

/// A window's notifications, in its bottom right corner.
class ToastStack : public View {
public:
    explicit ToastStack(OverlayHost* host) : View(host) {
        host->installEventFilter(this);
        host->stack(this, Layer::Toast);
    }

    // A fifth toast pushes out the oldest of four. The timer of the one pushed out still runs, but
    // its serial matches nothing by then.
    void push(Tone tone, std::string title, std::string message) {
        if (toasts_.size() == kMostShown)
            toasts_.erase(toasts_.begin());
        toasts_.push_back({++last_serial_, tone, std::move(title), std::move(message)});
        expire_after(kLifetime, last_serial_);
        changed();
    }

private:
    struct Toast {
        int serial;
        Tone tone;
        std::string title;
        std::string message;
    };

    // Ids follow the position: when "toast.0" goes, "toast.1" takes over its id on the next build.
    Element build() override {
        Element stack = column().gap(8).pad(kMargin);
        for (std::size_t position = 0; position < toasts_.size(); ++position)
            stack.add(card_of(toasts_[position], "toast." + std::to_string(position)));
        return stack;
    }

    Element card_of(const Toast& toast, const std::string& id) {
        const Element mark = row({icon(tone_icon(toast.tone), 16)}).height(22).color(tone_color(toast.tone));
        const Element texts =
            column({
                       paragraph(shown_text(toast.title, TextShape::Prose)).semibold().when(!toast.title.empty()),
                       paragraph(shown_text(toast.message, TextShape::Prose))
                           .muted()
                           .id(id + ".message")
                           .when(!toast.message.empty()),
                   })
                .gap(2)
                .pad(0, 2)
                .grow();
        // Captures the serial by value, since a reference to `toast` would dangle once the list
        // changes.
        const Element close =
            icon_button(Icon::X, close_label()).id(id + ".close").on_click([this, serial = toast.serial] {
                remove(serial);
            });
        close.node().focusable = false; // closing a toast must not take the focus from the work
        return floating_panel(row({toast.tone == Tone::Secondary ? Element() : mark, texts, close})
                                  .align(Align::Start)
                                  .gap(10)
                                  .pad(14, 10, 10, 10))
            .id(id)
            .label(toast.title);
    }

    // A pointer over the stack holds back every toast that comes due. One that is due at 5 s while
    // the pointer rests there until 6.5 s is checked again at 6 s and 7 s, and goes at 7 s. With
    // `this` as the context, no timer fires after the stack is deleted.
    void expire_after(std::chrono::milliseconds delay, int serial) {
        QTimer::singleShot(
            delay, this, [this, serial] { underMouse() ? expire_after(kGraceUnderPointer, serial) : remove(serial); });
    }

    void remove(int serial) {
        std::erase_if(toasts_, [&](const Toast& toast) { return toast.serial == serial; });
        changed();
    }

    // The order matters: `keep_in_corner` measures the height of the content that `refresh` has
    // just built.
    void changed() {
        refresh();
        keep_in_corner();
        setVisible(!toasts_.empty());
    }

    // The margin is part of the stack's own padding, so the stack sits flush in the corner. In a
    // host of 1000 by 700, a stack 120 high is 380 + 32 = 412 wide and lands at (588, 580); a
    // narrower host caps the width.
    void keep_in_corner() {
        const QSize room = parentWidget()->size();
        const int width = std::min(kWidth + 2 * kMargin, room.width());
        const int height = heightForWidth(width);
        setGeometry(room.width() - width, room.height() - height, width, height);
    }

    // Watches the host's size and returns false, so the host still handles its events.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            keep_in_corner();
        return false;
    }

    std::vector<Toast> toasts_;
    int last_serial_ = 0;
};

// `dynamic_cast`, because `ToastStack` declares no meta-object of its own for `qobject_cast` to
// tell it by. An emptied stack is hidden rather than deleted, so it is found and used again.
ToastStack& toast_stack(OverlayHost* host) {
    for (QObject* child : host->children())
        if (auto* stack = dynamic_cast<ToastStack*>(child))
            return *stack;
    return *new ToastStack(host);
}

} // namespace

// Without an overlay host for `owner`, the toast is dropped silently.
void show_toast(QWidget* owner, Tone tone, std::string title, std::string message) {
    if (OverlayHost* host = OverlayHost::of(owner))
        toast_stack(host).push(tone, std::move(title), std::move(message));
}

} // namespace tarvelin::kit
