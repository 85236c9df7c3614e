#include "base/shown_text.h"

#include "base/unicode.h"
#include "base/utf8.h"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <vector>

namespace tarvelin {
namespace {

constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kCancelTag = 0xE007F;
constexpr char32_t kTextPresentation = 0xFE0E;
constexpr char32_t kEmojiPresentation = 0xFE0F;
constexpr std::string_view kEllipsis = "…";
constexpr std::string_view kOpeningQuote = "“";
constexpr std::string_view kClosingQuote = "”";

/// One character of the text, or one byte that is not UTF-8.
struct Decoded {
    char32_t code;
    std::string_view bytes;
    bool malformed;
};

std::vector<Decoded> decode(std::string_view text) {
    std::vector<Decoded> decoded;
    decoded.reserve(text.size());
    for (std::string_view rest = text; !rest.empty();) {
        const Utf8Char c = first_char(rest);
        decoded.push_back({c.code, rest.substr(0, c.size), c.code == kReplacementCharacter && c.size == 1});
        rest.remove_prefix(c.size);
    }
    return decoded;
}

/// Letters and symbols that fonts draw as nothing at all, though Unicode does not call them ignorable; Qt lays out
/// the object replacement character as an empty inline object.
bool is_blank_glyph(char32_t c) {
    switch (c) {
    case 0x2800:  // braille pattern blank
    case 0xFFFC:  // object replacement character
    case 0x1D159: // musical symbol null notehead
        return true;
    default: return false;
    }
}

/// The marks that `shown_text` writes a character out between. Written out themselves wherever they stand, so that a
/// text holding "⟨U+202E⟩" never looks like one holding U+202E; so are their deprecated twins, which look the same.
bool is_written_out_bracket(char32_t c) {
    return c == 0x27E8 || c == 0x27E9 || c == 0x2329 || c == 0x232A;
}

bool is_variation_selector(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_VARIATION_SELECTOR);
}

bool is_tag_spec(char32_t c) {
    return c >= 0xE0020 && c <= 0xE007E;
}

bool is_pictograph(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EXTENDED_PICTOGRAPHIC);
}

int joining_type(char32_t c) {
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_JOINING_TYPE);
}

/// The joiners in the two places where the script's own rules give them an effect: after a virama, and (the
/// non-joiner) between two letters that would otherwise join, marks between them passed over.
bool shapes_script(const std::vector<Decoded>& text, std::size_t at) {
    constexpr std::uint8_t kVirama = 9;
    if (at == 0)
        return false;
    if (u_getCombiningClass(static_cast<UChar32>(text[at - 1].code)) == kVirama)
        return true;
    if (text[at].code != kZeroWidthNonJoiner)
        return false;
    std::size_t before = at;
    while (before > 0 && joining_type(text[before - 1].code) == U_JT_TRANSPARENT)
        --before;
    std::size_t after = at + 1;
    while (after < text.size() && joining_type(text[after].code) == U_JT_TRANSPARENT)
        ++after;
    if (before == 0 || after == text.size())
        return false;
    const int left = joining_type(text[before - 1].code);
    const int right = joining_type(text[after].code);
    return (left == U_JT_LEFT_JOINING || left == U_JT_DUAL_JOINING) &&
           (right == U_JT_RIGHT_JOINING || right == U_JT_DUAL_JOINING);
}

/// Walks a text once and says of each hidden character whether the shape keeps it.
class Keeper {
public:
    Keeper(const std::vector<Decoded>& text, TextShape shape) : text_(text), prose_(shape == TextShape::Prose) {}

    bool keeps(std::size_t at) {
        const char32_t c = text_[at].code;
        const bool pictograph_before = pictograph_open_;
        if (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK) != U_GCB_EXTEND)
            pictograph_open_ = is_pictograph(c);
        if (!prose_)
            return false;
        const bool next_is_pictograph = at + 1 < text_.size() && is_pictograph(text_[at + 1].code);
        switch (c) {
        case '\n':
        case '\t': return true;
        case '\r': return at + 1 < text_.size() && text_[at + 1].code == '\n';
        case kZeroWidthJoiner: return (pictograph_before && next_is_pictograph) || shapes_script(text_, at);
        case kZeroWidthNonJoiner: return shapes_script(text_, at);
        default: break;
        }
        if (is_variation_selector(c))
            return picks_a_glyph(at);
        if (!is_tag_spec(c) && c != kCancelTag)
            return false;
        if (at >= kept_tags_end_ && at > 0 && is_pictograph(text_[at - 1].code)) {
            // An emoji tag sequence: a pictograph, the tags that name a region, and the cancel tag.
            std::size_t end = at;
            while (end < text_.size() && is_tag_spec(text_[end].code))
                ++end;
            if (end > at && end < text_.size() && text_[end].code == kCancelTag)
                kept_tags_end_ = end + 1;
        }
        return at < kept_tags_end_;
    }

