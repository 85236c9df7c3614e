#pragma once

#include "core/model/formats.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// Which lines of a source file belong to which entry. This works on the text alone, so it also finds entries that do
// not parse. Views point into the lines.

namespace tarvelin {

/// The lines of a file, as `split_lines` gives them.
using SourceLines = std::span<const std::string_view>;

/// Line indexes, counted from 0, `end` excluded. The range of an entry or attribute never ends with a blank line.
struct LineRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const LineRange&) const = default;
};

struct AttributeExtent {
    std::string_view name;
    LineRange lines;
};

struct EntryExtent {
    /// From the key's line to the end of the value, which is where the attributes begin.
    LineRange value_lines;
    /// From the attached comment, if there is one, to the end of the last attribute.
    LineRange lines;
    /// As written: a Fluent term has its "-".
    std::string_view key;
    std::vector<AttributeExtent> attributes;
};

/// Every message and term in file order, repeated keys included.
std::vector<EntryExtent> find_entry_extents(SourceLines lines, SourceFormat format);

/// The key of a line that starts a message.
std::optional<std::string_view> parse_top_level_key(std::string_view line);

/// A line that starts a message: its key, and the offset in the line of the byte after the `=` that follows it.
struct TopLevelKey {
    std::string_view key;
    std::size_t value_offset = 0;
};
std::optional<TopLevelKey> parse_top_level_assignment(std::string_view line);

/// Whether a line may start a message, judged by its first character alone.
bool may_start_top_level_key(std::string_view line);

/// The index after the last continuation line of the `.mf2` entry that starts at `entry_line`.
std::size_t find_mf2_block_end(SourceLines lines, std::size_t entry_line);

} // namespace tarvelin
