/*
 * Replaces long change hashes with short names by giving each distinct hash a row in change_names
 * and using that row's number, as digits in a blob, for the name. change_name does this for one
 * hash at a time, while name_stored_changes creates the table and converts the rows that still
 * hold hashes.
 */
#include "core/storage/documents/change_names.h"

#include <fmt/format.h>

namespace tarvelin {
namespace {

/// A change's name: the number of its row, in digits.
constexpr const char* kNameOfRow = "CAST(CAST(n.id AS TEXT) AS BLOB)";

} // namespace

Result<sql::Blob> change_name(sql::Database& database, std::span<const std::uint8_t> hash) {
    const sql::Blob bytes(hash.begin(), hash.end());
    // A hash that is already known keeps its row, and with it its name; the query below then finds
    // the row in either case. Row 42 gives the two-byte blob "42".
    TRY(database.execute("INSERT INTO change_names (hash) VALUES (?1) ON CONFLICT (hash) DO NOTHING", {bytes}));
    return database.query_one(fmt::format("SELECT {} FROM change_names n WHERE n.hash = ?1", kNameOfRow), {bytes},
                              [](sql::Row& row) { return row.blob(); });
}

Result<> name_stored_changes(sql::Database& database) {
    // The table must be filled before the updates below, which look their hashes up in it. UNION
    // drops duplicates within and between the columns, so the UNIQUE constraint holds.
    TRY(database.execute_script(R"sql(
CREATE TABLE change_names (
    id INTEGER PRIMARY KEY,
    hash BLOB NOT NULL UNIQUE
);
INSERT INTO change_names (hash)
SELECT last_change_hash FROM entries WHERE last_change_hash IS NOT NULL
UNION SELECT source_change_hash FROM translation_state WHERE source_change_hash IS NOT NULL
UNION SELECT target_change_hash FROM translation_state WHERE target_change_hash IS NOT NULL;
)sql"));
    // For a NULL column the subquery finds no row and yields NULL, so a translation state with
    // just one of its two hashes set keeps the other one NULL.
    const auto named = [](std::string_view column) {
        return fmt::format("(SELECT {} FROM change_names n WHERE n.hash = {})", kNameOfRow, column);
    };
    TRY(database.execute(fmt::format("UPDATE entries SET last_change_hash = {} WHERE last_change_hash IS NOT NULL",
                                     named("entries.last_change_hash"))));
    return database.execute(fmt::format("UPDATE translation_state SET source_change_hash = {}, target_change_hash = {} "
                                        "WHERE source_change_hash IS NOT NULL OR target_change_hash IS NOT NULL",
                                        named("translation_state.source_change_hash"),
                                        named("translation_state.target_change_hash")));
}

} // namespace tarvelin
