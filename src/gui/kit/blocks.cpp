/*
 * Builds the recurring pieces of the interface, from dividers and cards to banners, modal headers
 * and whole pages, by chaining style calls on rows and columns. Each function takes its content by
 * value or as a view, keeps no state between calls and returns a new element for the caller to
 * place or style further. Larger pieces are made from smaller ones, so a change to `card`, `note`
 * or `header_bar` also shows in those built on it. Optional parts go in as empty elements or are
 * switched off with `when`, which keeps the layouts free of branches.
 */
#include "gui/kit/blocks.h"

#include "gui/kit/node.h"

namespace tarvelin::kit {
namespace {

// Empty content is left out, so callers can pass an optional hint on unchecked.
Element note(std::string_view content) {
    return paragraph(content).xs().muted().when(!content.empty());
}

Element optional_icon(std::optional<Icon> glyph, double size) {
    return glyph ? icon(*glyph, size) : Element();
}

} // namespace

Element divider() {
    return row().height(1).fill(Role::Border);
}

Element card(Elements children) {
    return column(std::move(children)).gap(12).pad(16).rounded(kRadius + 2).border().fill(alpha(Role::Secondary, 0.35));
}

Element clickable_card(Elements children, bool selected) {
    // The later `gap`, `pad` and `rounded` replace the roomier values that `card` has set.
    Element box = card(std::move(children)).gap(4).pad(12, 10).rounded().checked(selected, Choice::Radio).focusable();
    return selected ? box.tint(Role::Primary, 1, 0.08) : box.hover_border(alpha(Role::Primary, 0.65));
}

Element list_row(Elements children, bool selected) {
    Element line = row(std::move(children)).gap(8).pad(8, 0).min_height(32).rounded().checked(selected);
    return selected ? line.fill(Role::ActiveRow) : line.hover_fill(Role::Accent);
}

Icon tone_icon(Tone tone) {
    switch (tone) {
    case Tone::Success: return Icon::CircleCheck;
    case Tone::Warning: return Icon::TriangleAlert;
    case Tone::Danger: return Icon::CircleAlert;
    // `Tone::Secondary` ends up here too, as does any tone without a case of its own.
    default: return Icon::Info;
    }
}

Element banner(Tone tone, std::string_view title, std::string_view message, Element action) {
    const Color color = tone_color(tone);
    const bool quiet = tone == Tone::Secondary;
    // The icon keeps to the top, beside the first line of a long message. Its box is 18 high next
    // to a title, and 16 when the smaller message comes first.
    return row({
                   row({icon(tone_icon(tone))}).height(title.empty() ? 16 : 18).color(color).self(Align::Start),
                   column(
                       {
                           paragraph(title).semibold().color(quiet ? Role::Foreground : color).when(!title.empty()),
                           paragraph(message).xs().color(quiet ? Role::Muted : Role::Foreground).when(!message.empty()),
                       })
                       .gap(2)
                       .grow(),
                   std::move(action),
               })
        .gap(8)
        .pad(12, 8)
        .rounded()
        .tint(color, quiet ? 0.25 : 0.45, quiet ? 0.06 : 0.1);
}

Element field(std::string_view caption, Element control, std::string_view hint) {
    return column({text(caption).xs().medium().muted(), std::move(control), note(hint)}).gap(4);
}

Element switch_row(std::string_view title, std::string_view description, Element control) {
    return row({column({paragraph(title).medium(), note(description)}).gap(2).grow(), std::move(control)}).gap(16);
}

Element collapsible(std::string id, Elements heading, bool expanded, Action toggled, Element body,
                    std::string_view tip) {
    Element head = row({icon(expanded ? Icon::ChevronDown : Icon::ChevronRight).muted()}).add(std::move(heading));
    // These calls change `head` in place, so their results can be dropped.
    head.gap(6).pad(6, 0).min_height(28).rounded().hover_fill(Role::Accent);
    head.id(std::move(id)).expanded(expanded).focusable().on_click(std::move(toggled));
    if (!tip.empty())
        head.label(std::string(tip)).tooltip(std::string(tip));
    return column({head, body.when(expanded)}).gap(6);
}

Element empty_state(std::optional<Icon> glyph, std::string_view title, std::string_view hint, Elements actions) {
    // Read before `actions` is moved from below, after which its emptiness would tell nothing.
    const bool has_actions = !actions.empty();
    return column({
                      row({optional_icon(glyph, rem(1.75)).muted()}).pad(0, 0, 0, 4).when(glyph.has_value()),
                      paragraph(title).semibold().when(!title.empty()),
                      note(hint).max_width(420),
                      flow(std::move(actions)).gap(8).justify(Align::Center).pad(0, 8, 0, 0).when(has_actions),
                  })
        .gap(4)
        .pad(24)
        .center()
        .grow();
}

Element header_bar(Elements children) {
    return row(std::move(children)).gap(8).pad(12, 6, 8, 6).min_height(40).border(Role::Border, Bottom);
}

Element footer_bar(Elements children) {
    return row(std::move(children)).gap(8).pad(12, 8).justify(Align::End).border(Role::Border, Top);
}

Element close_cross(std::string tooltip) {
    Element cross = icon_button(Icon::X, std::move(tooltip));
    cross.node().closes = true;
    return cross;
}

Element modal_header(std::optional<Icon> glyph, std::string_view title, Element close_button, Element back_button) {
    // The growing title takes the spare width, which pushes the close button to the right end.
    return header_bar({std::move(back_button), optional_icon(glyph, rem(1)).color(Role::Primary),
                       text(title).semibold().grow(), std::move(close_button)});
}

Element filter_bar(QWidget* input) {
    return row({input}).pad(4, 5).border(Role::Border, Bottom);
}

Element floating_panel(Element content) {
    return column({content.grow()}).fill(Role::Popover).border(Role::InputBorder).rounded(kLargeRadius).shadow();
}

Element page(Elements children, double max_width) {
    // The column grows up to `max_width` and the row centres it in what is left: in a room 1000
    // wide, the padding leaves 960, so a column of 860 has 50 more on either side. The outer
    // `grow` bounds the height, without which there would be nothing to scroll within.
    return scrolling(
               row({column(std::move(children)).gap(16).max_width(max_width).grow()}).justify(Align::Center).pad(20))
        .grow();
}

} // namespace tarvelin::kit
