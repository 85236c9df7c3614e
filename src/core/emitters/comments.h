#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// The lines of a comment. A lone CR ends a line too, because it would end a line comment in most syntaxes; a final
/// line break opens no further line.
std::vector<std::string_view> comment_lines(std::string_view comment);

/// How `append_line_comment` treats each line.
enum class CommentLines {
    /// As it is; an empty line leaves the marker and its blank.
    Verbatim,
    /// As it is, but a blank line leaves the marker alone.
    BareWhenBlank,
    /// Trimmed; a blank line leaves the marker alone.
    Trimmed,
    /// Trimmed; blank lines are left out.
    TrimmedNonBlank,
};

/// Appends every line of the comment as `marker`, a blank, the line and a line feed. `marker` includes any indent.
void append_line_comment(std::string& out, std::string_view marker, std::string_view comment,
                         CommentLines style = CommentLines::Trimmed);

/// The text with a blank between every two adjacent hyphens, which XML forbids in a comment.
std::string break_double_hyphens(std::string_view comment);

} // namespace tarvelin
