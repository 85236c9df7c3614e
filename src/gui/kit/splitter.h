#pragma once

#include <QSplitter>

#include <functional>
#include <map>

namespace tarvelin::kit {

struct PaneOptions {
    int size;
    int min;
    int max;
    /// The user dragged the pane to a new size.
    std::function<void(int size)> on_resize{};
};

/// Panes divided by draggable 1 px lines. Hide a pane with `setVisible`; it comes back at its size. While the main
/// pane would have less than two thirds of the length, the others give way as far as their least sizes allow.
class Splitter : public QSplitter {
public:
    Splitter(QWidget* parent, Qt::Orientation orientation);

    /// Adds a pane that keeps its size when the window changes.
    void add_pane(QWidget* pane, PaneOptions options);
    /// Adds the pane that takes what the others leave.
    void add_main(QWidget* pane);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply_sizes();
    void record_sizes();

    std::map<int, PaneOptions> panes_;
};

} // namespace tarvelin::kit
