#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// Two edits of one text made into one.
struct LineMerge {
    std::string text;
    /// Places where both edits changed the same lines, or inserted at the same place. Neither is dropped there: the
    /// lines of `theirs` come first, then those of `ours`.
    std::size_t conflicts = 0;
};

/// Lines `begin` to `end` of a text became lines `from` to `to` of another.
struct LineChange {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t from = 0;
    std::size_t to = 0;
};

/// The lines of `text`, each with its line feed; a last line without one has none.
std::vector<std::string_view> lines_of(std::string_view text);

/// The bytes of the whole lines that all of `texts` share at their start (`head`), and then at their end (`tail`):
/// found by comparing bytes, so that a change of a few lines in a text of megabytes is compared line by line only
/// between.
struct SharedLines {
    std::size_t head = 0;
    std::size_t tail = 0;
};
SharedLines shared_lines(std::initializer_list<std::string_view> texts);

/// The changes from `before` to `after`, compared line by line, in their order: the fewest lines taken out and put in,
/// or the whole stretch between the lines alike at the start and at the end where too many differ.
std::vector<LineChange> diff_lines(const std::vector<std::string_view>& before,
                                   const std::vector<std::string_view>& after);

/// Applies the changes from `base` to `ours` and those from `base` to `theirs`, compared line by line, to `base`.
/// Changes of different lines never meet, however near; a line feed is part of its line.
LineMerge merge_lines(std::string_view base, std::string_view ours, std::string_view theirs);

} // namespace tarvelin
