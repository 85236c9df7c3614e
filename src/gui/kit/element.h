#pragma once

#include "gui/kit/icons.h"
#include "gui/kit/identity.h"
#include "gui/kit/theme.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace tarvelin::kit {

struct Node;
struct MenuItem;
class Element;

using Elements = std::vector<Element>;
using Action = std::function<void()>;

enum class Align { Start, Center, End, Stretch };

/// Sides of a box, to be combined with `|`.
enum Sides { Left = 1, Top = 2, Right = 4, Bottom = 8, AllSides = 15 };

/// A piece of interface, described rather than constructed: a `View` lays it out, paints it and routes the pointer.
///
///     row({icon(Icon::Lock), text(name).semibold().grow(), tag(count)}).gap(8).pad(12, 8).border().rounded()
///
/// An element is a handle: copies share one description, so put each in one place only. Lengths are pixels.
class Element {
public:
    /// Nothing: takes no room and no gap.
    Element();
    /// Shows a long-lived widget (an input, a list, another view) here. The widget stays its creator's, and is
    /// hidden while no element names it. Inputs take the free width of a row, lists and editors any free room.
    Element(QWidget* widget);

    Element& add(Element child);
    Element& add(Elements children);
    /// Leaves the element out unless `condition` holds.
    Element& when(bool condition);

    // Size. Without any, an element is as large as its content, and fills the width of a column.
    Element& width(double pixels);
    Element& height(double pixels);
    Element& size(double pixels);
    Element& min_width(double pixels);
    Element& max_width(double pixels);
    Element& min_height(double pixels);
    Element& max_height(double pixels);
    /// Takes a share of the free room along the parent's direction, and gives way first when there is none.
    Element& grow(double share = 1);
    /// Never narrower than its content. Otherwise texts are cut with an ellipsis when a row is too tight:
    /// `rigid(false)` lets a control that keeps its width by default, such as a tag, give way in a tight row.
    Element& rigid(bool on = true);
    /// Its place across the parent's direction, in place of the parent's `align`.
    Element& self(Align alignment);

    // Arrangement of children.
    Element& gap(double pixels);
    Element& pad(double all);
    Element& pad(double across, double down);
    Element& pad(double left, double top, double right, double bottom);
    /// Across the direction. Rows centre their children, columns stretch them.
    Element& align(Align alignment);
    /// Along the direction, when no child grows.
    Element& justify(Align alignment);
    /// Centres the children both ways, and the lines of texts inside.
    Element& center();

    // Look of the box.
    Element& fill(Color color);
    /// A 1 px line, drawn inside the box.
    Element& border(Color color = Role::Border, int sides = AllSides);
    /// Rounds the corners that lie between two of `sides`.
    Element& rounded(double radius = kRadius, int sides = AllSides);
    /// Border and fill in one colour at two opacities.
    Element& tint(Color color, double border_opacity = 0.4, double fill_opacity = 0.12);
    Element& shadow();
    Element& opacity(double factor);
    Element& hover_fill(Color color);
    Element& hover_border(Color color);
    Element& hover_color(Color color);
    Element& pressed_fill(Color color);

    // Text and icons, inherited by children. The default is 0.875 rem, regular, in the foreground colour.
    Element& color(Color color);
    Element& muted();
    Element& text_size(double pixels);
    Element& xs();
    Element& medium();
    Element& semibold();
    Element& mono();
    Element& italic();

    // Identity, for screen readers and tests.
    /// The accessibility id, and optionally a second, internal name. Tests find an element by either.
    Element& id(std::string id, std::string name = {});
    /// What a screen reader says. Defaults to the texts inside, else the tooltip.
    Element& label(std::string label);
    /// Plain text, shown even while disabled.
    Element& tooltip(std::string text);
    /// Reports the element as chosen or switched on, to a screen reader as `as`.
    Element& checked(bool on, Choice as = Choice::CheckBox);
    /// Reports the element as a folder that is open or closed.
    Element& expanded(bool open);
    /// Makes the element, in a row of a list that has columns, what a screen reader reads in column `column` of the
    /// row, under that column's header: see `VirtualList::set_columns`.
    Element& cell(int column);
    /// Marks the item that the keyboard is on in a list that it steers; screen readers are told when it moves.
    Element& current(bool on = true);
    /// Makes the radios or tabs inside one Tab stop, the chosen one, that the arrow keys move through and choose
    /// from, and that a screen reader reads as the group `name`.
    Element& group(std::string name);

    // Behaviour. The innermost handler under the pointer wins; it may rebuild or delete the view.
    Element& on_click(Action action);
    /// Called when the pointer really moves over the element, never when the element scrolls under it.
    Element& on_hover(Action action);
    /// The context menu, built when it opens.
    Element& menu(std::function<std::vector<MenuItem>()> items);
    /// Makes it a Tab stop that Space and Enter click. Buttons, switches, tabs and cards already are.
    Element& focusable();
    /// Makes it the modal's default button, the one that goes on: Enter presses it from a field, a radio or a check
    /// box of the modal, where Space alone chooses. One a modal, at most.
    Element& goes_on();
    /// Dims the element and turns off everything inside, widgets included.
    Element& disabled(bool disabled = true);

    Node& node() const { return *node_; }

private:
    std::shared_ptr<Node> node_;
};

Element row(Elements children = {});
Element column(Elements children = {});
/// A row that continues on further lines.
Element flow(Elements children = {});
/// Free room, pushing its neighbours apart.
Element spacer();

/// One line of plain text, cut with an ellipsis when it does not fit.
Element text(std::string_view content);
/// Plain text that wraps and keeps its line breaks.
Element paragraph(std::string_view content);
Element icon(Icon icon, double size = rem(0.875));
/// A turning ring. It costs nothing while out of sight.
Element spinner(double size = rem(0.875));
Element picture(const QIcon& image, double size);

/// One element per item: `column(each(targets, [&](const Target& target) { return text(target.id); }))`.
template <typename Range, typename Make>
Elements each(const Range& items, Make make) {
    Elements elements;
    for (const auto& item : items)
        elements.push_back(make(item));
    return elements;
}

} // namespace tarvelin::kit
