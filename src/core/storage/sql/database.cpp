#include "core/storage/sql/database.h"

#include "base/heap.h"
#include "base/text.h"
#include "base/unicode.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <new>
#include <thread>

namespace tarvelin::sql {
namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr auto kBusyPoll = std::chrono::milliseconds(1);
constexpr std::size_t kMaxParameters = 32766;
constexpr std::size_t kMaxRowsPerInsert = 4096;

void is_blank_function(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_int(context, 1);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    sqlite3_result_int(context, is_blank(std::string_view(text ? text : "", static_cast<std::size_t>(size))) ? 1 : 0);
}

/// `fold_for_matching(text)`: the text as the search index holds it and compares it. NULL stays NULL.
void fold_function(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const std::string_view value(text ? text : "", static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
    // Most texts are folded already; they are given back without a copy.
    if (is_folded_for_matching(value)) {
        sqlite3_result_value(context, argv[0]);
        return;
    }
    const std::string folded = fold_for_matching(value);
    sqlite3_result_text64(context, folded.data(), folded.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

/// `fts_figure(index, what)`, an auxiliary function of the full-text indexes: for a hit of a query, the number of
/// places that hold a phrase of it (`what` 0); for any row, the rows of the index (1) and the tokens of all of them
/// (2). A ranking of our own reads the figures that FTS5's own ranking reads.
void fts_figure_function(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int argc,
                         sqlite3_value** argv) {
    const int what = argc == 1 ? sqlite3_value_int(argv[0]) : -1;
    sqlite3_int64 figure = 0;
    int code = SQLITE_OK;
    if (what == 0) {
        int places = 0;
        code = api->xInstCount(fts, &places);
        figure = places;
    } else if (what == 1) {
        code = api->xRowCount(fts, &figure);
    } else if (what == 2) {
        code = api->xColumnTotalSize(fts, -1, &figure);
    } else {
        sqlite3_result_error(context, "fts_figure takes 0, 1 or 2", -1);
        return;
    }
    if (code != SQLITE_OK)
        sqlite3_result_error_code(context, code);
    else
        sqlite3_result_int64(context, figure);
}

/// The pairs that `fts_places` gives, in memory that the result takes over without a copy: room for the pairs of
/// `kFirstRowPlaces` rows first, then for those of every row of the index, as no more rows hold the phrase, in a table
/// of large pages. A block of the allocator, grown by doubling, took fresh small pages a fault at a time, a fifth of a
/// common syllable's search at 100,000 keys.
struct RowPlaces {
    sqlite3_int64* pairs = nullptr;
    sqlite3_uint64 size = 0;
    sqlite3_uint64 capacity = 0;
    /// For every row of the index, as it counts them.
    sqlite3_uint64 most = 0;
};

constexpr sqlite3_uint64 kFirstRowPlaces = 16'384;

/// The numbers before the pairs: the block's bytes, for the result's destructor, and one that keeps the pairs aligned
/// as the block is.
constexpr sqlite3_uint64 kPlacesHeader = 2;

sqlite3_int64* allocate_places(sqlite3_uint64 capacity) noexcept {
    const std::size_t bytes = (capacity + kPlacesHeader) * sizeof(sqlite3_int64);
    try {
        auto* table = static_cast<sqlite3_int64*>(allocate_table(bytes));
        table[0] = static_cast<sqlite3_int64>(bytes);
        return table + kPlacesHeader;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void free_places(void* pairs) {
    if (!pairs)
        return;
    sqlite3_int64* const table = static_cast<sqlite3_int64*>(pairs) - kPlacesHeader;
    free_table(table, static_cast<std::size_t>(table[0]));
}

/// Room for `capacity` numbers in `out`, with those it holds.
bool make_room(RowPlaces& out, sqlite3_uint64 capacity) noexcept {
    sqlite3_int64* const grown = allocate_places(capacity);
    if (!grown)
        return false;
    if (out.size > 0)
        std::memcpy(grown, out.pairs, out.size * sizeof(sqlite3_int64));
    free_places(out.pairs);
    out.pairs = grown;
    out.capacity = capacity;
    return true;
}

int add_row_places(const Fts5ExtensionApi* api, Fts5Context* fts, void* data) {
    auto& out = *static_cast<RowPlaces*>(data);
    // The places of the phrase's own list, which the list of every phrase's places that xInstCount builds first
    // doubled the cost of.
    Fts5PhraseIter places_of;
    int column = 0;
    int offset = 0;
    sqlite3_int64 places = 0;
    if (const int code = api->xPhraseFirst(fts, 0, &places_of, &column, &offset); code != SQLITE_OK)
        return code;
    for (; column >= 0; api->xPhraseNext(fts, &places_of, &column, &offset))
        ++places;
    // Twice as much only where the index's count of its rows fell short, as a deletion of a row it never held lowers
    // it.
    if (out.size + 2 > out.capacity && !make_room(out, std::max(out.most, out.capacity * 2)))
        return SQLITE_NOMEM;
    out.pairs[out.size++] = api->xRowid(fts);
    out.pairs[out.size++] = places;
    return SQLITE_OK;
}

/// `fts_places(index)`, an auxiliary function of the full-text indexes: every row of the index that holds the query's
/// first phrase, as the pairs of its id and the places that hold the phrase, in the order of the ids, packed as 64-bit
/// numbers of this machine in one blob. Asked of one hit, it walks every hit in C: a common syllable's million hits,
/// each a row handed through SQL, took ten times as long.
void fts_places_function(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int argc,
                         sqlite3_value**) {
    if (argc != 0) {
        sqlite3_result_error(context, "fts_places takes no argument", -1);
        return;
    }
    RowPlaces out;
    sqlite3_int64 rows = 0;
    int code = api->xRowCount(fts, &rows);
    out.most = 2 * static_cast<sqlite3_uint64>(std::max<sqlite3_int64>(rows, 0));
    if (code == SQLITE_OK && !make_room(out, 2 * kFirstRowPlaces))
        code = SQLITE_NOMEM;
    if (code == SQLITE_OK)
        code = api->xQueryPhrase(fts, 0, &out, add_row_places);
    if (code != SQLITE_OK) {
        free_places(out.pairs);
        sqlite3_result_error_code(context, code);
        return;
    }
    sqlite3_result_blob64(context, out.pairs, out.size * sizeof(sqlite3_int64), free_places);
}

bool add_fts_figure(sqlite3* connection) {
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    return api && api->xCreateFunction(api, "fts_figure", nullptr, fts_figure_function, nullptr) == SQLITE_OK &&
           api->xCreateFunction(api, "fts_places", nullptr, fts_places_function, nullptr) == SQLITE_OK;
}

/// Looks for a lock every millisecond until the timeout. SQLite's own handler looks only every 100 ms once it has
/// waited a little, so a writer that a sync's run of transactions leaves the lock free to for a moment between two of
/// them missed it, and waited for several.
int wait_for_lock(void*, int tries) {
    thread_local std::chrono::steady_clock::time_point since;
    const auto now = std::chrono::steady_clock::now();
    if (tries == 0)
        since = now;
    if (now - since >= std::chrono::milliseconds(kBusyTimeoutMs))
        return 0;
    std::this_thread::sleep_for(kBusyPoll);
    return 1;
}

int bind_bytes(sqlite3_stmt* statement, int index, std::span<const std::uint8_t> bytes) {
    // A blob of no bytes would bind as NULL through a null pointer.
    return bytes.empty() ? sqlite3_bind_zeroblob(statement, index, 0)
                         : sqlite3_bind_blob64(statement, index, bytes.data(), bytes.size(), SQLITE_STATIC);
}

/// Binds without a copy: every statement is stepped and its bindings cleared (`ResetOnExit`) while the values it was
/// given live. Copying them cost the thread that stores a first sync an allocation a value.
Result<> bind(sqlite3_stmt* statement, int index, const Value& value) {
    int code = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(value.data)) {
        code = sqlite3_bind_null(statement, index);
    } else if (const auto* number = std::get_if<std::int64_t>(&value.data)) {
        code = sqlite3_bind_int64(statement, index, *number);
    } else if (const auto* text = std::get_if<std::string>(&value.data)) {
        code = sqlite3_bind_text64(statement, index, text->data(), text->size(), SQLITE_STATIC, SQLITE_UTF8);
    } else if (const auto* bytes = std::get_if<Blob>(&value.data)) {
        code = bind_bytes(statement, index, *bytes);
    } else if (const auto* borrowed = std::get_if<std::string_view>(&std::get<Borrowed>(value.data).data)) {
        // An empty view may hold no pointer, which would bind as NULL.
        code = sqlite3_bind_text64(statement, index, borrowed->empty() ? "" : borrowed->data(), borrowed->size(),
                                   SQLITE_STATIC, SQLITE_UTF8);
    } else {
        code =
            bind_bytes(statement, index, std::get<std::span<const std::uint8_t>>(std::get<Borrowed>(value.data).data));
    }
    if (code != SQLITE_OK)
        return fail(TarvelinError::database(sqlite3_errstr(code)));
    return {};
}

/// Puts a statement back for its next use, whatever happened to it.
struct ResetOnExit {
    sqlite3_stmt* statement;
    ~ResetOnExit() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

} // namespace

std::int64_t row_limit(std::size_t limit, std::int64_t fallback) {
    return limit > static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max())
               ? fallback
               : static_cast<std::int64_t>(limit);
}

std::string and_in_json_array(std::string_view column, std::size_t parameter) {
    return fmt::format(" AND {} IN (SELECT value FROM json_each(?{}))", column, parameter);
}

std::string json_integers(std::span<const std::int64_t> numbers) {
    return fmt::format("[{}]", fmt::join(numbers, ","));
}

void Database::Closer::operator()(sqlite3* connection) const {
    sqlite3_close_v2(connection);
}

void Database::Closer::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

TarvelinError Database::no_rows_error() {
    return TarvelinError::database("query returned no rows");
}

TarvelinError Database::last_error() const {
    return TarvelinError::database(sqlite3_errmsg(connection_.get()));
}

Result<Database> Database::open(const Path& path, IfMissing if_missing) {
    const std::string name = path.string();
    if (name.find('\0') != std::string::npos)
        return fail(TarvelinError::database("database path contains a NUL byte"));
    // Before SQLite starts: counting the memory it holds takes a lock of the whole process at each allocation, and
    // nothing here asks for the count.
    static const int counting_off = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)counting_off;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    if (if_missing == IfMissing::Create)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3* connection = nullptr;
    const int code = sqlite3_open_v2(name.c_str(), &connection, flags, nullptr);
    Database database(connection);
    if (code != SQLITE_OK) {
        if (!connection)
            return fail(TarvelinError::database(sqlite3_errstr(code)));
        return fail(database.last_error());
    }
    TRY(database.configure());
    return database;
}

Result<> Database::configure() {
    sqlite3* connection = connection_.get();
    // The timeout comes first: the other settings may already meet a writer.
    sqlite3_busy_handler(connection, wait_for_lock, nullptr);
    // Only a database that holds nothing yet takes it; one made before keeps its size. Larger pages than SQLite's
    // own make a sync faster (fewer splits and log frames a locale) while an edit still grows the file by nothing;
    // twice as large again, each edit grew it.
    if (sqlite3_exec(connection, "PRAGMA main.page_size = 16384", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(last_error());
    // So too the free pages' return: with it, a store keeps track of its free pages and gives them back to the
    // system a few at a time (`give_back_free_pages`), never in one long rewrite of the whole file. Asked of a store
    // that holds tables, the setting would wait for the write lock to change nothing.
    sqlite3_stmt* counting = nullptr;
    if (sqlite3_prepare_v2(connection, "PRAGMA main.page_count", -1, &counting, nullptr) != SQLITE_OK)
        return fail(last_error());
    const int counted = sqlite3_step(counting);
    const bool empty = counted == SQLITE_ROW && sqlite3_column_int64(counting, 0) == 0;
    sqlite3_finalize(counting);
    if (counted != SQLITE_ROW && counted != SQLITE_DONE)
        return fail(last_error());
    if (empty &&
        sqlite3_exec(connection, "PRAGMA main.auto_vacuum = INCREMENTAL", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(last_error());
    // Switching to the write-ahead log takes a lock that the busy handler does not wait for.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    while (true) {
        const int code = sqlite3_exec(connection, "PRAGMA main.journal_mode = WAL", nullptr, nullptr, nullptr);
        if (code == SQLITE_OK)
            break;
        if ((code & 0xff) != SQLITE_BUSY && (code & 0xff) != SQLITE_LOCKED)
            return fail(last_error());
        if (std::chrono::steady_clock::now() >= deadline)
            return fail(last_error());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A sync writes a locale of many thousand rows in one transaction; with SQLite's default of 2 MB of cache it
    // would spill its pages to the log and read them back many times over. The cache grows only as it is used, and
    // is kept for as long as the connection lives: twice this raised a first sync's peak for little or no time
    // saved. A log that grew large in a long transaction is cut back whenever it starts over.
    TRY(execute_script("PRAGMA main.synchronous = NORMAL; PRAGMA foreign_keys = ON; PRAGMA main.cache_size = -32768; "
                       "PRAGMA main.journal_size_limit = 67108864;"));
    if (sqlite3_create_function_v2(connection, "is_blank", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   is_blank_function, nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(last_error());
    // The index's triggers call it: innocuous, so that a schema that is not trusted may too.
    if (sqlite3_create_function_v2(connection, "fold_for_matching", 1,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, fold_function,
                                   nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(last_error());
    if (!add_fts_figure(connection))
        return fail(TarvelinError::database("the full-text index's figures cannot be read"));
    return {};
}

Database::Database(sqlite3* connection) : connection_(connection) {
    static std::atomic<std::uint64_t> opened{0};
    serial_ = ++opened;
}

void Database::stop_when(std::optional<std::stop_token> stop) {
    *stop_ = std::move(stop);
    if (!*stop_) {
        sqlite3_progress_handler(connection_.get(), 0, nullptr, nullptr);
        return;
    }
    // Every thousand steps of the machine, a few microseconds: a query typed past ends at once.
    sqlite3_progress_handler(
        connection_.get(), 1000,
        [](void* context) {
            const auto* stop = static_cast<const std::optional<std::stop_token>*>(context);
            return *stop && (*stop)->stop_requested() ? 1 : 0;
        },
        stop_.get());
}

void Database::watch_writes(std::string_view table) {
    if (!watched_) {
        watched_ = std::make_unique<Watched>();
        sqlite3_update_hook(
            connection_.get(),
            [](void* context, int, const char*, const char* table, sqlite3_int64) {
                auto& writes = static_cast<Watched*>(context)->writes;
                if (const auto found = writes.find(std::string_view(table)); found != writes.end())
                    ++found->second;
            },
            watched_.get());
    }
    watched_->writes.try_emplace(std::string(table), 0);
}

Result<Database::Stamp> Database::stamp(std::string_view table) {
    const auto found = watched_ ? watched_->writes.find(table) : StringMap<std::uint64_t>::iterator();
    if (!watched_ || found == watched_->writes.end())
        return fail(TarvelinError::storage(fmt::format("the writes to '{}' are not watched", table)));
    TRY_ASSIGN(const std::int64_t version,
               query_one("PRAGMA data_version", {}, [](Row& row) { return row.integer(); }));
    return Stamp{serial_, found->second, version};
}

std::string Database::file_name() const {
    const char* name = sqlite3_db_filename(connection_.get(), "main");
    return name ? name : "";
}

std::int64_t Database::last_insert_rowid() const {
    return sqlite3_last_insert_rowid(connection_.get());
}

Result<> Database::execute_script(const char* script) {
    if (sqlite3_exec(connection_.get(), script, nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(last_error());
    return {};
}

Result<sqlite3_stmt*> Database::prepare(std::string_view statement) {
    if (auto found = statements_.find(statement); found != statements_.end())
        return found->second.get();
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v3(connection_.get(), statement.data(), static_cast<int>(statement.size()),
                           SQLITE_PREPARE_PERSISTENT, &prepared, nullptr) != SQLITE_OK)
        return fail(last_error());
    if (!prepared)
        return fail(TarvelinError::database("empty statement"));
    statements_.emplace(std::string(statement), std::unique_ptr<sqlite3_stmt, Closer>(prepared));
    return prepared;
}

void Database::drop_insert_statements() {
    for (const std::string& full : full_inserts_)
        statements_.erase(full);
    full_inserts_.clear();
    remainders_.clear();
}

Result<sqlite3_stmt*> Database::prepare_remainder(std::string_view statement, std::size_t rows,
                                                  const std::function<std::string(std::size_t)>& statement_for) {
    auto found = remainders_.find(statement);
    if (found == remainders_.end())
        found = remainders_.emplace(std::string(statement), std::array<Remainder, 2>{}).first;
    std::array<Remainder, 2>& kept = found->second;
    if (kept[0].statement && kept[0].rows == rows)
        return kept[0].statement.get();
    if (kept[1].statement && kept[1].rows == rows) {
        std::swap(kept[0], kept[1]);
        return kept[0].statement.get();
    }
    const std::string text = statement_for(rows);
    sqlite3_stmt* made = nullptr;
    if (sqlite3_prepare_v3(connection_.get(), text.data(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT,
                           &made, nullptr) != SQLITE_OK)
        return fail(last_error());
    kept[1] = std::move(kept[0]);
    kept[0] = Remainder{rows, std::unique_ptr<sqlite3_stmt, Closer>(made)};
    return made;
}

Result<> Database::execute(std::string_view statement, const Values& parameters) {
    return for_each_row(statement, parameters, [](Row&) {});
}

Result<> Database::for_each_row(std::string_view statement, const Values& parameters,
                                const std::function<void(Row&)>& visit) {
    return for_each_row_while(statement, parameters, [&](Row& row) {
        visit(row);
        return true;
    });
}

Result<> Database::for_each_row_while(std::string_view statement, const Values& parameters,
                                      const std::function<bool(Row&)>& visit) {
    TRY_ASSIGN(sqlite3_stmt* const prepared, prepare(statement));
    const ResetOnExit reset{prepared};
    for (std::size_t index = 0; index < parameters.size(); ++index)
        TRY(bind(prepared, static_cast<int>(index) + 1, parameters[index]));
    // Read at the first row: the step that gives it may prepare the statement again, which ends the names before.
    std::vector<std::string_view> names;
    while (true) {
        const int code = sqlite3_step(prepared);
        if (code == SQLITE_DONE)
            return {};
        if (code != SQLITE_ROW)
            return fail(last_error());
        ++rows_read_;
        if (!sqlite3_get_autocommit(connection_.get()))
            ++rows_read_in_transactions_;
        if (names.empty()) {
            names.resize(static_cast<std::size_t>(sqlite3_column_count(prepared)));
            for (std::size_t column = 0; column < names.size(); ++column) {
                const char* name = sqlite3_column_name(prepared, static_cast<int>(column));
                names[column] = name ? std::string_view(name) : std::string_view();
            }
        }
        Row row(prepared, names);
        const bool more = visit(row);
        if (row.fault())
            return fail(*row.fault());
        if (!more)
            return {};
    }
}

std::size_t Database::rows_per_insert(std::size_t width) {
    // SQLite takes at most 32766 parameters a statement. Past some thousand rows a statement gains little and its
    // program, which stays prepared, only grows.
    return std::max<std::size_t>(
        1, std::min<std::size_t>(kMaxRowsPerInsert, kMaxParameters / std::max<std::size_t>(width, 1)));
}

Result<> Database::insert_rows(std::string_view statement, std::span<const Values> rows) {
    if (rows.empty())
        return {};
    const std::size_t width = rows.front().size();
    const std::size_t most = rows_per_insert(width);
    const auto statement_for = [&](std::size_t count) {
        std::string row = "(";
        for (std::size_t column = 0; column < width; ++column)
            row += column == 0 ? "?" : ",?";
        row += ')';
        std::string values;
        values.reserve(count * (row.size() + 1));
        for (std::size_t index = 0; index < count; ++index) {
            if (index > 0)
                values += ',';
            values += row;
        }
        return fmt::format(fmt::runtime(statement), values);
    };
    std::string full;
    for (std::size_t start = 0; start < rows.size();) {
        // What is left after the full statements goes in one statement made for it, which stays prepared until a
        // remainder of another size comes: a program of some thousand rows takes megabytes, and a window that kept
        // every size it met held a hundred of them more. The locales of a first sync mostly leave the same
        // remainder, whose statement is slow to prepare again for each table and locale.
        const std::size_t count = std::min(rows.size() - start, most);
        if (count == most && full.empty()) {
            full = statement_for(count);
            if (!statements_.contains(full))
                full_inserts_.push_back(full);
        }
        TRY_ASSIGN(sqlite3_stmt* const prepared,
                   count == most ? prepare(full) : prepare_remainder(statement, count, statement_for));
        const ResetOnExit reset{prepared};
        int parameter = 1;
        for (const Values& row : rows.subspan(start, count)) {
            if (row.size() != width)
                return fail(TarvelinError::database("rows of different widths in one insert"));
            for (const Value& value : row)
                TRY(bind(prepared, parameter++, value));
        }
        for (int code = sqlite3_step(prepared); code != SQLITE_DONE; code = sqlite3_step(prepared)) {
            if (code != SQLITE_ROW)
                return fail(last_error());
        }
        start += count;
    }
    return {};
}

void Database::rollback_if_open() {
    // SQLite may have rolled back by itself, after a full disk for one.
    if (!sqlite3_get_autocommit(connection_.get()))
        sqlite3_exec(connection_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

Result<Database::Nesting> Database::begin() {
    // IMMEDIATE: a read that later turns into a write would not wait for the lock.
    if (sqlite3_get_autocommit(connection_.get())) {
        TRY(execute_script("BEGIN IMMEDIATE"));
        after_commit_.clear();
        savepoints_.clear();
        return Nesting::Outermost;
    }
    TRY(execute_script("SAVEPOINT nested"));
    savepoints_.push_back(after_commit_.size());
    return Nesting::Inner;
}

Result<> Database::end(Nesting nesting, bool keep) {
    if (nesting == Nesting::Inner) {
        if (!keep && !savepoints_.empty())
            after_commit_.resize(savepoints_.back());
        if (!savepoints_.empty())
            savepoints_.pop_back();
        return execute_script(keep ? "RELEASE nested" : "ROLLBACK TO nested; RELEASE nested");
    }
    std::vector<std::function<void()>> then = std::move(after_commit_);
    after_commit_.clear();
    savepoints_.clear();
    if (keep) {
        if (auto committed = execute_script("COMMIT"); !committed) {
            rollback_if_open();
            return committed;
        }
        for (const std::function<void()>& step : then)
            step();
        return {};
    }
    rollback_if_open();
    return {};
}

Result<bool> Database::commit_part(const std::function<void()>& while_free) {
    if (sqlite3_get_autocommit(connection_.get()) || !savepoints_.empty())
        return fail(TarvelinError::storage("a part is committed only from the outermost transaction"));
    // Another connection's commit changes the number; this connection's own never does.
    const auto version = [&] { return query_one("PRAGMA data_version", {}, [](Row& row) { return row.integer(); }); };
    TRY_ASSIGN(const std::int64_t before, version());
    std::vector<std::function<void()>> then = std::move(after_commit_);
    after_commit_.clear();
    if (auto committed = execute_script("COMMIT"); !committed) {
        rollback_if_open();
        return fail(committed.error());
    }
    for (const std::function<void()>& step : then)
        step();
    while_free();
    TRY(execute_script("BEGIN IMMEDIATE"));
    TRY_ASSIGN(const std::int64_t after, version());
    return after != before;
}

bool Database::in_transaction() const {
    return !sqlite3_get_autocommit(connection_.get());
}

void Database::after_commit(std::function<void()> then) {
    if (sqlite3_get_autocommit(connection_.get()))
        then();
    else
        after_commit_.push_back(std::move(then));
}

} // namespace tarvelin::sql
