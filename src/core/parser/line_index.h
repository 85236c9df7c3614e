#pragma once

#include <cstddef>
#include <string_view>

namespace tarvelin {

/// A place in a file. Both count from 1, the column in characters.
struct LineColumn {
    std::size_t line = 1;
    std::size_t column = 1;
    bool operator==(const LineColumn&) const = default;
};

/// Finds the line and column of byte offsets in a text, which must outlive it. It reads on from the offset asked last,
/// so that a parser asking in file order reads the text once in all; an earlier offset starts again from the top.
class LineIndex {
public:
    explicit LineIndex(std::string_view text) : text_(text) {}

    /// An offset past the end means the end; one inside a character means that character.
    LineColumn byte_offset_to_line_col(std::size_t offset);

private:
    std::string_view text_;
    /// The line feeds before this offset are counted.
    std::size_t searched_ = 0;
    /// The number of the last line found and where it starts.
    std::size_t line_ = 1;
    std::size_t line_start_ = 0;
};

} // namespace tarvelin
