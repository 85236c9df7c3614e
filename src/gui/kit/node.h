#pragma once

// The inside of an `Element`, for the kit's own files only.

#include "gui/kit/identity.h"
#include "gui/kit/menu.h"

#include <QIcon>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QTextLayout>
#include <QWidget>

#include <limits>

namespace tarvelin::kit {

inline constexpr int kUnbounded = std::numeric_limits<int>::max() / 4;

/// What an element asks for along one axis.
struct Extent {
    std::optional<int> fixed;
    int min = 0;
    int max = kUnbounded;
};

/// The text settings that children inherit.
struct TextStyle {
    std::optional<double> size;
    std::optional<int> weight;
    bool mono = false;
    bool italic = false;
    bool centered = false;
};

/// Sizes that are worked out once per layout.
struct Measures {
    std::optional<int> natural_width;
    std::optional<int> least_width;
    int height_at_width = -1;
    int height = 0;
};

struct Node {
    enum class Kind { Nothing, Row, Column, Flow, Text, Paragraph, Icon, Spinner, Picture, Widget };

    Kind kind = Kind::Nothing;
    Elements children;
    QString text;
    Icon icon{};
    QIcon picture;
    QPointer<QWidget> widget;
    /// For a widget that the view keeps between builds: brings `existing` up to date, or makes one if it is null.
    std::function<QWidget*(QWidget* parent, QWidget* existing)> retain;
    /// Widgets are only kept for an element of the same family.
    const char* family = "";

    Extent width, height;
    double grow = 0;
    bool rigid = false;
    std::optional<Align> self, align;
    Align justify = Align::Start;
    int gap = 0;
    QMargins padding;

    std::optional<Color> fill, border, color, hover_fill, hover_border, hover_color, pressed_fill;
    int border_sides = AllSides;
    double radius = 0;
    int rounded_sides = AllSides;
    double opacity = 1;
    bool shadow = false;
    TextStyle style;

    Identity identity;
    std::optional<bool> checked;
    Choice choice = Choice::CheckBox;
    std::optional<bool> expanded;
    std::optional<int> column;
    bool current = false;
    /// The name of the group of radios or tabs inside, which is one Tab stop.
    std::optional<std::string> group;
    Action on_click, on_hover;
    std::function<Menu()> menu;
    bool focusable = false;
    /// Only closes the modal it is in, which Escape does as well: the modal's focus starts past it.
    bool closes = false;
    /// The button of its modal that goes on, which Enter presses from a control that Enter does nothing to.
    bool goes_on = false;
    bool disabled = false;

    // Filled in by the view.
    QFont font;
    int line_height = 0;
    bool centered = false;
    bool enabled = true;
    QPointer<QWidget> tab_stop;
    Measures measures;
    std::unique_ptr<QTextLayout> lines;
    QRect bounds;

    bool is_text() const { return kind == Kind::Text || kind == Kind::Paragraph; }
};

/// Calls `visit` for `node` and everything inside it, parents first.
void for_each_node(Node& node, const std::function<void(Node&)>& visit);

/// The texts in and below `node`, joined by spaces.
std::string texts_of(Node& node);

/// The label set for `node`, else its texts, else its tooltip.
std::string label_of(Node& node);

} // namespace tarvelin::kit
