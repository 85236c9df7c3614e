#pragma once

#include "lattiq/change.h"
#include "lattiq/history/change_graph.h"
#include "lattiq/op_set/op_set.h"

#include <map>
#include <span>
#include <vector>

namespace lattiq {

/// For each actor, the highest counter that the history of a change holds, the change itself included.
using CoveredCounters = std::map<ActorId, uint64_t>;

/// Checks changes released in dependency order against the history they are about to join: each is its actor's
/// next seq, names an author only as its actor's first change, has seen its actor's previous change and starts above
/// the counters of its dependencies. The history and the saves assume all of it of every change they hold. Returns
/// what each change's history covers, by which its operations may refer only to what it has seen.
Result<std::vector<CoveredCounters>> check_change_order(const OpSet& ops, const ChangeGraph& history,
                                                        std::span<const Change> changes);

} // namespace lattiq
