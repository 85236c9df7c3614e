#pragma once

#include "gui/kit/controls.h"
#include "gui/kit/view.h"

namespace tarvelin::kit {

struct SelectOption {
    std::string value;
    /// Shown in the closed select and, unless there is a `label`, in the list.
    std::string title;
    std::string label{};
    /// Muted text after the label.
    std::string detail{};
    /// Neighbours with the same group stand under one header.
    std::string group{};
};

struct SearchSelectOptions {
    /// The search field is "<id>.search", a row "<id>.option.<value>".
    Identity identity{};
    std::string placeholder{};
    std::string search_placeholder{};
    std::string empty_text{};
    Size size = Size::Small;
    int min_list_width = 280;
    int max_list_height = 340;
    /// By default an option stays when one of its texts contains the query, in any case.
    std::function<bool(const SelectOption& option, const std::string& query)> matches{};
    /// The user chose an option, which is now the selected one. `select` never calls it.
    std::function<void(const std::string& value)> on_confirm{};
};

/// A select whose list can be searched. Create it once and name it in `build`.
class SearchSelect : public View {
public:
    SearchSelect(QWidget* parent, SearchSelectOptions options);

    void set_options(std::vector<SelectOption> options);
    /// How wide the list opens, at the least; for a select whose room changes.
    void set_min_list_width(int width);
    /// A value that no option has shows the placeholder.
    void select(std::optional<std::string> value);
    const std::optional<std::string>& selected() const { return selected_; }

private:
    class Popup;

    Element build() override;
    bool key_pressed(Key key) override;
    void open_popup();
    void confirm(std::string value);

    SearchSelectOptions options_;
    std::vector<SelectOption> choices_;
    std::optional<std::string> selected_;
    Popup* popup_ = nullptr;
};

} // namespace tarvelin::kit
