#pragma once

#include "core/parser/line_index.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The line format of `.mf2` files, which carries keys, comments and multi-line bodies. Views point into the file's
// text.

namespace tarvelin {

/// One line of a body: its bytes in the body and where they start in the file.
struct BodySegment {
    std::size_t start = 0;
    std::size_t end = 0;
    LineColumn position;
};

/// An entry whose body is not parsed yet.
struct RawContainerEntry {
    /// Where a byte of the body stands in the file.
    LineColumn position_of(std::size_t body_offset) const;

    std::string_view key;
    /// The MessageFormat 2 source: the entry's lines less their common indentation, joined with line feeds.
    std::string body;
    /// Never empty.
    std::vector<BodySegment> segments;
    std::optional<std::string> comment;
    /// The number of the line that holds the key.
    std::size_t line = 0;
};

/// A line that is neither blank, nor a comment, nor part of an entry, without the whitespace around it.
struct UnparseableLine {
    std::string_view text;
    LineColumn position;
};

struct Mf2Container {
    std::vector<RawContainerEntry> entries;
    std::vector<std::string> resource_comments;
    std::vector<UnparseableLine> unparseable_lines;
};

Mf2Container read_mf2_container(std::string_view text);

} // namespace tarvelin
