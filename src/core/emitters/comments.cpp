/*
 * Splits comments into lines, prints them behind a line comment marker, and breaks up hyphens for
 * XML.
 */
#include "core/emitters/comments.h"

#include "base/text.h"

namespace tarvelin {

// The lines are views into `comment`, so its text must outlive them.
std::vector<std::string_view> comment_lines(std::string_view comment) {
    std::vector<std::string_view> lines;
    while (!comment.empty()) {
        // An empty line is kept: "a\r\n\nb" gives "a", "" and "b".
        lines.push_back(comment.substr(0, comment.find_first_of("\r\n")));
        comment.remove_prefix(lines.back().size());
        if (!comment.empty())
            comment.remove_prefix(comment.starts_with("\r\n") ? 2 : 1);
    }
    return lines;
}

void append_line_comment(std::string& out, std::string_view marker, std::string_view comment, CommentLines style) {
    const bool keeps_blanks = style == CommentLines::Verbatim || style == CommentLines::BareWhenBlank;
    for (const std::string_view line : comment_lines(comment)) {
        const std::string_view trimmed = trim(line);
        if (trimmed.empty() && style == CommentLines::TrimmedNonBlank)
            continue;
        out += marker;
        // For a line of blanks alone, only `Verbatim` goes on past the marker.
        if (!trimmed.empty() || style == CommentLines::Verbatim)
            out.append(" ").append(keeps_blanks ? line : trimmed);
        out += '\n';
    }
}

std::string break_double_hyphens(std::string_view comment) {
    std::string text;
    text.reserve(comment.size());
    for (const char c : comment) {
        // Looks at the output rather than the input, so a run is broken throughout: `---` becomes
        // `- - -`.
        if (c == '-' && text.ends_with('-'))
            text += ' ';
        text += c;
    }
    return text;
}

} // namespace tarvelin
