#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What the window shows of a text that came from outside: a project's name, a path, a diagnostic, a model's answer.
// Characters that show as nothing or that move other characters about (controls, format characters such as the
// bidirectional overrides, the line and paragraph separators, the ignorable ones such as the Hangul fillers and the
// variation selectors, and the few that fonts draw blank) would let such a text pass for something else, so they are
// written out, as ⟨U+202E⟩. The brackets of that form are written out too wherever they stand, so that no text can
// pass for one that holds such a character. Every view asks these functions; none keeps a list of its own.

namespace tarvelin {

/// Where a text is shown.
enum class TextShape {
    /// A name, a path or a label: one line, and every control, format and separator character written out, line
    /// breaks, tabs and joiners included.
    Line,
    /// A message of several lines, as the chat shows one: line feeds (with a carriage return before them) and tabs
    /// lay it out and stay. So do the joiners that make one picture of an emoji sequence or shape a script (after a
    /// virama, or between letters that join), the tags of an emoji flag, and one variation selector that picks an
    /// emoji's or an ideograph's form. Every other one is written out.
    Prose,
};

/// Whether a character shows nothing or moves others: Unicode's general categories Cc, Cf, Zl and Zp, its
/// Default_Ignorable_Code_Point, and the letters and symbols that fonts draw blank.
bool is_hidden_character(char32_t c);
/// Whether `shown_text` writes a character out in a line: the hidden ones, and the brackets that it writes them
/// between.
bool is_written_out(char32_t c);

/// The text with the characters that `is_written_out` names written out as "⟨U+202E⟩", except those that `shape`
/// keeps, and a byte that is not UTF-8 as "⟨0xFF⟩". Everything else (letters, marks, emoji, spaces) stays.
std::string shown_text(std::string_view text, TextShape shape = TextShape::Line);

/// Which part of a long line is left out.
enum class LineCut {
    /// A name keeps its start.
    End,
    /// A path keeps its start and its last folders.
    Middle,
};

/// `shown_text` of a line, at most `most` characters long: a longer one loses characters where `cut` says, to an
/// ellipsis. A written-out character is never cut in two.
std::string shown_line(std::string_view text, std::size_t most, LineCut cut = LineCut::End);

/// `shown_line` between quotation marks; quotation marks of the same kind inside it are written out, so that the
/// quoted text visibly ends where the marks say.
std::string quoted_line(std::string_view text, std::size_t most, LineCut cut = LineCut::End);

} // namespace tarvelin
