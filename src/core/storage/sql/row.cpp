/*
 * Reads a result row column by column and checks each stored type instead of letting SQLite
 * convert it. The typed reads all pass through take, which advances next_ and records the first
 * failure in fault_. After a failure they return zero or empty values, so a caller can read the
 * whole row and then check fault() once before using the results.
 */
#include "core/storage/sql/row.h"

#include <sqlite3.h>

#include <fmt/format.h>

namespace tarvelin::sql {
namespace {

std::string_view type_name(int type) {
    switch (type) {
    case SQLITE_INTEGER: return "integer";
    case SQLITE_FLOAT: return "real";
    case SQLITE_TEXT: return "text";
    case SQLITE_BLOB: return "blob";
    default: return "null";
    }
}

} // namespace

Row& Row::at(std::string_view name) {
    if (!names_.empty()) {
        const auto found = std::ranges::find(names_, name);
        next_ = static_cast<int>(found - names_.begin());
        if (found == names_.end() && !fault_)
            fault_ = TarvelinError::database(fmt::format("no column named \"{}\"", name));
        return *this;
    }
    const int columns = sqlite3_column_count(statement_);
    for (int column = 0; column < columns; ++column) {
        // SQLite gives a null name when it runs out of memory, so the pointer is tested before it
        // is compared.
        if (const char* found = sqlite3_column_name(statement_, column); found && name == found) {
            next_ = column;
            return *this;
        }
    }
    if (!fault_)
        fault_ = TarvelinError::database(fmt::format("no column named \"{}\"", name));
    next_ = columns;
    return *this;
}

// Gives -1 on failure, but moves the cursor even then. With two columns and next_ at 2, the column
// is out of range and next_ becomes 3.
int Row::take(int type) {
    const int column = next_++;
    if (fault_)
        return -1;
    if (column >= sqlite3_column_count(statement_)) {
        fault_ = TarvelinError::database(fmt::format("column {} out of range", column));
        return -1;
    }
    const int found = sqlite3_column_type(statement_, column);
    if (found != type) {
        std::string_view name;
        if (column < static_cast<int>(names_.size()))
            name = names_[static_cast<std::size_t>(column)];
        else if (const char* asked = sqlite3_column_name(statement_, column))
            name = asked;
        fault_ = TarvelinError::database(
            fmt::format("invalid column type {} at index {}, name \"{}\"", type_name(found), column, name));
        return -1;
    }
    return column;
}

// Moves only past a NULL, so any other value is left for the typed read that follows. After a
// fault it returns false, and an optional read then holds a zero or empty value, not nullopt.
bool Row::skip_null() {
    if (!fault_ && next_ < sqlite3_column_count(statement_) && sqlite3_column_type(statement_, next_) == SQLITE_NULL) {
        ++next_;
        return true;
    }
    return false;
}

std::int64_t Row::integer() {
    const int column = take(SQLITE_INTEGER);
    return column < 0 ? 0 : sqlite3_column_int64(statement_, column);
}

double Row::real() {
    const int column = take(SQLITE_FLOAT);
    return column < 0 ? 0.0 : sqlite3_column_double(statement_, column);
}

std::string_view Row::text_view() {
    const int column = take(SQLITE_TEXT);
    if (column < 0)
        return {};
    // The text is fetched before its length, since sqlite3_column_bytes then counts the UTF-8
    // bytes of that same text.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return data ? std::string_view(data, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                : std::string_view();
}

std::span<const std::uint8_t> Row::blob_view() {
    const int column = take(SQLITE_BLOB);
    if (column < 0)
        return {};
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
    // SQLite returns a null pointer for a blob of no bytes, which becomes an empty span without a
    // fault.
    return data ? std::span(data, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                : std::span<const std::uint8_t>();
}

std::string Row::text() {
    return std::string(text_view());
}

Blob Row::blob() {
    const std::span<const std::uint8_t> bytes = blob_view();
    return Blob(bytes.begin(), bytes.end());
}

} // namespace tarvelin::sql
