#pragma once

#include "base/heap.h"
#include "core/parser/entry_extent.h"
#include "core/parser/line_index.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The line format of `.mf2` files, which carries keys, comments and multi-line bodies. Views point into the file's
// text.

namespace tarvelin {

/// One line of a body: its bytes in the body and where they start in the file. Columns are counted only for the
/// positions that are asked for, which most entries never are.
struct BodySegment {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t line = 0;
    /// The line as the file has it, and the offset in it of the segment's first byte.
    std::string_view source_line;
    std::size_t source_offset = 0;
};

/// An entry whose body is not parsed yet.
struct RawContainerEntry {
    /// Where a byte of the body stands in the file.
    LineColumn position_of(std::size_t body_offset) const;

    std::string_view key;
    /// The MessageFormat 2 source: the entry's lines less their common indentation, joined with line feeds. A view
    /// into the file's text where the entry is one line, as most are, else into `joined`.
    std::string_view body;
    /// The lines joined, for an entry of several.
    std::string joined;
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

/// What a file holds besides its entries.
struct Mf2Container {
    std::vector<std::string> resource_comments;
    std::vector<UnparseableLine> unparseable_lines;
};

/// Hands out the entries of a file one at a time, in file order. One entry object is filled again for each, so that a
/// file of many entries costs no allocation per entry for its body and segments.
class Mf2ContainerReader {
public:
    explicit Mf2ContainerReader(std::string_view text);

    /// How many entries the file holds at most, repeated keys included, counted without reading them: exact unless
    /// lines that are no entry start like one.
    std::size_t upper_entry_count() const;

    /// Reads on to the next entry, which stays valid until the next call; null at the end of the file.
    RawContainerEntry* next_entry();

    /// Complete once `next_entry` has returned null.
    Mf2Container take_rest() && { return std::move(container_); }

private:
    /// Reads a line that starts no entry; returns the index of the next line to read.
    std::size_t read_line(std::size_t index);
    void read_entry(const TopLevelKey& key, std::size_t index);
    void close_resource_comment();

    /// Taken as a table, whose room the next file's lines take again without the allocator merging the small blocks
    /// that the last file's parse freed.
    std::vector<std::string_view, TableAllocator<std::string_view>> lines_;
    std::size_t next_line_ = 0;
    RawContainerEntry entry_;
    Mf2Container container_;
    std::optional<std::string> resource_comment_;
    std::optional<std::string> entry_comment_;
};

} // namespace tarvelin
