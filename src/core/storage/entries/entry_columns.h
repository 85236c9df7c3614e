#pragma once

#include "core/storage/sql/row.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The columns of an `entries` row, named once: the statements that write a row and the readers that read one are
// made from this table, so that a new column is one row here and one value where the row's values are made.

namespace tarvelin {

enum class EntryColumn : std::uint8_t {
    ProjectId,
    Locale,
    Kind,
    Key,
    FileId,
    RawBody,
    Attributes,
    Comment,
    SemanticHash,
    /// None where it is the raw body, which readers take in its place.
    Preview,
    IsEmpty,
    IrCache,
    Diagnostics,
    LastChangeHash,
    UpdatedAt,
};

struct EntryColumnInfo {
    EntryColumn column;
    std::string_view name;
    /// In the unique key, which an upsert finds the row by and leaves as it is.
    bool identifies = false;
};

inline constexpr std::array kEntryColumns{
    EntryColumnInfo{EntryColumn::ProjectId, "project_id", true},
    EntryColumnInfo{EntryColumn::Locale, "locale", true},
    EntryColumnInfo{EntryColumn::Kind, "entry_kind", true},
    EntryColumnInfo{EntryColumn::Key, "entry_key", true},
    EntryColumnInfo{EntryColumn::FileId, "file_id"},
    EntryColumnInfo{EntryColumn::RawBody, "raw_body"},
    EntryColumnInfo{EntryColumn::Attributes, "attributes_json"},
    EntryColumnInfo{EntryColumn::Comment, "comment"},
    EntryColumnInfo{EntryColumn::SemanticHash, "semantic_hash"},
    EntryColumnInfo{EntryColumn::Preview, "preview"},
    EntryColumnInfo{EntryColumn::IsEmpty, "is_empty"},
    EntryColumnInfo{EntryColumn::IrCache, "ir_cache"},
    EntryColumnInfo{EntryColumn::Diagnostics, "diagnostics_json"},
    EntryColumnInfo{EntryColumn::LastChangeHash, "last_change_hash"},
    EntryColumnInfo{EntryColumn::UpdatedAt, "updated_at"},
};

constexpr bool entry_columns_in_order() {
    for (std::size_t at = 0; at < kEntryColumns.size(); ++at) {
        if (static_cast<std::size_t>(kEntryColumns[at].column) != at)
            return false;
    }
    return kEntryColumns.size() == static_cast<std::size_t>(EntryColumn::UpdatedAt) + 1;
}
static_assert(entry_columns_in_order(), "every entry column has its row in kEntryColumns, in the enumeration's order");

constexpr std::string_view entry_column_name(EntryColumn column) {
    return kEntryColumns[static_cast<std::size_t>(column)].name;
}

/// The row moved to the named column of the query, which must select it.
inline sql::Row& at(sql::Row& row, EntryColumn column) {
    return row.at(entry_column_name(column));
}

/// "INSERT INTO entries (every column) VALUES {}", for `insert_rows`; the values in the table's order.
const std::string& entry_insert_statement();
/// The insert of one row that rewrites the row of its key if there is one, and gives its id.
const std::string& entry_upsert_statement();

} // namespace tarvelin
