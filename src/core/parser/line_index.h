#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tarvelin {

/// A place in a file. Both count from 1, the column in characters.
struct LineColumn {
    std::size_t line = 1;
    std::size_t column = 1;
    bool operator==(const LineColumn&) const = default;
};

/// Finds the line and column of byte offsets without rereading the text, which must outlive it.
class LineIndex {
public:
    explicit LineIndex(std::string_view text);

    /// An offset past the end means the end; one inside a character means that character.
    LineColumn byte_offset_to_line_col(std::size_t offset) const;

private:
    std::string_view text_;
    std::vector<std::size_t> line_starts_;
};

} // namespace tarvelin
