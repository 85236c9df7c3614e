/*
 * Builds the two statements that write `entries` rows from `kEntryColumns`, each once on first use
 * and then shared. Names and parameters follow the table's order, so the values given with them
 * must too.
 */
#include "core/storage/entries/entry_columns.h"

#include <fmt/format.h>

namespace tarvelin {
namespace {

std::string column_list() {
    std::string names;
    for (const EntryColumnInfo& info : kEntryColumns)
        names += fmt::format("{}{}", names.empty() ? "" : ", ", info.name);
    return names;
}

} // namespace

// The doubled braces survive formatting as one `{}`, left for the rows' values.
const std::string& entry_insert_statement() {
    // Never destroyed, as the statements of syncs on pool threads that may still run while the program exits.
    static const std::string& statement =
        *new std::string(fmt::format("INSERT INTO entries ({}) VALUES {{}}", column_list()));
    return statement;
}

const std::string& entry_upsert_statement() {
    static const std::string& statement = *new std::string([] {
        std::string parameters, key, updates;
        for (std::size_t at = 0; at < kEntryColumns.size(); ++at) {
            const EntryColumnInfo& info = kEntryColumns[at];
            // SQLite numbers parameters from 1: the column at 0 binds `?1`, the last of the 15
            // `?15`.
            parameters += fmt::format("{}?{}", at ? ", " : "", at + 1);
            std::string& list = info.identifies ? key : updates;
            list +=
                fmt::format("{}{}", list.empty() ? "" : ", ",
                            info.identifies ? std::string(info.name) : fmt::format("{0} = excluded.{0}", info.name));
        }
        // The conflict target needs a unique index over exactly the key columns. `RETURNING` gives
        // the id whether the row was inserted or updated.
        return fmt::format("INSERT INTO entries ({}) VALUES ({}) ON CONFLICT ({}) DO UPDATE SET {} RETURNING id",
                           column_list(), parameters, key, updates);
    }());
    return statement;
}

} // namespace tarvelin
