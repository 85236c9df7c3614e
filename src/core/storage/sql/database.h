#pragma once

#include "base/ordered_map.h"
#include "base/paths.h"
#include "base/result.h"
#include "core/storage/sql/row.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

struct sqlite3;

namespace tarvelin::sql {

enum class IfMissing { Create, Fail };

/// One SQLite connection, for one thread. Statements stay prepared, and every failure is a `Database` error.
/// Statements may call `is_blank(text)` and `fold_for_matching(text)`, which go by Unicode as the rest of the program
/// does.
class Database {
public:
    /// Opens the file in write-ahead-log mode, with foreign keys enforced and five seconds' patience for locks.
    static Result<Database> open(const Path& path, IfMissing if_missing);

    /// The path of the database file; empty for one in memory.
    std::string file_name() const;

    /// Runs any number of statements that take no parameters.
    Result<> execute_script(const char* script);
    Result<> execute(std::string_view statement, const Values& parameters = {});
    /// Runs an INSERT whose "{}" stands for its VALUES, many rows at a time: a full-text index is flushed after
    /// every statement, which costs several times more than the indexing, so a first sync of the large project spends
    /// less in SQLite with some thousand rows a statement than with a few hundred.
    Result<> insert_rows(std::string_view statement, std::span<const Values> rows);
    /// The rows of `width` values that one statement of `insert_rows` takes; the rest go in a statement of their own.
    static std::size_t rows_per_insert(std::size_t width);
    /// Finalizes the statements that `insert_rows` prepared for many rows, megabytes each, for a connection kept
    /// through a quiet while that needs them only for its next large write, which prepares them again.
    void drop_insert_statements();

    /// The id of the row that this connection's last INSERT wrote. The rows of an insert that updates none on a
    /// conflict have ids one after another, up to this one.
    std::int64_t last_insert_rowid() const;

    /// `visit` must not use the database.
    Result<> for_each_row(std::string_view statement, const Values& parameters, const std::function<void(Row&)>& visit);
    /// As long as `visit` gives true: the rows after the one it gives false for are not read, for a walk whose end
    /// only its rows tell.
    Result<> for_each_row_while(std::string_view statement, const Values& parameters,
                                const std::function<bool(Row&)>& visit);

    /// What `map` makes of each row.
    template <class Map, class Record = std::invoke_result_t<Map, Row&>>
    Result<std::vector<Record>> query(std::string_view statement, const Values& parameters, Map map) {
        std::vector<Record> records;
        TRY(for_each_row(statement, parameters, [&](Row& row) { records.push_back(std::invoke(map, row)); }));
        return records;
    }

    /// For a statement that gives at most one row.
    template <class Map, class Record = std::invoke_result_t<Map, Row&>>
    Result<std::optional<Record>> query_optional(std::string_view statement, const Values& parameters, Map map) {
        std::optional<Record> record;
        TRY(for_each_row(statement, parameters, [&](Row& row) { record.emplace(std::invoke(map, row)); }));
        return record;
    }

    /// For a statement that must give one row.
    template <class Map, class Record = std::invoke_result_t<Map, Row&>>
    Result<Record> query_one(std::string_view statement, const Values& parameters, Map map) {
        TRY_ASSIGN(std::optional<Record> record, query_optional(statement, parameters, map));
        if (!record)
            return fail(no_rows_error());
        return std::move(*record);
    }

    /// Runs `work` holding the write lock, and undoes all it did if its `Result` is a failure. Transactions nest.
    template <class Work, class Outcome = std::invoke_result_t<Work>>
    Outcome transaction(Work work) {
        TRY_ASSIGN(const Nesting nesting, begin());
        Outcome outcome = work();
        TRY(end(nesting, outcome.has_value()));
        return outcome;
    }

    /// Commits the outermost transaction that is open, where no nested one is, runs what was to follow its commit,
    /// then `while_free` with the write lock free, and begins the next transaction, for work written in parts of
    /// a bounded size. Tells whether another connection committed between the two.
    Result<bool> commit_part(const std::function<void()>& while_free);

