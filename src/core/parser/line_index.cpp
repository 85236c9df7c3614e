/*
 * Turns a byte offset into a line and column by counting line feeds on from where the last search
 * stopped, then characters from the start of that line.
 */
#include "core/parser/line_index.h"

#include "base/utf8.h"

#include <algorithm>

namespace tarvelin {

LineColumn LineIndex::byte_offset_to_line_col(std::size_t offset) {
    offset = std::min(offset, text_.size());
    while (offset > 0 && offset < text_.size() && is_utf8_continuation(text_[offset]))
        --offset;
    if (offset < line_start_)
        *this = LineIndex(text_);
    // A line feed ends its own line: in "a\nb" offset 1 is 1:2 and offset 2 is 2:1.
    for (std::size_t end = text_.find('\n', searched_); end < offset; end = text_.find('\n', end + 1)) {
        ++line_;
        line_start_ = end + 1;
    }
    searched_ = std::max(searched_, offset);
    return {line_, char_count(text_.substr(line_start_, offset - line_start_)) + 1};
}

} // namespace tarvelin
