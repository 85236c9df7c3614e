#pragma once

#include "gui/kit/view.h"

#include <QPointer>

namespace tarvelin::kit {

/// What lies above what in a window, lowest first. Within a layer the later opened is on top.
enum class Layer { Dropdown, Modal, Dialog, Popup, Toast };

class Overlay;

/// The root of a window: the content, with overlays and toasts above it. It also leads Tab through the
/// widgets in reading order, and keeps it inside the topmost overlay.
class OverlayHost : public QWidget {
public:
    explicit OverlayHost(QWidget* parent = nullptr);

    /// The host that `widget` is, lies in or shares a window with; null if there is none.
    static OverlayHost* of(QWidget* widget);

    /// Takes `content` over and gives it the whole area.
    void set_content(QWidget* content);
    /// Takes `widget` over and shows it on top of `layer`.
    void stack(QWidget* widget, Layer layer);
    /// The open overlays, lowest first.
    std::vector<Overlay*> overlays() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QPointer<QWidget> content_;
};

/// A panel above the window's content that keeps the pointer from what lies below. Escape and a press beside
/// the panel cancel it; window shortcuts stay live. Derive from `Modal` or `Dropdown`.
class Overlay : public View {
public:
    /// Shows it, takes the focus and refreshes. Follow with `focus(input)` to start in an input.
    void open();
    /// Hides it and hands the focus back.
    virtual void dismiss();
    bool is_open() const { return !isHidden(); }
    Layer layer() const { return layer_; }
    /// Whether the focus moves in on opening and Tab stays inside.
    bool takes_focus() const { return takes_focus_; }

protected:
    /// It starts closed, and lives as long as `owner`, a widget of the window.
    Overlay(QWidget* owner, Layer layer, bool takes_focus);

    /// What the panel holds. Its label, the panel's title, is the overlay's name for screen readers.
    virtual Element content() = 0;
    /// The user asked to leave. Override to report it or to refuse.
    virtual void cancel() { dismiss(); }
    /// Puts the panel in its place in the window.
    virtual Element position(Element panel) = 0;
    /// A key that nothing inside had a use for, Escape aside. Return true to keep it from the window.
    virtual bool key_unused(const QKeyEvent&) { return false; }

    QWidget* owner() const { return owner_; }

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Element build() final;

    QPointer<QWidget> owner_;
    Layer layer_;
    bool takes_focus_;
    QPointer<QWidget> previous_focus_;
    Element panel_;
};

struct ModalOptions {
    /// The scrim is "<id>.overlay" and the panel "<id>.panel".
    std::string id{};
    /// The panel is the window's width less 32 px, within these bounds.
    int max_width = 520;
    int min_width = 280;
    /// By default as tall as its content. It never outgrows the window: lists and `scrolling` parts give way.
    std::optional<int> height{};
    Layer layer = Layer::Modal;
};

/// A centred panel over a scrim. Implement `content`, and `key_pressed` for more than Escape.
class Modal : public Overlay {
public:
    /// Moves the focus onto the first Tab stop inside, where Enter and Space act at once. Call it after `open`, and
    /// again when another step of the modal shows.
    void focus_first_field();
    /// Presses the button marked `goes_on`, if it shows and is enabled; false when there is none.
    bool go_on();
    /// The modal that `widget` lies in, if any.
    static Modal* around(QWidget* widget);

protected:
    Modal(QWidget* owner, ModalOptions options);
    Element position(Element panel) override;
    bool key_unused(const QKeyEvent& event) override;

private:
    ModalOptions options_;
};

struct DropdownOptions {
    Identity identity{};
    /// At least this wide, and at least as wide as the anchor.
    int width = 0;
    /// Which edge it shares with the anchor: `Start` or `End`.
    Align align = Align::Start;
    /// False leaves the focus in the anchor, as a search field with results wants.
    bool takes_focus = true;
    Layer layer = Layer::Popup;
};

/// A panel hanging below `anchor`, or above it when the room is there. Implement `content`.
class Dropdown : public Overlay {
protected:
    Dropdown(QWidget* anchor, DropdownOptions options);
    Element position(Element panel) override;

private:
    DropdownOptions options_;
};

} // namespace tarvelin::kit
