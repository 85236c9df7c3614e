#pragma once

#include "gui/kit/overlay.h"
#include "gui/kit/text_input.h"
#include "gui/studio/toolbar_search.h"

namespace tarvelin {

/// The toolbar's search results, hanging below the search box. It never takes the focus, so that a click on a
/// result reaches it before the box's focus loss would close it.
class SearchDropdown : public kit::Dropdown {
public:
    SearchDropdown(QWidget* anchor, const StudioState& state, ToolbarSearch& search);

    /// Opens, refreshes or closes it as the search says.
    void follow();

private:
    kit::Element content() override;
    kit::Element header_row(const SearchGroupHeader& header, bool several_projects) const;
    kit::Element hit_row(std::size_t index, const SearchHitRow& row, bool several_projects);
    void cancel() override;

    const StudioState& state_;
    ToolbarSearch& search_;
};

/// The search box of the toolbar, with its dropdown.
class ToolbarSearchBox : public kit::View {
public:
    ToolbarSearchBox(QWidget* parent, const StudioState& state, ToolbarSearch& search);

    kit::TextInput* input() const { return input_; }

protected:
    kit::Element build() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ToolbarSearch& search_;
    kit::TextInput* input_;
    SearchDropdown* dropdown_;
};

} // namespace tarvelin
