/*
 * Groups a flat list of raw columns into logical ones in a single pass. Each column is first
 * checked against its predecessor and the data length, then filed at the top level, into the last
 * group, or onto the metadata column before it. The first failure ends the pass.
 */
#include "lattiq/storage/column_layout.h"

#include <spdlog/spdlog.h>

namespace lattiq {
namespace {

Parsed<> check_place(const RawColumn* previous, const RawColumn& column, size_t data_length) {
    if (previous != nullptr && column.range.start != previous->range.end) {
        spdlog::error("it's here: prev {}..{}, next {}..{}", previous->range.start, previous->range.end,
                      column.range.start, column.range.end);
        return malformed("non contiguous columns");
    }
    if (column.range.end > data_length)
        return malformed("data out of range");
    // Equal columns do not sort before each other, so duplicates pass here and are caught by the
    // next check.
    if (previous != nullptr && column.spec.sorts_before(previous->spec))
        return malformed("out of order columns");
    if (previous != nullptr && column.spec == previous->spec)
        return malformed(fmt::format("duplicate column specifications: {}", column.spec.word));
    return {};
}

// A column joins the last group if it has the same id: 0x70 opens a group with id 7, 0x71 and 0x73
// become its members, and 0x80 with id 8 starts the next.
Parsed<> add_column(std::vector<LogicalColumn>& layout, const RawColumn* previous, const RawColumn& column) {
    const bool in_group = !layout.empty() && layout.back().spec.type() == ColumnType::Group;
    const bool joins_group = in_group && layout.back().spec.id() == column.spec.id();
    auto& siblings = joins_group ? layout.back().members : layout;

    if (joins_group && column.spec.type() == ColumnType::Group)
        return malformed("nested group");
    if (column.spec.type() != ColumnType::Value) {
        siblings.push_back({column});
        return {};
    }
    // The metadata must come directly before its values and at the same level. Were it inside a
    // group and the values outside, `siblings.back()` below would be the group instead.
    if (previous == nullptr || previous->spec.type() != ColumnType::ValueMetadata || in_group != joins_group)
        return malformed("raw value column without metadata column");
    if (previous->spec.id() != column.spec.id())
        return malformed("value metadata followed by value column with different column ID");
    // The checks above make the last sibling the metadata column, such as 0x56 for values in 0x57.
    // The values get no entry of their own.
    siblings.back().values = column.range;
    return {};
}

} // namespace

Parsed<std::vector<LogicalColumn>> parse_layout(size_t data_length, std::span<const RawColumn> columns) {
    std::vector<LogicalColumn> layout;
    layout.reserve(columns.size());
    const RawColumn* previous = nullptr;
    for (const RawColumn& column : columns) {
        TRY(check_place(previous, column, data_length));
        TRY(add_column(layout, previous, column));
        previous = &column;
    }
    return layout;
}

} // namespace lattiq
