#pragma once

#include "lattiq/bytes.h"
#include "lattiq/error.h"
#include "lattiq/storage/column_spec.h"
#include "lattiq/storage/input.h"

#include <vector>

namespace lattiq {

/// One column of a chunk and where it lies in the chunk's column data.
struct RawColumn {
    ColumnSpec spec;
    Range range;

    bool operator==(const RawColumn&) const = default;
};

/// The column metadata of a chunk. Wherever `data` is asked for, it holds at least `total_length()` bytes.
class RawColumns {
public:
    static Parsed<RawColumns> parse(Input& input);
    void write(Bytes& out) const;

    /// Lists a column that has just been encoded, unless it came to no bytes.
    void add(ColumnSpec spec, Range range);

    const std::vector<RawColumn>& columns() const { return columns_; }
    size_t total_length() const { return columns_.empty() ? 0 : columns_.back().range.end; }
    bool any_deflated() const;

    /// The bytes of the column with exactly this spec; empty when there is none.
    ByteView find(ColumnSpec spec, ByteView data) const;

    /// Appends the columns to `out`, deflating those of at least `threshold` bytes, and describes what it appended.
    RawColumns compress(ByteView data, Bytes& out, size_t threshold) const;
    /// Appends the columns to `out`, all of them plain, and describes what it appended. Fails when `out` would
    /// grow beyond `limit` bytes.
    Parsed<RawColumns> uncompress(ByteView data, Bytes& out, size_t limit) const;

private:
    void push(ColumnSpec spec, size_t length);

    std::vector<RawColumn> columns_;
};

/// Encoded columns: the metadata and the data it describes.
struct EncodedColumns {
    RawColumns meta;
    Bytes data;
};

} // namespace lattiq
