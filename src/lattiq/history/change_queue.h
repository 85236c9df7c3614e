#pragma once

#include "lattiq/change.h"
#include "lattiq/history/change_graph.h"

#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

namespace lattiq {

/// Incoming changes of one call, without repeats.
class ChangeBatch {
public:
    /// Drops a change already in the batch; refuses another change with the same actor and seq.
    Result<> push(Change change);

    std::vector<Change>& changes() { return changes_; }

private:
    std::vector<Change> changes_;
    std::unordered_set<ChangeHash> hashes_;
    std::set<std::pair<ActorId, uint64_t>> actor_seqs_;
};

/// Changes that wait until their dependencies are in the history.
class ChangeQueue {
public:
    /// The changes must not be queued yet.
    void extend(ChangeBatch batch);

    /// Takes out the changes that can be applied now, in an order that puts dependencies first.
    std::vector<Change> pop_topo_sorted_ready(const ChangeGraph& history);

    /// Discards the changes of `actor` from `seq` on, and everything queued that builds on them.
    void remove_actor_branch_from(const ActorId& actor, uint64_t seq);

    const std::vector<Change>& changes() const { return changes_; }
    bool empty() const { return changes_.empty(); }
    bool contains(const ChangeHash& hash) const { return hashes_.contains(hash); }

private:
    void forget(const Change& change);

    std::vector<Change> changes_;
    std::unordered_set<ChangeHash> hashes_;
    std::set<std::pair<ActorId, uint64_t>> actor_seqs_;
};

} // namespace lattiq
