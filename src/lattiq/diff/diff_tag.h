#pragma once

#include "lattiq/clock.h"
#include "lattiq/op_set/op_set.h"

#include <cstdint>

namespace lattiq {

/// In which of a diff's two states something is there.
enum class DiffTag : uint8_t { Both, After, Before };

/// Walks an object's `VisibleOps` or `TopOps` of both states as one sequence in row order, calling `visit(tag, op)`.
template <class Source, class Visit>
void for_each_tagged(const OpSet& ops, ObjId obj, ClockRange clocks, Visit visit) {
    const Range rows = ops.object_range(obj);
    Source before(ops.columns(), clocks.before != nullptr ? rows : Range{}, clocks.before);
    Source after(ops.columns(), rows, clocks.after);
    const Op* old_op = before.next();
    const Op* new_op = after.next();
    while (old_op != nullptr || new_op != nullptr) {
        const bool is_old = old_op != nullptr && (new_op == nullptr || old_op->pos <= new_op->pos);
        const bool is_new = new_op != nullptr && (old_op == nullptr || new_op->pos <= old_op->pos);
        if (is_new)
            visit(is_old ? DiffTag::Both : DiffTag::After, *new_op);
        else
            visit(DiffTag::Before, *old_op);
        old_op = is_old ? before.next() : old_op;
        new_op = is_new ? after.next() : new_op;
    }
}

} // namespace lattiq
