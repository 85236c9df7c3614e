#pragma once

#include "gui/kit/virtual_list.h"

namespace tarvelin::kit {

struct PickItem {
    enum class Kind { Choice, Header, Separator };

    Kind kind = Kind::Choice;
    std::string id{};
    std::optional<Icon> icon{};
    std::string label{};
    /// Muted text after the label.
    std::string detail{};
    /// Tags or a key badge at the right end.
    Elements trailing{};
    bool strong = false;
    bool indented = false;
    /// Dimmed, and skipped by the highlight.
    bool disabled = false;
    Action on_pick{};
};

/// A list to choose one row from, by pointer or keys. It is as tall as its rows, up to 340 px.
/// For a filter, put `filter_bar(input)` above it and call `set_items` on each edit.
class PickList : public VirtualList {
public:
    PickList(QWidget* parent, const Identity& identity, std::string empty_text = {});

    /// Shows `items` from the top, with the first enabled one highlighted.
    void set_items(std::vector<PickItem> items);
    void set_empty_text(std::string text);
    /// The most height the list asks for; it scrolls beyond.
    void set_max_height(int height);

    /// The position in the items of the highlighted one.
    std::optional<int> highlighted() const { return highlighted_; }
    /// Highlights and reveals an enabled item; any other position is ignored.
    void highlight(int index);

    /// Up and Down move the highlight round the enabled items, Enter picks. For the view's `key_pressed`.
    bool handle(Key key);

    QSize sizeHint() const override;

private:
    Element build_row(int index);
    Element choice_row(int index);
    bool can_pick(int index) const;
    void move_highlight(int index);
    void step(int direction);

    std::vector<PickItem> items_;
    std::string empty_text_;
    int max_height_;
    std::optional<int> highlighted_;
};

} // namespace tarvelin::kit
