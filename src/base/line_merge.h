#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvelin {

/// Two edits of one text made into one.
struct LineMerge {
    std::string text;
    /// Places where both edits changed the same lines, or inserted at the same place. Neither is dropped there: the
    /// lines of `theirs` come first, then those of `ours`.
    std::size_t conflicts = 0;
};

/// Applies the changes from `base` to `ours` and those from `base` to `theirs`, compared line by line, to `base`.
/// Changes of different lines never meet, however near; a line feed is part of its line.
LineMerge merge_lines(std::string_view base, std::string_view ours, std::string_view theirs);

} // namespace tarvelin
