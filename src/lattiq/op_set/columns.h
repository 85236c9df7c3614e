#pragma once

#include "colbin/delta.h"
#include "colbin/prefix.h"
#include "colbin/raw.h"
#include "lattiq/op_set/mark_index.h"
#include "lattiq/op_set/slab_limit.h"
#include "lattiq/op_set/tx_op.h"
#include "lattiq/size_limits.h"
#include "lattiq/storage/raw_columns.h"

#include <optional>
#include <span>
#include <string_view>

namespace lattiq {

/// An actor index as a column holds it. Reading keeps the low 32 bits of the stored number.
enum class StoredActor : ActorIdx {};

inline ActorIdx index_of(StoredActor actor) {
    return static_cast<ActorIdx>(actor);
}

inline std::optional<ActorIdx> index_of(std::optional<StoredActor> actor) {
    return actor ? std::optional(index_of(*actor)) : std::nullopt;
}

} // namespace lattiq

template <>
struct colbin::RleValue<lattiq::StoredActor> : CastValue<lattiq::StoredActor, uint64_t> {};

/// The running sum is the offset of each payload in the value column.
template <>
struct colbin::PrefixValue<lattiq::ValueMeta> {
    using Prefix = uint64_t;
    static uint64_t contribution(lattiq::ValueMeta meta) { return meta.length(); }
};

namespace lattiq {

/// The columns derived from the operations: never stored, built on load and kept in step by every edit.
struct Indexes {
    /// The width of each winning row; its prefix is a position in a text.
    colbin::PrefixColumn<std::optional<uint32_t>> text{kOpSlabSegments};
    /// Whether the row wins its key; its prefix is a position in a list.
    colbin::PrefixColumn<bool> top{kOpSlabSegments};
    colbin::Column<bool> visible{kOpSlabSegments};
    /// Per successor entry, the amount it adds to its row's counter.
    colbin::Column<std::optional<int64_t>> inc{kOpSlabSegments};
    MarkIndexColumn mark;

    RowState state_at(size_t pos) const;
    void set_state(size_t pos, const RowState& state);
};

/// An operation about to become a row. It must not borrow from the columns it goes into.
struct NewRow : OpFields {
    std::span<const Successor> succ;
    RowState state;
};

/// The operations of a document, one per row, sorted by object, key and id.
struct Columns {
    colbin::Column<StoredActor> id_actor{kOpSlabSegments};
    colbin::DeltaColumn<uint32_t> id_ctr{kOpSlabSegments};
    /// Both null for the root.
    colbin::Column<std::optional<StoredActor>> obj_actor{kOpSlabSegments};
    colbin::Column<std::optional<uint32_t>> obj_ctr{kOpSlabSegments};
    /// Both null for a map key; the head of a sequence has counter 0 and no actor.
    colbin::Column<std::optional<StoredActor>> key_actor{kOpSlabSegments};
    colbin::DeltaColumn<std::optional<uint32_t>> key_ctr{kOpSlabSegments};
    colbin::Column<std::optional<std::string_view>> key_str{kOpSlabSegments};
    /// Its prefix is the row's first entry in the two successor columns.
    colbin::PrefixColumn<uint32_t> succ_count{kOpSlabSegments};
    colbin::Column<StoredActor> succ_actor{kOpSlabSegments};
    colbin::DeltaColumn<uint32_t> succ_ctr{kOpSlabSegments};
    colbin::PrefixColumn<bool> insert{kOpSlabSegments};
    colbin::Column<Action> action{kOpSlabSegments};
    colbin::PrefixColumn<ValueMeta> value_meta{kOpSlabSegments};
    colbin::RawColumn value;
    colbin::Column<std::optional<std::string_view>> mark_name{kOpSlabSegments};
    colbin::Column<bool> expand{kOpSlabSegments};
    Indexes index;

    /// Checks and loads stored columns, which must all be plain. The indexes are left empty.
    static Parsed<Columns> load(const RawColumns& meta, ByteView data, size_t actor_count);
    /// The rows and the successors that stored columns claim.
    static ClaimedRows claimed_rows(const RawColumns& meta, ByteView data);
    /// Leaves out the columns that hold nothing but their default.
    EncodedColumns encode() const;

    size_t len() const { return id_actor.len(); }

    void insert_rows(size_t pos, std::span<const NewRow> rows);
    /// Removes a row that has no successors.
    void remove_row(size_t pos, OpId id);

    void insert_successor(const SuccInsert& entry);
    void remove_successor(const SuccInsert& entry);

    /// Marks an actor that is leaving the table, for `remap_actors`.
    static constexpr ActorIdx kRemovedActor = UINT32_MAX;
    /// Replaces every actor index `i` by `new_index[i]`.
    void remap_actors(std::span<const ActorIdx> new_index);
};

} // namespace lattiq
