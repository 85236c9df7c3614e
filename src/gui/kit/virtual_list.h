#pragma once

#include "gui/kit/row_heights.h"
#include "gui/kit/scroll_frame.h"
#include "gui/kit/view.h"

namespace tarvelin::kit {

/// A list of any length that builds only the rows in sight. Rows are elements of any height and may embed
/// widgets; a row that holds the focus stays alive when scrolled away.
///
/// Tell the list about a change of the rows where that change is made, not in `build`: it may ask for any row
/// below its count at any time.
class VirtualList : public ScrollFrame {
public:
    /// `estimated_height` stands in for rows that have not been seen yet.
    VirtualList(QWidget* parent, const Identity& identity, std::function<Element(int row)> build_row,
                int estimated_height = 36);

    int count() const { return heights_.count(); }
    /// Other rows altogether: returns to the top.
    void reset(int count);
    /// The rows changed, perhaps in number: builds them again and keeps the scroll position.
    void refresh(int count);
    void refresh() { refresh(count()); }
    /// Builds and measures one row again.
    void refresh_row(int row);
    /// Replaces `removed` rows at `first` by `added` new ones. What is in sight stays where it is.
    void splice(int first, int removed, int added);
    /// Replaces the rows from `first` on by `count - first` new ones, and keeps the row that was at the top edge
    /// there, or the last row if there are fewer now.
    void replace_from(int first, int count);

    /// Scrolls just far enough to show `row`.
    void reveal(int row);
    /// The view that shows `row`, while the row is built; null otherwise.
    View* live_row(int row) const;
    /// Lets Up and Down move the focus from a row that is one Tab stop to the next such row, for a list whose
    /// owner does not steer it by those keys itself.
    void move_focus_by_arrows() { arrows_move_focus_ = true; }
    /// Makes the rows one Tab stop, the row the keyboard was last on, from which Up and Down move the focus: Tab then
    /// goes past a long list at once.
    void steer_as_one_tab_stop() {
        arrows_move_focus_ = true;
        one_tab_stop_ = true;
    }
    void scroll_to_end();
    bool at_end() const;
    /// Makes the rows that hold cells (`Element::cell`) a table called `name` to screen readers, under these
    /// column headers.
    void set_columns(std::string name, std::vector<std::string> headers) {
        table_name_ = std::move(name);
        columns_ = std::move(headers);
    }
    const std::string& table_name() const { return table_name_; }
    const std::vector<std::string>& columns() const { return columns_; }

    QSize sizeHint() const override;

protected:
    void arrange() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct LiveRow {
        View* view = nullptr;
        bool stale = true;
    };

    void schedule();
    void measure(int row);
    void measure_around(int offset);
    int wanted_offset(int anchor_row, int anchor_shift) const;
    void place_rows();
    /// Leaves only the row that the keyboard was last on in the Tab order, else the first one built.
    void keep_one_tab_stop();

    std::function<Element(int)> build_row_;
    int estimated_height_;
    RowHeights heights_;
    std::map<int, LiveRow> live_;
    std::vector<View*> spare_;
    std::optional<int> reveal_row_;
    bool reveal_end_ = false;
    bool arranging_ = false;
    bool arrows_move_focus_ = false;
    bool one_tab_stop_ = false;
    int tab_row_ = 0;
    std::string table_name_;
    std::vector<std::string> columns_;
};

} // namespace tarvelin::kit
