#pragma once

#include "base/ordered_map.h"
#include "core/storage/sync/source_files.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// The `source_files` rows that a sync reads to tell which files changed, kept from one sync of a project to its next
// on the same connection while nothing else writes them. At 8,000 files in 20 locales, reading them again was a
// quarter of a sync after a one-key edit.

namespace tarvelin {

/// A locale's stored files, ordered by path as the store orders them.
struct LocaleFileRows {
    std::vector<StoredSourceFile> files;
    /// Indexes into `files` by path in the locale, and by id.
    StringMap<std::size_t> by_path;
    std::unordered_map<std::int64_t, std::size_t> by_id;
    /// The files hold their comments and key lists too, not only their stamps.
    bool with_lists = false;
    /// With the lists, the ids of the files that list each key: who else defines the keys of a changed file is
    /// found from its keys, where looking through every file's list took milliseconds at 40,000 keys.
    StringMap<std::vector<std::int64_t>> by_key;

    const StoredSourceFile* find(std::string_view rel_path) const;
    /// The files that list `key`, by `with_lists` rows.
    std::vector<const StoredSourceFile*> listing(std::string_view key) const;
};

/// The rows of one project's files, read from the store locale by locale as a sync asks for them, or as the last sync
/// of the project on this connection left them where nothing has written the table since.
class KeptFileRows {
public:
    /// What the last sync of the project on this connection kept, if it still holds; otherwise nothing yet.
    static KeptFileRows take(sql::Database& database, std::int64_t project_id);

    /// The locales that have rows, in order.
    Result<std::vector<std::string>> locales();
    /// The locale's rows, their stamps at least. The pointer lasts as long as this object, and what it points to
    /// changes only by `with_lists` and `read_again`.
    Result<const LocaleFileRows*> stamps(const std::string& locale);
    /// The locale's rows with their comments and key lists.
    Result<const LocaleFileRows*> with_lists(const std::string& locale);

    /// Reads again, once a transaction that wrote them is committed, the locale's rows `written` (those that are gone
    /// leave) and drops the rows `removed`.
    Result<> read_again(const std::string& locale, const std::vector<std::int64_t>& written,
                        const std::vector<std::int64_t>& removed);

    /// Keeps the rows for the next sync of the project on this connection, which finds them only if nothing writes
    /// the table meanwhile. Rows are kept only where this object read or was given them with no other connection's
    /// commit in between, and where every write of this connection to the table since `take` was given to
    /// `read_again`.
    void keep();

private:
    struct Held {
        std::optional<std::vector<std::string>> locales;
        StringMap<std::unique_ptr<LocaleFileRows>> by_locale;
    };

    KeptFileRows(sql::Database& database, std::int64_t project_id, std::optional<sql::Database::Stamp> taken, Held held)
        : database_(database), project_id_(project_id), taken_(taken), held_(std::move(held)) {}

    sql::Database& database_;
    std::int64_t project_id_;
    /// None where the table's writes cannot be told, as for a store in memory: then nothing is kept.
    std::optional<sql::Database::Stamp> taken_;
    Held held_;
};

} // namespace tarvelin