    /// Whether a transaction is open on this connection.
    bool in_transaction() const;

    /// Calls `then` once the transaction that is open now is committed, and never if it is undone. Outside a
    /// transaction there is nothing to wait for: `then` runs at once.
    void after_commit(std::function<void()> then);

    /// Tells whether a table was written between two moments: two stamps of one connection for a table that it
    /// watches are equal only if neither it wrote a row of the table in between nor another connection committed
    /// anything. A write undone still counts.
    struct Stamp {
        std::uint64_t connection = 0;
        std::uint64_t own_writes = 0;
        std::int64_t others_version = 0;

        bool operator==(const Stamp&) const = default;
    };
    /// Counts from now on this connection's writes to the rows of the table, for its stamps. It takes the connection's
    /// update hook, which nothing else may set; SQLite tells it of every row that a statement, a trigger or a foreign
    /// key writes, but not of rows dropped by REPLACE or by a DELETE without WHERE, which a watched table must never
    /// undergo.
    void watch_writes(std::string_view table);
    bool watches(std::string_view table) const { return watched_ && watched_->writes.contains(table); }
    /// None for a table not watched.
    Result<Stamp> stamp(std::string_view table);

    /// From now on, until it is called again, every statement of the connection fails as interrupted soon after
    /// `stop` is requested, however long it would have run; none for a connection that runs to the end.
    void stop_when(std::optional<std::stop_token> stop);

    /// How many rows the queries of this connection have given, to tell what a step reads.
    std::uint64_t rows_read() const { return rows_read_; }
    /// Of those, how many a transaction read, holding the write lock as it did.
    std::uint64_t rows_read_in_transactions() const { return rows_read_in_transactions_; }

    static TarvelinError no_rows_error();

private:
    enum class Nesting { Outermost, Inner };

    struct Closer {
        void operator()(sqlite3* connection) const;
        void operator()(sqlite3_stmt* statement) const;
    };

    explicit Database(sqlite3* connection);

    Result<> configure();
    Result<sqlite3_stmt*> prepare(std::string_view statement);
    /// The statement of `insert_rows` for the rows that the full ones leave.
    Result<sqlite3_stmt*> prepare_remainder(std::string_view statement, std::size_t rows,
                                            const std::function<std::string(std::size_t)>& statement_for);
    Result<Nesting> begin();
    Result<> end(Nesting nesting, bool keep);
    void rollback_if_open();
    TarvelinError last_error() const;

    std::unique_ptr<sqlite3, Closer> connection_;
    /// Where the connection's progress handler looks; kept at one address for its life.
    std::unique_ptr<std::optional<std::stop_token>> stop_ = std::make_unique<std::optional<std::stop_token>>();
    /// Tells this connection from every other of the process, also from one opened later at the same address.
    std::uint64_t serial_ = 0;
    std::uint64_t rows_read_ = 0;
    std::uint64_t rows_read_in_transactions_ = 0;
    /// Where SQLite's hook counts each watched table's row writes: it holds the address, which a move keeps.
    struct Watched {
        StringMap<std::uint64_t> writes;
    };
    std::unique_ptr<Watched> watched_;
    StringMap<std::unique_ptr<sqlite3_stmt, Closer>> statements_;
    /// The texts, among `statements_`, of the full statements of `insert_rows`.
    std::vector<std::string> full_inserts_;
    struct Remainder {
        std::size_t rows = 0;
        std::unique_ptr<sqlite3_stmt, Closer> statement;
    };
    /// Of each statement of `insert_rows`, those for the last two remainders' sizes, the latest first: the parts of a
    /// sync alternate between a part's size and what a file or a locale leaves, and with one kept a statement of
    /// thousands of rows was prepared anew again and again under the write lock, which a first sync of 10,000 keys
    /// then held for 18.8 s in all against 10.8 s.
    StringMap<std::array<Remainder, 2>> remainders_;
    std::vector<std::function<void()>> after_commit_;
    /// For each open savepoint, how many of `after_commit_` came before it.
    std::vector<std::size_t> savepoints_;
};

} // namespace tarvelin::sql
