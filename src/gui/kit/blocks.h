#pragma once

#include "gui/kit/controls.h"

namespace tarvelin::kit {

/// A 1 px line across a column.
Element divider();

/// A padded, bordered column.
Element card(Elements children);
/// A card that reacts to the pointer and is outlined in the primary colour when selected. Give it an `on_click`.
Element clickable_card(Elements children, bool selected = false);
/// A rounded row of a list, highlighted when selected or hovered. Give it an `on_click`.
Element list_row(Elements children, bool selected = false);

/// A tinted notice with the tone's icon; `Tone::Secondary` is a quiet note. The title may be empty.
Element banner(Tone tone, std::string_view title, std::string_view message, Element action = {});
Icon tone_icon(Tone tone);

/// A control under its caption, with an optional hint below.
Element field(std::string_view caption, Element control, std::string_view hint = {});
/// A title and description with a control, usually a `toggle`, at the right end.
Element switch_row(std::string_view title, std::string_view description, Element control);
/// A heading with a chevron over `body`, which is left out while collapsed. `id` names the heading; `tip`, when
/// given, is its accessible label and tooltip.
Element collapsible(std::string id, Elements heading, bool expanded, Action toggled, Element body,
                    std::string_view tip = {});
/// A centred icon, title, hint and buttons that take the free room.
Element empty_state(std::optional<Icon> icon, std::string_view title, std::string_view hint = {},
                    Elements actions = {});

/// The strip along the top of a pane or modal, with a line below.
Element header_bar(Elements children);
/// The strip along the bottom, with a line above. Its children keep to the right unless one is a `spacer`.
Element footer_bar(Elements children);
/// The cross in a modal's corner. It is a Tab stop, but the focus starts past it, on the modal's first field.
Element close_cross(std::string tooltip);
/// A modal's header: optional back button and icon, the title, and the close button.
Element modal_header(std::optional<Icon> icon, std::string_view title, Element close_button, Element back_button = {});
/// The strip that holds a frameless filter input above a list.
Element filter_bar(QWidget* input);
/// A floating surface with a shadow, as modals, dropdowns and toasts have.
Element floating_panel(Element content);

/// Lets `content` scroll when it is taller than the room it gets; bound it with `grow` or `max_height`. The position
/// survives a refresh; give it an `id` if other scrolling elements of the view come and go. Text styles set
/// outside do not reach the content.
Element scrolling(Element content);
/// A scrolling, padded column that takes the free room and centres its children within `max_width`.
Element page(Elements children, double max_width = 860);

/// Selectable Markdown, as tall as its content. HTML is not interpreted and nothing is loaded: an image shows as its
/// alt text, or its link when it has none. Only web links open, and the address of each shows on hover; a link whose
/// text is not its address asks first, with `set_link_question`'s texts, showing where it leads.
Element markdown(std::string_view source, double text_size = kTextSm);

/// What a link whose text is not its address asks before it opens.
struct LinkQuestion {
    std::string title;
    /// "{address}" and "{host}" stand for where the link leads.
    std::string message;
    std::string open;
    std::string cancel;
};
/// Sets the question of every Markdown link, which the kit has no catalogue to look up.
void set_link_question(LinkQuestion question);

/// Whether a link that shows `text` and leads to `address` opens without a question: only when its text is that
/// very address, give or take the scheme and a closing slash.
bool link_shows_its_address(std::string_view text, std::string_view address);

} // namespace tarvelin::kit
