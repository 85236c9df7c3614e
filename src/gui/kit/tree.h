#pragma once

#include "gui/kit/menu.h"
#include "gui/kit/virtual_list.h"

namespace tarvelin::kit {

struct TreeItem {
    std::string id;
    std::string label;
    bool expanded = false;
    std::vector<TreeItem> children{};
};

struct TreeOptions {
    Identity identity{};
    /// A row's accessibility id is this followed by the item's id.
    std::string row_id_prefix{};
    /// Adds the icon, label and badges to `row`, which is indented and highlighted already, and may label it.
    std::function<void(Element& row, const TreeItem& item, bool selected)> fill_row{};
    /// Runs first on a click. Returning true keeps the tree from selecting and toggling the row.
    std::function<bool(const std::string& id)> on_click{};
    /// The keyboard moved the selection. Clicks and `select` do not call it.
    std::function<void(const std::string& id)> on_navigate{};
    /// A folder was opened or closed, by the user or to reveal a selection.
    std::function<void(const std::string& id, bool expanded)> on_expand{};
    std::function<Menu(const std::string& id)> menu{};
};

/// A tree of 26 px rows with one selection, steered by pointer and arrow keys. Callbacks may replace the items.
class Tree : public VirtualList {
public:
    /// A row in sight or scrolled away, as opposed to one inside a closed folder.
    struct Entry {
        TreeItem* item;
        int depth;
    };

    Tree(QWidget* parent, TreeOptions options);

    /// Keeps the scroll position, and the selection if its id is still there.
    void set_items(std::vector<TreeItem> items);
    const std::vector<Entry>& entries() const { return entries_; }

    /// Selects and reveals an item, opening the folders around it. An unknown id clears the selection.
    void select(std::string id);
    /// The selected id, or the empty text.
    const std::string& selected() const { return selected_; }

    bool is_expanded(const std::string& id) const;
    void set_expanded(std::string id, bool expanded);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    Element build_row(int index);
    void flatten();
    std::optional<int> row_of(const std::string& id) const;
    void click(const std::string& id);
    /// What Enter does: the click's action, expanding a row but never folding it.
    void open(const std::string& id);
    void navigate_to(int index);
    void step_out(int index);

    TreeOptions options_;
    std::vector<TreeItem> items_;
    std::vector<Entry> entries_;
    std::string selected_;
    bool keyboard_focus_ = false;
};

} // namespace tarvelin::kit
