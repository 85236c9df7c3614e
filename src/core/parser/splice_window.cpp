#include "core/parser/splice_window.h"

#include "base/byte_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tarvelin {
namespace {

/// Where the line before the one that starts at `offset` starts.
std::size_t previous_line_start(std::string_view text, std::size_t offset) {
    if (offset < 2)
        return 0;
    const std::size_t newline = text.rfind('\n', offset - 2);
    return newline == std::string_view::npos ? 0 : newline + 1;
}

/// Where the line after the one that holds `offset` starts; the text's size past its last line.
std::size_t next_line_start(std::string_view text, std::size_t offset) {
    const std::size_t newline = text.find('\n', offset);
    return newline == std::string_view::npos ? text.size() : newline + 1;
}

/// The line feeds in [begin, end): over the half of a large file that lies above an edit in its middle, counting them a
/// byte at a time was a share of the keystroke.
std::size_t count_lines(std::string_view text, std::size_t begin, std::size_t end) {
    return count_byte(text.substr(begin, end - begin), '\n');
}

/// A line by its index, counted from 0, and the offset where it starts in the text before the edit.
struct Line {
    std::size_t index = 0;
    std::size_t offset = 0;
};

/// Finds the lines at which the file before the edit can be cut into pieces that parse alone as they do in the file:
/// an entry starts there, and no comment above it makes it part of the entry before.
class Cuts {
public:
    Cuts(std::string_view text, const std::function<bool(std::size_t)>& starts_entry)
        : text_(text), starts_entry_(starts_entry) {}

    bool at(Line line, std::string_view edited, std::size_t shift) const {
        if (line.index == 0)
            return true;
        if (line.offset >= text_.size())
            return false;
        // Neither text may have a comment just above: it would belong to the entry that starts here.
        if (text_[previous_line_start(text_, line.offset)] == '#' ||
            edited[previous_line_start(edited, line.offset + shift)] == '#')
            return false;
        return starts_entry_(line.index + 1);
    }

    /// The nearest cut at or above `line`, which the edit left as it was.
    Line at_or_above(Line line) const {
        while (!at(line, text_, 0)) {
            line = {line.index - 1, previous_line_start(text_, line.offset)};
        }
        return line;
    }

    /// The nearest cut at or below `line`, or the end of the text; `edited` is the text after the edit, which from
    /// `line` on is the one before moved by `shift` bytes.
    Line at_or_below(Line line, std::string_view edited, std::size_t shift) const {
        while (line.offset < text_.size() && !at(line, edited, shift))
            line = {line.index + 1, next_line_start(text_, line.offset)};
        return line;
    }

private:
    std::string_view text_;
    const std::function<bool(std::size_t)>& starts_entry_;
};

/// Texts are compared a block at a time from either end, several times faster than a byte at a time in a large file.
constexpr std::size_t kBlock = 4096;

std::size_t common_prefix(std::string_view one, std::string_view other) {
    const std::size_t shorter = std::min(one.size(), other.size());
    std::size_t same = 0;
    while (same + kBlock <= shorter && std::memcmp(one.data() + same, other.data() + same, kBlock) == 0)
        same += kBlock;
    while (same < shorter && one[same] == other[same])
        ++same;
    return same;
}

/// The bytes that end both texts, short of the `prefix` they begin with.
std::size_t common_suffix(std::string_view one, std::string_view other, std::size_t prefix) {
    const std::size_t most = std::min(one.size(), other.size()) - prefix;
    std::size_t same = 0;
    while (same + kBlock <= most && std::memcmp(one.data() + one.size() - same - kBlock,
                                                other.data() + other.size() - same - kBlock, kBlock) == 0)
        same += kBlock;
    while (same < most && one[one.size() - 1 - same] == other[other.size() - 1 - same])
        ++same;
    return same;
}

} // namespace

std::string SpliceWindow::piece(std::string_view text, bool edited) const {
    const std::size_t end = edited ? end_after : end_before;
    std::string lead(first_line - 1, '\n');
    lead.append(text.substr(begin, end - begin));
    return lead;
}

std::string SpliceWindow::lifted_piece(std::string_view text, bool edited) const {
    const std::size_t end = edited ? end_after : end_before;
    std::string lead(first_line - 1 - lines_lifted(), '\n');
    lead.append(text.substr(begin, end - begin));
    return lead;
}

std::optional<SpliceWindow> find_splice_window(std::string_view before, std::string_view after,
                                               const std::function<bool(std::size_t line)>& starts_entry) {
    if (before == after)
        return std::nullopt;
    // The changed bytes: [changed, old_end) before, [changed, new_end) after.
    const std::size_t changed = common_prefix(before, after);
    const std::size_t same_end = common_suffix(before, after, changed);
    const std::size_t old_end = before.size() - same_end;
    const std::size_t new_end = after.size() - same_end;
    // Lines added or removed would move every entry below, whose parsed forms carry their lines.
    if (count_lines(before, changed, old_end) != count_lines(after, changed, new_end))
        return std::nullopt;
    // From here on an offset below the change is one in both texts, and one past it is `shift` bytes further after.
    const std::size_t shift = after.size() - before.size();

    const std::size_t first_offset = changed == 0 ? 0 : previous_line_start(before, changed + 1);
    const Line first{count_lines(before, 0, first_offset), first_offset};
    // The line after the one that holds the first unchanged byte, which lies wholly in what did not change.
    const std::size_t after_offset = next_line_start(before, old_end);
    const Line below{first.index + count_lines(before, first_offset, after_offset), after_offset};

    // The entries that the change touches lie between two cuts; one more entry on each side, up to the next cuts,
    // shows that the change left them as they were, and so what lies beyond them.
    const Cuts cuts(before, starts_entry);
    const Line start = cuts.at_or_above(first);
    const Line context_start =
        start.index == 0 ? start : cuts.at_or_above({start.index - 1, previous_line_start(before, start.offset)});
    const Line end = cuts.at_or_below(below, after, shift);
    const Line context_end = end.offset >= before.size()
                                 ? end
                                 : cuts.at_or_below({end.index + 1, next_line_start(before, end.offset)}, after, shift);

    SpliceWindow window;
    window.first_line = context_start.index + 1;
    window.end_line = context_end.offset >= before.size() ? SIZE_MAX : context_end.index + 1;
    window.middle_first = start.index + 1;
    window.middle_end = end.offset >= before.size() ? SIZE_MAX : end.index + 1;
    window.begin = context_start.offset;
    window.end_before = std::min(context_end.offset, before.size());
    window.end_after = window.end_before + shift;
    return window;
}

} // namespace tarvelin
