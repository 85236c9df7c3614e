#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Where a file edited in one place can be parsed again by itself: the entries that the changed bytes touch, between
// lines at which the file can be cut, and one more entry on either side. Whoever keeps a parse of the whole file
// parses that window of both texts, and may splice the window's entries into its parse only where they show that the
// change stayed within them; the rest of the file parses as it did.

namespace tarvelin {

/// Lines are counted from 1 and offsets are the text's bytes; a line past the end of the text is `SIZE_MAX`.
struct SpliceWindow {
    /// The entries of the parse before that start on these lines, [first_line, end_line), are the window's.
    std::size_t first_line = 1;
    std::size_t end_line = SIZE_MAX;
    /// Those starting on these lines hold the change; the others of the window only show where it stopped.
    std::size_t middle_first = 1;
    std::size_t middle_end = SIZE_MAX;
    /// The window's bytes: [begin, end_before) in the text before the edit, [begin, end_after) in the text after it.
    std::size_t begin = 0;
    std::size_t end_before = 0;
    std::size_t end_after = 0;

    bool holds(std::size_t line) const { return line >= first_line && line < end_line; }

    /// Whether an entry of the window that started at `line` before may take what the window's parse gives after the
    /// edit: in the middle, one that keeps its key; around it, only one that parses as it did.
    bool may_take(std::size_t line, bool same_key, bool same_entry) const {
        return line >= middle_first && line < middle_end ? same_key : same_entry;
    }

    /// The window of the text before the edit or after it, behind as many empty lines as come before it, so that
    /// what parses from it has the lines and columns it has in the file.
    std::string piece(std::string_view text, bool edited) const;
    /// The same behind one line feed alone where the window does not start the text, for a parse whose lines are then
    /// moved down by `lines_lifted`: behind every line above it, a window in the middle of a large file took longer to
    /// parse than the window itself.
    std::string lifted_piece(std::string_view text, bool edited) const;
    std::size_t lines_lifted() const { return first_line > 2 ? first_line - 2 : 0; }
};

/// Entries of one kind, by their indexes in the list that a parse made of them.
struct EntryRange {
    std::size_t begin = 0;
    std::size_t end = 0;

    std::size_t size() const { return end - begin; }
};

/// The entries of `range` that start on the lines [first, last), of entries whose lines rise (`lines_rise`), by
/// `line_of(entry)`, the line an entry starts on.
template <class Entries, class LineOf>
EntryRange entries_on_lines(const Entries& entries, EntryRange range, std::size_t first, std::size_t last,
                            LineOf line_of) {
    const auto begin = entries.begin() + static_cast<std::ptrdiff_t>(range.begin);
    const auto end = entries.begin() + static_cast<std::ptrdiff_t>(range.end);
    const auto low = std::partition_point(begin, end, [&](const auto& entry) { return line_of(entry) < first; });
    const auto high = std::partition_point(low, end, [&](const auto& entry) { return line_of(entry) < last; });
    return {static_cast<std::size_t>(low - entries.begin()), static_cast<std::size_t>(high - entries.begin())};
}

/// Whether entries of one kind, in the order of their parse, can be found by their lines: each has its line, and
/// each starts below the one before. A key defined again further on would leave its entry in the place of the first
/// definition with the line of the last.
template <class Entries, class LineOf>
bool lines_rise(const Entries& entries, LineOf line_of) {
    std::size_t last = 0;
    for (const auto& entry : entries) {
        const std::optional<std::size_t>& line = line_of(entry);
        if (!line || *line <= last)
            return false;
        last = *line;
    }
    return true;
}

/// The window around the bytes in which `before` and `after` differ, given whether an entry of the parse of `before`
/// starts at a line. None where the edit adds or removes lines, which would move every entry below it, or where the
/// texts are the same.
std::optional<SpliceWindow> find_splice_window(std::string_view before, std::string_view after,
                                               const std::function<bool(std::size_t line)>& starts_entry);

} // namespace tarvelin
