/*
 * Keeps the table of a chunk's columns, each a specification and a range within the data. Stored
 * tables hold lengths only, and `push` turns them into ranges by laying each column behind the one
 * before, so the order of the table is the order of the data. Compressing and uncompressing copy
 * the columns one by one into an output buffer and return a new table for the result.
 */
#include "lattiq/storage/raw_columns.h"

#include "colbin/leb128.h"
#include "lattiq/size_limits.h"
#include "lattiq/storage/deflate.h"

#include <algorithm>

namespace lattiq {

Parsed<RawColumns> RawColumns::parse(Input& input) {
    TRY_ASSIGN(const uint64_t count, input.leb128_u64());
    RawColumns metadata;
    // Nothing is reserved for `count`; a false one ends in an error once the input runs out.
    while (metadata.columns_.size() < count) {
        TRY_ASSIGN(const uint32_t spec, input.leb128_u32());
        TRY_ASSIGN(const uint64_t length, input.leb128_u64());
        metadata.push({spec}, length);
    }
    // Equal neighbours count as sorted, so duplicates are left to `parse_layout`.
    if (!std::ranges::is_sorted(metadata.columns_, &ColumnSpec::sorts_before, &RawColumn::spec))
        return malformed("columns were not in normalized order");
    return metadata;
}

void RawColumns::write(Bytes& out) const {
    colbin::write_unsigned(out, columns_.size());
    for (const RawColumn& column : columns_) {
        colbin::write_unsigned(out, column.spec.word);
        colbin::write_unsigned(out, column.range.len());
    }
}

// Takes the range as given, and `write` stores no starts, so columns must be added in data order
// without gaps.
void RawColumns::add(ColumnSpec spec, Range range) {
    if (!range.empty())
        columns_.push_back({spec, range});
}

bool RawColumns::any_deflated() const {
    return std::ranges::any_of(columns_, &ColumnSpec::is_deflated, &RawColumn::spec);
}

ByteView RawColumns::find(ColumnSpec spec, ByteView data) const {
    // Matches the whole word: a column stored as 0x1D is not found as 0x15.
    const auto column = std::ranges::find(columns_, spec, &RawColumn::spec);
    return column != columns_.end() ? slice(data, column->range) : ByteView();
}

RawColumns RawColumns::compress(ByteView data, Bytes& out, size_t threshold) const {
    RawColumns stored;
    for (const auto& [spec, range] : columns_) {
        // `out` may already hold another table's columns. Only the growth counts as this column's
        // length: from 500 to 620 bytes gives 120.
        const size_t start = out.size();
        const bool deflate = range.len() >= threshold && !spec.is_deflated();
        if (deflate)
            deflate_to(slice(data, range), out);
        else
            append_bytes(out, slice(data, range));
        stored.push(deflate ? spec.deflated() : spec, out.size() - start);
    }
    return stored;
}

Parsed<RawColumns> RawColumns::uncompress(ByteView data, Bytes& out, size_t limit) const {
    RawColumns plain;
    for (const auto& [spec, range] : columns_) {
        const size_t start = out.size();
        // The limit covers all of `out`, including what it held before and columns that are merely
        // copied.
        if (spec.is_deflated())
            TRY(inflate_to(slice(data, range), out, limit));
        else if (out.size() + range.len() > limit)
            return malformed("corrupt or oversized deflate stream");
        else
            append_bytes(out, slice(data, range));
        // Clears the deflate flag, so 0x1D becomes 0x15; plain columns keep their word as it is.
        plain.push(spec.is_deflated() ? spec.normalized() : spec, out.size() - start);
    }
    return plain;
}

void RawColumns::push(ColumnSpec spec, size_t length) {
    const size_t start = total_length();
    // The length may come straight from the input. Saturating keeps a huge one from wrapping round
    // to a small end that would seem to fit the data.
    columns_.push_back({spec, {start, saturating_sum(start, length)}});
}

} // namespace lattiq
