/*
 * Turns stored column bytes into `Columns` and back. Loading starts with the actors of the row
 * ids, whose length fixes the row count for the other per-row columns; the sum of the successor
 * counts then fixes the length of the two successor columns. Only when the columns are in place
 * are their contents checked against each other and against the actor table. Encoding appends the
 * columns to one buffer and records each under its spec, by which loading finds it again.
 */
#include "lattiq/op_set/columns.h"

#include "lattiq/columnar/decoders.h"
#include "lattiq/size_limits.h"

#include <algorithm>

namespace lattiq {
namespace {

using colbin::PackError;
using colbin::PackResult;
using namespace op_column;

/// The stored bytes of a document's op columns.
struct Source {
    const RawColumns& meta;
    ByteView data;

    ByteView bytes(ColumnSpec spec) const { return meta.find(spec, data); }

    template <class Column>
    Parsed<> load(Column& column, ColumnSpec spec, std::optional<uint64_t> len) const {
        TRY_ASSIGN(column,
                   parsed(Column::load_with(bytes(spec), {.expected_len = len, .max_segments = kOpSlabSegments})));
        return {};
    }

    /// An absent column stands for `len` times `fill`.
    template <class Column, class Fill>
    Parsed<> load(Column& column, ColumnSpec spec, uint64_t len, Fill fill) const {
        TRY_ASSIGN(column, parsed(Column::load_with(bytes(spec), {len, {fill}, kOpSlabSegments})));
        return {};
    }
};

/// The columns hold runs, but indexing and rebuilding changes go row by row.
Parsed<uint64_t> within_limit(uint64_t rows) {
    // A few bytes can encode a huge run, so the count is tested before other columns are loaded to
    // match it. Exactly `kMaxRows` still passes.
    if (rows > kMaxRows)
        return malformed("out of memory");
    return rows;
}

// The first failure returns at once and leaves `cols` partly filled, so the caller must drop it
// then.
Parsed<> load_columns(Columns& cols, const Source& source) {
    TRY(source.load(cols.id_actor, kIdActor, std::nullopt));
    TRY_ASSIGN(const uint64_t rows, within_limit(cols.len()));
    TRY(source.load(cols.id_ctr, kIdCtr, rows));
    TRY(source.load(cols.obj_actor, kObjActor, rows, std::nullopt));
    TRY(source.load(cols.obj_ctr, kObjCtr, rows, std::nullopt));
    TRY(source.load(cols.key_actor, kKeyActor, rows, std::nullopt));
    TRY(source.load(cols.key_ctr, kKeyCtr, rows, std::nullopt));
    TRY(source.load(cols.key_str, kKeyStr, rows, std::nullopt));
    TRY(source.load(cols.insert, kInsert, rows, false));
    TRY(source.load(cols.action, kAction, rows));
    TRY(source.load(cols.mark_name, kMarkName, rows, std::nullopt));
    TRY(source.load(cols.expand, kExpand, rows, false));
    TRY(source.load(cols.succ_count, kSuccCount, rows));
    // Counts of 2, 0 and 1 on three rows call for 3 entries in each successor column.
    TRY_ASSIGN(const uint64_t successors, within_limit(cols.succ_count.total()));
    TRY(source.load(cols.succ_actor, kSuccActor, successors));
    TRY(source.load(cols.succ_ctr, kSuccCtr, successors));
    TRY(source.load(cols.value_meta, kValueMeta, rows));
    // Raw bytes have no row count to match; `check_content` compares their length with the lengths
    // in `value_meta`.
    cols.value = colbin::RawColumn::load(source.bytes(kValue));
    return {};
}

template <class Actor>
PackResult<> check_actors(const colbin::Column<Actor>& column, size_t actor_count) {
    for (auto runs = column.iter(); const auto run = runs.next_run();) {
        // The overloads of `index_of` both fit an optional, so one body serves plain and nullable
        // columns, and a null passes. With 3 actors, 0 to 2 pass and 3 is refused.
        const std::optional<ActorIdx> actor = index_of(run->value);
        if (actor && *actor >= actor_count)
            return tl::unexpected(PackError::invalid_value(fmt::format("invalid actor id {}", *actor)));
    }
    return {};
}

/// What the row readers rely on, beyond each column being well formed.
PackResult<> check_content(const Columns& cols, size_t actor_count) {
    // Payload offsets are running sums of these lengths, so a larger total would send a read past
    // the end: lengths 4, 0 and 3 need 7 bytes. Spare bytes are accepted.
    if (cols.value_meta.total() > cols.value.len())
        return tl::unexpected(PackError::invalid_length(cols.value.len(), cols.value_meta.total()));
    // `OpFields::to_value` ends in a fatal error on a delete, so none may become a row.
    for (auto runs = cols.action.iter(); const auto run = runs.next_run();) {
        if (run->value == Action::Delete)
            return tl::unexpected(PackError::invalid_value("a delete cannot be stored as an operation"));
    }
    TRY(check_actors(cols.id_actor, actor_count));
    TRY(check_actors(cols.obj_actor, actor_count));
    TRY(check_actors(cols.key_actor, actor_count));
    return check_actors(cols.succ_actor, actor_count);
}

} // namespace

// Works from run totals alone, and does not apply `kMaxRows` to the numbers it returns.
ClaimedRows Columns::claimed_rows(const RawColumns& meta, ByteView data) {
    return {columnar::run_totals(meta.find(kIdActor, data)).rows,
            columnar::run_totals(meta.find(kSuccCount, data)).sum};
}

Parsed<Columns> Columns::load(const RawColumns& meta, ByteView data, size_t actor_count) {
    Columns cols;
    TRY(load_columns(cols, {meta, data}));
    TRY(parsed(check_content(cols, actor_count)));
    return cols;
}

EncodedColumns Columns::encode() const {
    EncodedColumns encoded;
    auto& [meta, out] = encoded;
    meta.add(kObjActor, obj_actor.save_to_unless(out, std::nullopt));
    meta.add(kObjCtr, obj_ctr.save_to_unless(out, std::nullopt));
    meta.add(kKeyActor, key_actor.save_to_unless(out, std::nullopt));
    meta.add(kKeyCtr, key_ctr.save_to_unless(out, std::nullopt));
    meta.add(kKeyStr, key_str.save_to_unless(out, std::nullopt));
    meta.add(kIdActor, id_actor.save_to(out));
    meta.add(kIdCtr, id_ctr.save_to(out));
    meta.add(kInsert, insert.save_to(out));
    meta.add(kAction, action.save_to(out));
    meta.add(kValueMeta, value_meta.save_to(out));
    meta.add(kValue, value.save_to(out));
    meta.add(kSuccCount, succ_count.save_to(out));
    meta.add(kSuccActor, succ_actor.save_to(out));
    meta.add(kSuccCtr, succ_ctr.save_to(out));
    meta.add(kExpand, expand.save_to_unless(out, false));
    meta.add(kMarkName, mark_name.save_to_unless(out, std::nullopt));
    return encoded;
}

} // namespace lattiq
