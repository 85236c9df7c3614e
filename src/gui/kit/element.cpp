/*
 * Records a piece of interface as a tree of nodes, without laying out or painting anything.
 * Factories such as row and text pick a node's kind; the chained setters fill in its fields and
 * return the same handle. They write through a shared pointer, so a change made through one copy
 * shows in the others. The helpers at the end walk a tree to collect its texts and derive what a
 * screen reader says.
 */
#include "gui/kit/element.h"

#include "gui/kit/node.h"

#include <algorithm>

namespace tarvelin::kit {
namespace {

Element make(Node::Kind kind, Elements children = {}) {
    Element element;
    element.node().kind = kind;
    element.node().children = std::move(children);
    return element;
}

} // namespace

// Each new element gets a node of its own, so the setters need no null check. One that was moved
// from has none and must be assigned again before use.
Element::Element() : node_(std::make_shared<Node>()) {}

// A null pointer gives a node of kind Nothing, so an optional widget can be passed unchecked.
Element::Element(QWidget* widget) : Element() {
    node_->kind = widget ? Node::Kind::Widget : Node::Kind::Nothing;
    node_->widget = widget;
}

Element& Element::add(Element child) {
    node_->children.push_back(std::move(child));
    return *this;
}

// The list arrives by value, so its handles can be moved out; their nodes are still shared with
// copies the caller kept.
Element& Element::add(Elements children) {
    std::ranges::move(children, std::back_inserter(node_->children));
    return *this;
}

// Points this handle at a fresh empty node and leaves the old one to other copies. Setters chained
// after a failed condition write to that empty node, so this belongs at the end of a chain.
Element& Element::when(bool condition) {
    if (!condition)
        *this = Element();
    return *this;
}

// Lengths are rounded to whole pixels here: 13.6 is stored as 14.
Element& Element::width(double pixels) {
    node_->width.fixed = qRound(pixels);
    return *this;
}

Element& Element::height(double pixels) {
    node_->height.fixed = qRound(pixels);
    return *this;
}

Element& Element::size(double pixels) {
    return width(pixels).height(pixels);
}

Element& Element::min_width(double pixels) {
    node_->width.min = qRound(pixels);
    return *this;
}

Element& Element::max_width(double pixels) {
    node_->width.max = qRound(pixels);
    return *this;
}

Element& Element::min_height(double pixels) {
    node_->height.min = qRound(pixels);
    return *this;
}

Element& Element::max_height(double pixels) {
    node_->height.max = qRound(pixels);
    return *this;
}

Element& Element::grow(double share) {
    node_->grow = share;
    return *this;
}

Element& Element::rigid(bool on) {
    node_->rigid = on;
    return *this;
}

Element& Element::self(Align alignment) {
    node_->self = alignment;
    return *this;
}

Element& Element::gap(double pixels) {
    node_->gap = qRound(pixels);
    return *this;
}

Element& Element::pad(double all) {
    return pad(all, all);
}

// pad(12, 8) sets 12 left and right and 8 above and below. The shorter forms end in the four-sided
// one, which rounds each side.
Element& Element::pad(double across, double down) {
    return pad(across, down, across, down);
}

Element& Element::pad(double left, double top, double right, double bottom) {
    node_->padding = QMarginsF(left, top, right, bottom).toMargins();
    return *this;
}

Element& Element::align(Align alignment) {
    node_->align = alignment;
    return *this;
}

Element& Element::justify(Align alignment) {
    node_->justify = alignment;
    return *this;
}

// The style flag is for the lines of texts, the other two calls place the children. A later align
// or justify replaces just its own part.
Element& Element::center() {
    node_->style.centered = true;
    return align(Align::Center).justify(Align::Center);
}

Element& Element::fill(Color color) {
    node_->fill = color;
    return *this;
}

Element& Element::border(Color color, int sides) {
    node_->border = color;
    node_->border_sides = sides;
    return *this;
}

Element& Element::rounded(double radius, int sides) {
    node_->radius = radius;
    node_->rounded_sides = sides;
    return *this;
}

// Calls border with its default sides, so it replaces an earlier fill and widens a border that was
// limited to some sides.
Element& Element::tint(Color color, double border_opacity, double fill_opacity) {
    return border(alpha(color, border_opacity)).fill(alpha(color, fill_opacity));
}

Element& Element::shadow() {
    node_->shadow = true;
    return *this;
}

Element& Element::opacity(double factor) {
    node_->opacity = factor;
    return *this;
}

Element& Element::hover_fill(Color color) {
    node_->hover_fill = color;
    return *this;
}

Element& Element::hover_border(Color color) {
    node_->hover_border = color;
    return *this;
}

Element& Element::hover_color(Color color) {
    node_->hover_color = color;
    return *this;
}

Element& Element::pressed_fill(Color color) {
    node_->pressed_fill = color;
    return *this;
}

Element& Element::color(Color color) {
    node_->color = color;
    return *this;
}

Element& Element::muted() {
    return color(Role::Muted);
}

Element& Element::text_size(double pixels) {
    node_->style.size = pixels;
    return *this;
}

Element& Element::xs() {
    return text_size(kTextXs);
}

// Shares one weight field with semibold: the later call wins.
Element& Element::medium() {
    node_->style.weight = 500;
    return *this;
}

Element& Element::semibold() {
    node_->style.weight = 600;
    return *this;
}

Element& Element::mono() {
    node_->style.mono = true;
    return *this;
}

Element& Element::italic() {
    node_->style.italic = true;
    return *this;
}

// Sets both parts: a second call without a name clears the earlier one.
Element& Element::id(std::string id, std::string name) {
    node_->identity.id = std::move(id);
    node_->identity.name = std::move(name);
    return *this;
}

Element& Element::label(std::string label) {
    node_->identity.label = std::move(label);
    return *this;
}

Element& Element::tooltip(std::string text) {
    node_->identity.tooltip = std::move(text);
    return *this;
}

Element& Element::checked(bool on, Choice as) {
    node_->checked = on;
    node_->choice = as;
    return *this;
}

Element& Element::on_click(Action action) {
    node_->on_click = std::move(action);
    return *this;
}

Element& Element::on_hover(Action action) {
    node_->on_hover = std::move(action);
    return *this;
}

Element& Element::menu(std::function<Menu()> items) {
    node_->menu = std::move(items);
    return *this;
}

Element& Element::expanded(bool open) {
    node_->expanded = open;
    return *this;
}

Element& Element::cell(int column) {
    node_->column = column;
    return *this;
}

Element& Element::current(bool on) {
    node_->current = on;
    return *this;
}

Element& Element::group(std::string name) {
    node_->group = std::move(name);
    return *this;
}

Element& Element::focusable() {
    node_->focusable = true;
    return *this;
}

Element& Element::goes_on() {
    node_->goes_on = true;
    return *this;
}

Element& Element::disabled(bool disabled) {
    node_->disabled = disabled;
    return *this;
}

Element row(Elements children) {
    return make(Node::Kind::Row, std::move(children));
}

Element column(Elements children) {
    return make(Node::Kind::Column, std::move(children));
}

Element flow(Elements children) {
    return make(Node::Kind::Flow, std::move(children));
}

Element spacer() {
    return row().grow();
}

// Keeps at most 2000 UTF-16 units, then turns each control character below the space and both
// Unicode separators into one space, so nothing breaks the line: "a\tb\nc" becomes "a b c".
Element text(std::string_view content) {
    // Far more than any screen is wide, and a bound on the cost of shaping a runaway message.
    constexpr qsizetype kLongestLine = 2000;
    Element element = make(Node::Kind::Text);
    QString& line = element.node().text = to_qt(content).left(kLongestLine);
    for (QChar& character : line)
        if (character < u' ' || character == QChar::LineSeparator || character == QChar::ParagraphSeparator)
            character = u' ';
    return element;
}

Element paragraph(std::string_view content) {
    Element element = make(Node::Kind::Paragraph);
    element.node().text = to_qt(content);
    return element;
}

Element icon(Icon icon, double size) {
    Element element = make(Node::Kind::Icon).size(size);
    element.node().icon = icon;
    return element;
}

Element spinner(double size) {
    return make(Node::Kind::Spinner).size(size);
}

Element picture(const QIcon& image, double size) {
    Element element = make(Node::Kind::Picture).size(size);
    element.node().picture = image;
    return element;
}

// Parents come before their children. Children that visit adds to the node it is given are walked
// too, but it must not change the child list of a node further up, which is being iterated.
void for_each_node(Node& node, const std::function<void(Node&)>& visit) {
    visit(node);
    for (const Element& child : node.children)
        for_each_node(child.node(), visit);
}

// Nodes without text are left out, so they add no extra space: "Save", an icon and "Ctrl+S" give
// "Save Ctrl+S".
std::string texts_of(Node& node) {
    QStringList texts;
    for_each_node(node, [&](const Node& inner) {
        if (!inner.text.isEmpty())
            texts << inner.text;
    });
    return texts.join(u' ').toStdString();
}

// An explicit label wins, then the texts inside, then the tooltip, which is how a button with only
// an icon gets its name. The result is empty when all three are.
std::string label_of(Node& node) {
    if (!node.identity.label.empty())
        return node.identity.label;
    const std::string texts = texts_of(node);
    return texts.empty() ? node.identity.tooltip : texts;
}

} // namespace tarvelin::kit
