/*
 * Builds small interface controls as `Element` values: each function starts from a `row`, chains
 * style calls on it and returns the result, keeping no state between calls. Buttons share one
 * frame that sets height, text size and colours by variant, while tags, chips and key badges start
 * from one small label and override parts of it. Selection is passed in as an argument, so showing
 * a different state means building the control again.
 */
#include "gui/kit/controls.h"

#include "base/text.h"

#include <algorithm>

namespace tarvelin::kit {
namespace {

constexpr double kSmallRadius = 4;
// Far more than half the height of the parts it rounds (6, 14 and 18), so their ends come out as
// half circles.
constexpr double kPill = 999;

Element button_frame(Elements content, Variant variant, Size size) {
    Element frame = row(std::move(content)).height(control_height(size)).justify(Align::Center).rigid().focusable();
    frame.rounded(size == Size::ExtraSmall ? 5 : kRadius).text_size(control_text_size(size)).medium();
    switch (variant) {
    case Variant::Primary:
        return frame.color(Role::OnButton)
            .fill(Role::Button)
            .hover_fill(Role::ButtonHover)
            .pressed_fill(Role::ButtonPressed);
    case Variant::Danger:
        return frame.color(Role::OnPrimary)
            .fill(Role::Danger)
            .hover_fill(alpha(Role::Danger, 0.88))
            .pressed_fill(Role::Danger);
    // An outlined button is a ghost button with a border and a background: it falls through to the
    // same text, hover and pressed colours below.
    case Variant::Outline: frame.border(Role::InputBorder).fill(Role::Background); [[fallthrough]];
    case Variant::Ghost: break;
    }
    return frame.color(Role::Foreground).hover_fill(Role::Accent).pressed_fill(Role::Border);
}

double button_icon_size(Size size) {
    return size == Size::ExtraSmall ? 12 : 14;
}

Element small_label(std::string_view label) {
    return row({text(label)}).height(18).pad(6, 0).rounded(kSmallRadius).xs().medium().rigid();
}

/// "ctrl-shift-p" as "Ctrl+Shift+P".
std::string keystroke_text(std::string_view shortcut) {
    constexpr std::pair<std::string_view, std::string_view> kModifiers[] = {
        {"ctrl-", "Ctrl+"}, {"alt-", "Alt+"}, {"shift-", "Shift+"}, {"cmd-", "Super+"}, {"super-", "Super+"}};
    std::string modifiers;
    // Moves one leading modifier from `shortcut` to `modifiers`. A shortcut that is nothing but
    // the modifier's own text is left alone, so that something remains as the key: "ctrl-" gives
    // "Ctrl-".
    const auto take_modifier = [&](const auto& modifier) {
        if (!shortcut.starts_with(modifier.first) || shortcut == modifier.first)
            return false;
        shortcut.remove_prefix(modifier.first.size());
        modifiers += modifier.second;
        return true;
    };
    // Each round takes the first entry of the table that matches and then starts over, so
    // modifiers keep the order they were written in, not the table's. "ctrl-shift-p" becomes
    // "shift-p", then "p", where no entry matches and the loop ends. Matching is case-sensitive.
    while (std::ranges::any_of(kModifiers, take_modifier)) {
    }
    std::string key(shortcut);
    // Only the first character is raised: "escape" gives "Escape". An empty shortcut has none and
    // gives an empty text.
    if (!key.empty())
        key[0] = ascii_upper(key[0]);
    return modifiers + key;
}

} // namespace

int control_height(Size size) {
    return size == Size::ExtraSmall ? 22 : size == Size::Small ? 28 : 32;
}

double control_text_size(Size size) {
    return size == Size::ExtraSmall ? kTextXs : kTextSm;
}

Color tone_color(Tone tone) {
    // Without a `default`, a compiler can warn when a new tone is not handled here. Secondary
    // leaves the switch for the muted colour.
    switch (tone) {
    case Tone::Primary: return Role::Primary;
    case Tone::Info: return Role::Info;
    case Tone::Success: return Role::Success;
    case Tone::Warning: return Role::Warning;
    case Tone::Danger: return Role::Danger;
    case Tone::Secondary: break;
    }
    return Role::Muted;
}

Element button(std::optional<Icon> glyph, std::string_view label, Variant variant, Size size) {
    return button_frame({glyph ? icon(*glyph, button_icon_size(size)) : Element(), text(label)}, variant, size)
        .gap(size == Size::ExtraSmall ? 4 : 6)
        .pad(size == Size::ExtraSmall ? 8
             : size == Size::Small    ? 11
                                      : 14,
             0);
}

Element button(std::string_view label, Variant variant, Size size) {
    return button(std::nullopt, label, variant, size);
}

// The control height serves as the width too, which makes the button square. The icon stays at 14
// in every size, and a ghost one is muted until hovered, in place of the frame's foreground
// colour.
Element icon_button(Icon glyph, std::string tooltip, Variant variant, Size size) {
    Element frame =
        button_frame({icon(glyph, 14)}, variant, size).width(control_height(size)).tooltip(std::move(tooltip));
    return variant == Variant::Ghost ? frame.muted().hover_color(Role::Foreground) : frame;
}

Element choice_button(std::string_view label, bool chosen, Size size) {
    // The border keeps a chosen button exactly as wide as an outlined one.
    return chosen ? button(label, Variant::Primary, size).border(kTransparent).checked(true, Choice::Radio)
                  : button(label, Variant::Outline, size).checked(false, Choice::Radio);
}

// A click does not move the knob; it only reports the opposite of the `on` captured here. The
// caller has to build a new toggle with the new value, or a second click reports the same value
// again. `toggled` is called unchecked, so it must hold a function.
Element toggle(bool on, std::function<void(bool)> toggled) {
    return row({row().size(14).rounded(kPill).fill(on ? Role::OnPrimary : Role::Background)})
        .width(32)
        .height(18)
        .pad(2)
        .rigid()
        .rounded(kPill)
        .justify(on ? Align::End : Align::Start)
        .fill(on ? Role::Primary : alpha(Role::Muted, 0.45))
        .checked(on)
        .focusable()
        .on_click([on, toggled = std::move(toggled)] { toggled(!on); });
}

Element segmented(Elements segments) {
    return row(std::move(segments)).gap(2).pad(2).rounded(kRadius + 1).fill(Role::SegmentTrack).rigid();
}

Element segment(std::string_view label, bool selected, std::optional<Icon> glyph) {
    Element tab = row({glyph ? icon(*glyph) : Element(), text(label)}).gap(6).height(24).pad(10, 0).rounded(5);
    tab.justify(Align::Center).medium().checked(selected, Choice::Radio).focusable();
    // The unselected segment carries an invisible border, so that selecting it does not change its
    // size.
    return selected ? tab.fill(Role::Background).border().color(Role::Foreground)
                    : tab.border(kTransparent).muted().hover_color(Role::Foreground);
}

Element tag(std::string_view label, Tone tone) {
    const Color color = tone_color(tone);
    // The secondary tone uses its muted colour for the fill alone; its text takes the stronger
    // foreground colour.
    return small_label(label)
        .fill(alpha(color, 0.15))
        .color(tone == Tone::Secondary ? alpha(Role::Foreground, 0.8) : color);
}

Element outline_tag(std::string_view label) {
    return small_label(label).border(Role::Border).color(alpha(Role::Foreground, 0.8));
}

Element status_chip(std::string_view label, Color color) {
    // These calls come after those in `small_label` and replace its height of 18 and its padding.
    return small_label(label).height(20).pad(rem(0.375), 0).tint(color).color(color);
}

Element removable_tag(std::string_view label, Element remove_button) {
    return row({text(label), remove_button.size(18)})
        .gap(4)
        .height(24)
        .pad(8, 0, 2, 0)
        .rounded()
        .border()
        .fill(Role::Secondary)
        .xs()
        .medium()
        .rigid();
}

Element key_badge(std::string_view shortcut) {
    return small_label(keystroke_text(shortcut)).pad(5, 0).tint(Role::Muted, 0.25, 0.08).muted();
}

Element progress_bar(double fraction, Color color) {
    // Clamping keeps both shares below from going negative: 0.25 splits the bar into 0.25 and
    // 0.75, and 1.7 counts as 1, leaving 0 for the rest.
    const double done = std::clamp(fraction, 0.0, 1.0);
    return row({row().grow(done).height(6).rounded(kPill).fill(color), row().grow(1 - done)})
        .height(6)
        .grow()
        .rounded(kPill)
        .fill(alpha(Role::Muted, 0.18));
}

} // namespace tarvelin::kit
