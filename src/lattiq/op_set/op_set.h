#pragma once

#include "lattiq/clock.h"
#include "lattiq/error.h"
#include "lattiq/op_set/columns.h"
#include "lattiq/op_set/obj_index.h"
#include "lattiq/op_set/op_iter.h"
#include "lattiq/op_set/tx_op.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lattiq {

struct BuiltIndexes;

/// What a local put or delete comes to, given the values already there.
enum class ResolvedAction : uint8_t {
    Nothing,
    AsRequested,
    /// The winner already has the value: only the values it conflicts with are to be deleted.
    DeleteConflicts,
};

/// The values at one map key or sequence element.
struct OpsFound {
    /// The visible operations, the winner last, counters with their current value.
    std::vector<Op> ops;
    /// Where the element starts in its sequence; 0 for a map key.
    size_t index = 0;
    /// All rows of the key or element. A new operation on it goes at the end.
    Range range;

    /// For `DeleteConflicts`, also drops the winner from `ops`.
    ResolvedAction resolve_action(const OpType& action);
};

/// Where a new element goes.
struct InsertPlace {
    /// The row to splice it at.
    size_t pos = 0;
    /// Its index, which is above the one asked for when that fell inside a wide character.
    size_t index = 0;
    /// The element it follows.
    ElemId after;
    SharedMarks marks;
};

/// Where an operation stands in its sequence.
struct FoundOpId {
    Op op;
    size_t index = 0;
    bool visible = false;
};

struct ActorLookup {
    bool found = false;
    /// Where the actor is, or where it belongs.
    ActorIdx index = 0;
};

struct ObjectRows {
    ObjMeta obj;
    Range rows;
};

/// Every operation of one document as the rows of sorted, indexed columns. A delete is never a row, only a successor
/// of what it deletes.
///
/// Reads take a clock, null for the current state, which the indexes answer in logarithmic time; at a clock they scan
/// the object. Indexes into an `ObjMeta` count text units in a text and elements otherwise. Whatever a read hands out
/// borrows from the columns until the next edit.
class OpSet {
public:
    explicit OpSet(TextEncoding encoding = TextEncoding::UnicodeCodePoint) : text_encoding_(encoding) {}

    /// Loads the plain op columns of a stored document. Before anything else is done with the result, its rows must
    /// be read once with `OpIter::try_next`, fed to an `IndexBuilder`, and the indexes installed.
    static Parsed<OpSet> load(std::vector<ActorId> actors, const RawColumns& meta, ByteView data,
                              TextEncoding encoding);
    void set_indexes(BuiltIndexes indexes);
    EncodedColumns export_columns() const { return cols_.encode(); }

    size_t len() const { return cols_.len(); }
    TextEncoding text_encoding() const { return text_encoding_; }
    const Columns& columns() const { return cols_; }
    const ObjIndex& objects() const { return obj_info_; }

    /// Sorted.
    const std::vector<ActorId>& actors() const { return actors_; }
    ActorLookup lookup_actor(const ActorId& actor) const;
    /// Adds an actor that is not in the table, where `lookup_actor` says it belongs.
    void insert_actor(const ActorId& actor) { insert_actors({&actor, 1}); }
    /// Adds sorted, distinct actors that are not in the table, renumbering the columns at most once.
    void insert_actors(std::span<const ActorId> added);
    /// No operation may refer to the actor.
    void remove_actor(ActorIdx index);
    ExId id_to_exid(OpId id) const;

    OpIter iter() const { return iter_range({0, len()}); }
    OpIter iter_range(Range rows) const { return {cols_, rows}; }
    /// The rows whose own counter, or that of a successor, lies in `counters`.
    SelectedOps iter_ctr_range(Range counters) const;
    VisibleOps visible_ops(Range rows, const Clock* clock) const { return {cols_, rows, clock}; }
    TopOps top_ops(ObjId obj, const Clock* clock) const { return {cols_, object_range(obj), clock}; }

    /// The objects that have rows, in row order.
    std::vector<ObjectRows> iter_objs() const;
    /// The rows of an object, or an empty range where they would be.
    Range object_range(ObjId obj) const;
    /// The rows of a key among the rows of a map, or an empty range where they would be.
    Range key_range(Range object, std::string_view key) const;
    std::optional<size_t> get_op_id_pos(OpId id) const;

    OpsFound seek_ops_by_map_key(ObjId obj, std::string_view key, const Clock* clock) const;
    /// Finds nothing at or past the end.
    OpsFound seek_ops_by_index(ObjMeta obj, size_t index, const Clock* clock) const;
    std::optional<FoundOpId> seek_list_opid(ObjMeta obj, OpId id, const Clock* clock) const;
    /// Fails with `InvalidIndex` past the end.
    Result<InsertPlace> query_insert_at(ObjMeta obj, size_t index, const Clock* clock) const;

    /// The keys that have a value; for a sequence, its elements as in `7@01ab`.
    std::vector<std::string> keys(ObjId obj, const Clock* clock) const;
    std::string text(ObjId obj, const Clock* clock) const;
    /// The number of keys, elements or text units.
    size_t seq_length(ObjId obj, const Clock* clock) const;

    /// Inserts consecutive rows at `pos`, one for each operation that is not a delete, and returns their number.
    size_t splice(size_t pos, std::span<const TxOp> ops);
    /// The same for a remote batch's operations, which keep their successors and winner marks.
    size_t splice(size_t pos, std::span<const ChangeOp* const> ops);

    /// Applies a local operation to the key or element that was `found` at `scope`: splices it and makes it the
    /// successor of the values found. Fills in the operation's position, predecessors and undo records.
    void overwrite(TxOp& op, const OpsFound& found, const Clock* scope);
    /// Takes the latest local operation back.
    void undo_op(const TxOp& op);

    /// Records the successors that a remote batch adds. `entries` ascend by row and id and were all made before any
    /// of them was applied. Choosing new winners is left to `expose` and `clear_top`.
    void add_succ(std::span<const SuccInsert> entries);
    /// Makes a row the winner of its key.
    void expose(size_t pos);
    /// Makes a row lose its key; it stays as visible as it was.
    void clear_top(size_t pos);
    /// Makes the last visible row of one key its only winner.
    void reset_top(Range rows);
    /// The rows of the element whose insert, or an operation on which, is at `pos`.
    Range list_register_at_pos(size_t pos, Range object) const;

private:
    /// A winning row, and where its element starts in the sequence.
    struct Located {
        size_t pos;
        size_t index;
    };

    void remap_actors(std::span<const ActorIdx> new_index);

    std::optional<Located> locate(Range object, ObjType type, size_t index, const Clock* clock) const;
    size_t units_in(Range rows, ObjType type, const Clock* clock) const;
    OpsFound found_in(Range rows, const Clock* clock) const;

    RowState row_state(const OpFields& op, bool visible, bool top) const;
    size_t insert_rows(size_t pos, std::span<const NewRow> rows);
    std::vector<SuccUndo> add_succ_with_undo(std::span<const SuccInsert> entries);

    std::vector<ActorId> actors_;
    ObjIndex obj_info_;
    Columns cols_;
    TextEncoding text_encoding_;
};

} // namespace lattiq