private:
    /// A variation selector right after the character it picks a picture of: an emoji's colour or text form, or an
    /// ideograph's variant. Any other, and every one after the first, is a hidden character like the rest; a run of
    /// them can spell out a whole hidden text.
    bool picks_a_glyph(std::size_t at) const {
        if (at == 0)
            return false;
        const auto before = static_cast<UChar32>(text_[at - 1].code);
        const char32_t c = text_[at].code;
        if (c == kTextPresentation || c == kEmojiPresentation)
            return u_hasBinaryProperty(before, UCHAR_EMOJI);
        return c >= 0xE0100 && u_hasBinaryProperty(before, UCHAR_UNIFIED_IDEOGRAPH);
    }

    const std::vector<Decoded>& text_;
    bool prose_;
    /// Whether the last character that starts a grapheme cluster was a pictograph, as a joiner of emoji asks.
    bool pictograph_open_ = false;
    std::size_t kept_tags_end_ = 0;
};

std::string written_out(const Decoded& c) {
    if (c.malformed)
        return fmt::format("⟨0x{:02X}⟩", static_cast<unsigned char>(c.bytes.front()));
    return fmt::format("⟨U+{:04X}⟩", static_cast<std::uint32_t>(c.code));
}

bool is_plain_ascii(std::string_view text, TextShape shape) {
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        const bool laid_out = shape == TextShape::Prose && (c == '\n' || c == '\t');
        if ((c < 0x20 || c >= 0x7F) && !laid_out)
            return false;
    }
    return true;
}

/// A piece of a shown line that is never cut: a grapheme cluster, or a written-out character.
struct Unit {
    std::string text;
    std::size_t width;
};

/// Inside quotation marks, the marks themselves are written out as well.
bool written_in_line(const Decoded& c, bool quoted) {
    return c.malformed || is_written_out(c.code) || (quoted && (c.bytes == kOpeningQuote || c.bytes == kClosingQuote));
}

std::vector<Unit> line_units(std::string_view text, bool quoted) {
    const std::vector<Decoded> decoded = decode(text);
    std::vector<Unit> units;
    std::size_t run_start = 0;
    const auto end_run = [&](std::size_t at) {
        if (run_start == at)
            return;
        const std::size_t from = static_cast<std::size_t>(decoded[run_start].bytes.data() - text.data());
        const std::size_t to = at == decoded.size() ? text.size() : decoded[at].bytes.data() - text.data();
        for (const std::string_view grapheme : split_graphemes(text.substr(from, to - from)))
            units.push_back({std::string(grapheme), 1});
    };
    for (std::size_t at = 0; at < decoded.size(); ++at) {
        if (!written_in_line(decoded[at], quoted))
            continue;
        end_run(at);
        std::string shown = written_out(decoded[at]);
        const std::size_t width = char_count(shown);
        units.push_back({std::move(shown), width});
        run_start = at + 1;
    }
    end_run(decoded.size());
    return units;
}

std::string joined(std::vector<Unit>::const_iterator from, std::vector<Unit>::const_iterator to) {
    std::string text;
    for (; from != to; ++from)
        text += from->text;
    return text;
}

/// The units that fit in `most` places, the ellipsis among them, cut where `cut` says.
std::string cut_line(const std::vector<Unit>& units, std::size_t most, LineCut cut) {
    std::size_t width = 0;
    for (const Unit& unit : units)
        width += unit.width;
    if (width <= most)
        return joined(units.begin(), units.end());
    const std::size_t room = most == 0 ? 0 : most - 1;
    const std::size_t head_room = cut == LineCut::End ? room : (room + 1) / 2;
    auto head = units.begin();
    for (std::size_t taken = 0; head != units.end() && taken + head->width <= head_room; ++head)
        taken += head->width;
    auto tail = units.end();
    if (cut == LineCut::Middle) {
        std::size_t used = 0;
        for (auto it = units.begin(); it != head; ++it)
            used += it->width;
        for (; tail != head && used + std::prev(tail)->width <= room; --tail)
            used += std::prev(tail)->width;
    }
    return joined(units.begin(), head) + std::string(kEllipsis) + joined(tail, units.end());
}

} // namespace

bool is_hidden_character(char32_t c) {
    switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR: return true;
    default: break;
    }
    // The Hangul fillers, the grapheme joiner and the variation selectors among them: letters and marks that show
    // nothing.
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || is_blank_glyph(c);
}

bool is_written_out(char32_t c) {
    return is_hidden_character(c) || is_written_out_bracket(c);
}

std::string shown_text(std::string_view text, TextShape shape) {
    if (is_plain_ascii(text, shape))
        return std::string(text);
    const std::vector<Decoded> decoded = decode(text);
    Keeper keeper(decoded, shape);
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < decoded.size(); ++at) {
        const Decoded& c = decoded[at];
        // Asked of every character, so that it follows the clusters.
        const bool kept = keeper.keeps(at);
        if (c.malformed || (is_written_out(c.code) && !kept))
            shown += written_out(c);
        else
            shown += c.bytes;
    }
    return shown;
}

std::string shown_line(std::string_view text, std::size_t most, LineCut cut) {
    if (text.size() <= most && is_plain_ascii(text, TextShape::Line))
        return std::string(text);
    return cut_line(line_units(text, false), most, cut);
}

std::string quoted_line(std::string_view text, std::size_t most, LineCut cut) {
    return std::string(kOpeningQuote) + cut_line(line_units(text, true), most, cut) + std::string(kClosingQuote);
}

} // namespace tarvelin
