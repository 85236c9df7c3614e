#pragma once

#include "lattiq/clock.h"
#include "lattiq/op_set/op_set.h"

#include <vector>

namespace lattiq {

enum class EntryChange : uint8_t { Unchanged, Put, Delete };

/// What happened to one map key or list element between two states.
struct EntryDiff {
    /// The winner afterwards, a counter with its value then; for a delete, the winner before.
    OpFields op;
    EntryChange kind = EntryChange::Unchanged;
    /// In a list or text, where the element stands afterwards, or would, in the object's units.
    size_t index = 0;
    /// What a counter gained in between.
    int64_t increment = 0;
    /// For a put: it has losing values beside it. For an unchanged entry: it has gained some, and tells of it.
    bool conflict = false;
    /// The value is not new, but has come into view or become the only one.
    bool expose = false;
    /// The entry had a value before, so in a list a put replaces rather than inserts.
    bool replaces = false;
};

/// One item for every key of a map, or element of a list or text, that has a value in either state. They borrow
/// from `ops`.
std::vector<EntryDiff> diff_entries(const OpSet& ops, ObjMeta obj, ClockRange clocks);

} // namespace lattiq
