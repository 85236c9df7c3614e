#pragma once

#include "colbin/prefix.h"
#include "lattiq/marks.h"
#include "lattiq/op_set/op.h"
#include "lattiq/op_set/slab_limit.h"

#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace lattiq {

/// The index entry of a mark operation. Both ends of a mark carry the id of its begin.
struct MarkIdx {
    OpId begin;
    bool is_end = false;

    /// Nothing for an operation that is not a mark.
    static std::optional<MarkIdx> of(const OpFields& op);

    bool operator==(const MarkIdx&) const = default;
};

/// The marks that cross the edges of a stretch of rows. A begin and its end cancel, so this is nearly always empty.
struct MarkAcc {
    /// Both sorted.
    std::vector<OpId> begins;
    std::vector<OpId> ends;

    void add(MarkIdx mark);
    MarkAcc& operator+=(const MarkAcc& other);
};

} // namespace lattiq

/// The actor above the counter, negated for an end.
template <>
struct colbin::RleValue<lattiq::MarkIdx> {
    using Wire = int64_t;

    static Wire to_wire(lattiq::MarkIdx mark) {
        const uint64_t packed = uint64_t{mark.begin.actor} << 32 | mark.begin.counter;
        return static_cast<Wire>(mark.is_end ? 0 - packed : packed);
    }

    static lattiq::MarkIdx from_wire(Wire wire) {
        const uint64_t packed = magnitude(wire);
        return {{static_cast<uint32_t>(packed), static_cast<uint32_t>(packed >> 32)}, wire < 0};
    }
};

template <>
struct colbin::PrefixValue<lattiq::MarkIdx> {
    using Prefix = lattiq::MarkAcc;
    static void add(Prefix& open, lattiq::MarkIdx mark) { open.add(mark); }
};

namespace lattiq {

/// Finds the marks in force at any row without scanning its text from the start.
struct MarkIndexColumn {
    /// One entry per row.
    colbin::PrefixColumn<std::optional<MarkIdx>> data{kOpSlabSegments};
    /// The name and value of every begin.
    std::unordered_map<OpId, MarkData> cache;

    /// The entry for a new row, whose mark data is kept if it begins a mark.
    std::optional<MarkIdx> enter(const OpFields& op);
    void remove(size_t pos, OpId id);

    /// Replaces every actor index `i` by `new_index[i]`.
    void remap_actors(std::span<const ActorIdx> new_index);

    /// The marks open at row `pos`, that row included.
    MarkStateMachine rich_text_at(size_t pos) const;
};

} // namespace lattiq
