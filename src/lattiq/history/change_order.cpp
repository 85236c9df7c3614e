#include "lattiq/history/change_order.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace lattiq {
namespace {

tl::unexpected<LattiqError> refused(std::string text) {
    return tl::unexpected(LattiqError{ErrorKind::EncodingError, std::move(text)});
}

/// Where an actor's changes stand: the seq and the last counter of its latest change.
struct ActorState {
    uint64_t seq = 0;
    uint64_t max_op = 0;
};

/// The seq of each actor's latest change that a change has seen, itself included.
using SeenSeqs = std::map<ActorId, uint64_t>;

void merge_seen(SeenSeqs& into, const SeenSeqs& from) {
    for (const auto& [actor, seq] : from)
        into[actor] = std::max(into[actor], seq);
}

/// What the history's change `node` has seen.
SeenSeqs seen_in_history(const OpSet& ops, const ChangeGraph& history, NodeIdx node) {
    const SeqClock clock = history.calculate_clock({node});
    SeenSeqs seen;
    for (ActorIdx actor = 0; actor < clock.size() && actor < ops.actors().size(); ++actor) {
        if (clock[actor] > 0)
            seen[ops.actors()[actor]] = clock[actor];
    }
    return seen;
}

} // namespace

Result<> check_change_order(const OpSet& ops, const ChangeGraph& history, std::span<const Change> changes) {
    std::map<ActorId, ActorState> actors;
    std::unordered_map<ChangeHash, uint64_t> batch_max_op;
    std::unordered_map<ChangeHash, SeenSeqs> batch_seen;
    for (const Change& change : changes) {
        auto [state, fresh] = actors.try_emplace(change.actor());
        if (fresh) {
            if (const ActorLookup known = ops.lookup_actor(change.actor()); known.found) {
                const std::span<const NodeIdx> nodes = history.changes_of(known.index);
                state->second.seq = nodes.size();
                state->second.max_op = nodes.empty() ? 0 : history.max_op_of(nodes.back());
            }
        }
        if (change.seq() != state->second.seq + 1)
            return fail(ErrorKind::InvalidSeq, change.seq());
        if (change.author() && change.seq() != 1)
            return fail(ErrorKind::InvalidSeq, change.seq());
        uint64_t deps_max_op = 0;
        SeenSeqs seen;
        for (const ChangeHash& dep : change.deps()) {
            const auto node = history.node_of(dep);
            deps_max_op = std::max(deps_max_op, node ? uint64_t{history.max_op_of(*node)} : batch_max_op.at(dep));
            merge_seen(seen, node ? seen_in_history(ops, history, *node) : batch_seen.at(dep));
        }
        // An actor's changes form a line: each one has seen the one before, and a save rebuilds them so.
        if (seen[change.actor()] != change.seq() - 1)
            return refused("a change that does not follow its actor's previous change");
        if (change.start_op() <= deps_max_op)
            return refused("a change's start op is not above the max op of its dependencies");
        // An actor's counters only grow: a change that used them again would give two operations one id.
        if (change.start_op() <= state->second.max_op)
            return refused("a change's start op is not above the max op of its actor's previous change");
        state->second = {change.seq(), std::max(state->second.max_op, change.max_op())};
        batch_max_op.emplace(change.hash(), change.max_op());
        seen[change.actor()] = change.seq();
        batch_seen.emplace(change.hash(), std::move(seen));
    }
    return {};
}

} // namespace lattiq
