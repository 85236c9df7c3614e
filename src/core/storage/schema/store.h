#pragma once

#include "base/paths.h"
#include "base/result.h"
#include "core/compile/program_files.h"
#include "core/storage/sql/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tarvelin {

/// Milliseconds since the Unix epoch, 0 for a clock set before it. Every time the store keeps is taken so.
std::int64_t now_epoch_ms();

struct PersonRecord {
    std::string id;
    std::string display_name;
    std::optional<std::string> email;
    bool is_local = false;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;

    bool operator==(const PersonRecord&) const = default;
};

/// Who made a change: a person, or only a label such as "ai-assistant".
struct ChangeAuthor {
    std::optional<std::string> person_id;
    std::string label;
};

/// An open connection to the user's database, which mirrors every project and holds the glossaries. Open one for an
/// operation, on the thread that runs it, and drop it afterwards. The operations are the functions of the headers
/// beside this one; each takes the store first.
class TranslationStore {
public:
    /// Background work passes `Fail`, so that it never hides a lost database behind an empty one.
    using IfMissing = sql::IfMissing;

    static Result<TranslationStore> open_default(IfMissing if_missing = IfMissing::Create);
    static Result<TranslationStore> open_at(const Path& path, IfMissing if_missing = IfMissing::Create);

    const Path& db_path() const { return db_path_; }
    const PersonRecord& local_person() const { return local_person_; }
    /// The bare label if there is one, else the local person under their name.
    ChangeAuthor author(const std::optional<std::string>& label = std::nullopt) const;

    /// Makes one step of several operations: all are undone if `work` returns a failed `Result`.
    template <class Work>
    auto transaction(Work work) {
        return database_.transaction(std::move(work));
    }

    sql::Database& database() { return database_; }

private:
    TranslationStore(sql::Database database, Path db_path, PersonRecord local_person)
        : database_(std::move(database)), db_path_(std::move(db_path)), local_person_(std::move(local_person)) {}

    sql::Database database_;
    Path db_path_;
    PersonRecord local_person_;
};

} // namespace tarvelin
