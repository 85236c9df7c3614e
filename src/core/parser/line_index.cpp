#include "core/parser/line_index.h"

#include "base/utf8.h"

#include <algorithm>

namespace tarvelin {

LineIndex::LineIndex(std::string_view text) : text_(text), line_starts_{0} {
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', end + 1))
        line_starts_.push_back(end + 1);
}

LineColumn LineIndex::byte_offset_to_line_col(std::size_t offset) const {
    offset = std::min(offset, text_.size());
    while (offset > 0 && offset < text_.size() && is_utf8_continuation(text_[offset]))
        --offset;
    const auto next_line = std::ranges::upper_bound(line_starts_, offset);
    const std::size_t line_start = next_line[-1];
    return {static_cast<std::size_t>(next_line - line_starts_.begin()),
            char_count(text_.substr(line_start, offset - line_start)) + 1};
}

} // namespace tarvelin
