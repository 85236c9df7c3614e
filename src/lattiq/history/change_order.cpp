#include "lattiq/history/change_order.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace lattiq {
namespace {

/// Of each actor's latest change that a change has seen, itself included: its seq and its last counter. An actor's
/// changes form a line whose counters ascend, so the higher of two is the higher in both.
struct Seen {
    uint64_t seq = 0;
    uint64_t max_op = 0;
};
using SeenChanges = std::map<ActorId, Seen>;

void merge_seen(SeenChanges& into, const SeenChanges& from) {
    for (const auto& [actor, seen] : from) {
        Seen& entry = into[actor];
        entry.seq = std::max(entry.seq, seen.seq);
        entry.max_op = std::max(entry.max_op, seen.max_op);
    }
}

/// What the history's change `node` has seen.
SeenChanges seen_in_history(const OpSet& ops, const ChangeGraph& history, NodeIdx node) {
    const SeqClock clock = history.calculate_clock({node});
    SeenChanges seen;
    for (ActorIdx actor = 0; actor < clock.size() && actor < ops.actors().size(); ++actor) {
        if (clock[actor] > 0)
            seen[ops.actors()[actor]] = {clock[actor], history.max_op_of(history.changes_of(actor)[clock[actor] - 1])};
    }
    return seen;
}

} // namespace

Result<std::vector<CoveredCounters>> check_change_order(const OpSet& ops, const ChangeGraph& history,
                                                        std::span<const Change> changes) {
    // The seq of each actor's latest change, in the history or before in the batch.
    std::map<ActorId, uint64_t> actors;
    std::unordered_map<ChangeHash, uint64_t> batch_max_op;
    std::unordered_map<ChangeHash, SeenChanges> batch_seen;
    for (const Change& change : changes) {
        auto [latest, fresh] = actors.try_emplace(change.actor());
        if (const ActorLookup known = ops.lookup_actor(change.actor()); fresh && known.found)
            latest->second = history.changes_of(known.index).size();
        if (change.seq() != latest->second + 1)
            return fail(ErrorKind::InvalidSeq, change.seq());
        if (change.author() && change.seq() != 1)
            return fail(ErrorKind::InvalidSeq, change.seq());
        uint64_t deps_max_op = 0;
        SeenChanges seen;
        for (const ChangeHash& dep : change.deps()) {
            const auto node = history.node_of(dep);
            deps_max_op = std::max(deps_max_op, node ? uint64_t{history.max_op_of(*node)} : batch_max_op.at(dep));
            merge_seen(seen, node ? seen_in_history(ops, history, *node) : batch_seen.at(dep));
        }
        // An actor's changes form a line: each one has seen the one before, and a save rebuilds them so. As each
        // starts above what it has seen, no counter of an actor is used twice.
        if (seen[change.actor()].seq != change.seq() - 1)
            return fail(ErrorKind::EncodingError, "a change that does not follow its actor's previous change");
        if (change.start_op() <= deps_max_op)
            return fail(ErrorKind::EncodingError, "a change's start op is not above the max op of its dependencies");
        latest->second = change.seq();
        batch_max_op.emplace(change.hash(), change.max_op());
        seen[change.actor()] = {change.seq(), change.max_op()};
        batch_seen.emplace(change.hash(), std::move(seen));
    }
    std::vector<CoveredCounters> covered;
    covered.reserve(changes.size());
    for (const Change& change : changes) {
        CoveredCounters& counters = covered.emplace_back();
        for (const auto& [actor, seen] : batch_seen.at(change.hash()))
            counters.emplace(actor, seen.max_op);
    }
    return covered;
}

} // namespace lattiq
