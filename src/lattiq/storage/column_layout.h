#pragma once

#include "lattiq/error.h"
#include "lattiq/storage/raw_columns.h"

#include <span>
#include <vector>

namespace lattiq {

/// A column together with the columns that belong to it.
struct LogicalColumn : RawColumn {
    /// For value metadata: the raw values it describes, empty when none are stored.
    Range values = {};
    /// For a group: the columns whose entries it counts.
    std::vector<LogicalColumn> members = {};
};

/// Checks that `columns` are contiguous, in order, well grouped and within `data_length`, and groups them.
Parsed<std::vector<LogicalColumn>> parse_layout(size_t data_length, std::span<const RawColumn> columns);

} // namespace lattiq
