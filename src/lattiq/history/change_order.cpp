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

} // namespace

Result<> check_change_order(const OpSet& ops, const ChangeGraph& history, std::span<const Change> changes) {
    std::map<ActorId, ActorState> actors;
    std::unordered_map<ChangeHash, uint64_t> batch_max_op;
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
        for (const ChangeHash& dep : change.deps()) {
            const auto node = history.node_of(dep);
            deps_max_op = std::max(deps_max_op, node ? uint64_t{history.max_op_of(*node)} : batch_max_op.at(dep));
        }
        if (change.start_op() <= deps_max_op)
            return refused("a change's start op is not above the max op of its dependencies");
        // An actor's counters only grow: a change that used them again would give two operations one id.
        if (change.start_op() <= state->second.max_op)
            return refused("a change's start op is not above the max op of its actor's previous change");
        state->second = {change.seq(), std::max(state->second.max_op, change.max_op())};
        batch_max_op.emplace(change.hash(), change.max_op());
    }
    return {};
}

} // namespace lattiq
