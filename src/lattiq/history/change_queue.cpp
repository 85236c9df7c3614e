/*
 * Holds incoming changes until the history has what they depend on, then releases them with
 * dependencies first. A batch filters out repeats and sequence clashes as it is filled, and extend
 * moves its changes into the queue, which keeps a set of hashes and a set of actor and seq pairs
 * in step with its vector of changes. A release or a removal has to update both sets along with
 * the vector, or contains would still answer for changes that are gone.
 */
#include "lattiq/history/change_queue.h"

#include <deque>
#include <unordered_map>

namespace lattiq {

Result<> ChangeBatch::push(Change change) {
    // The hash is tested before the pair because a repeat of the same change has the same actor
    // and seq too; in the other order it would be refused instead of ignored.
    if (hashes_.contains(change.hash()))
        return {};
    if (actor_seqs_.contains({change.actor(), change.seq()}))
        return fail(ErrorKind::DuplicateSeqNumber, change.seq(), change.actor().to_hex_string());
    hashes_.insert(change.hash());
    actor_seqs_.emplace(change.actor(), change.seq());
    changes_.push_back(std::move(change));
    return {};
}

void ChangeQueue::extend(ChangeBatch batch) {
    for (Change& change : batch.changes()) {
        hashes_.insert(change.hash());
        actor_seqs_.emplace(change.actor(), change.seq());
        changes_.push_back(std::move(change));
    }
}

void ChangeQueue::forget(const Change& change) {
    hashes_.erase(change.hash());
    actor_seqs_.erase({change.actor(), change.seq()});
}

// Counts for each queued change the dependencies outside the history, and releases the change when
// its count reaches zero. If B depends on A, and C on B and on an X that is neither queued nor in
// the history, A goes first, B follows, and C is left with a count of 1 and stays.
std::vector<Change> ChangeQueue::pop_topo_sorted_ready(const ChangeGraph& history) {
    const size_t n = changes_.size();
    std::vector<uint32_t> missing(n, 0);
    std::unordered_map<ChangeHash, std::vector<size_t>> waiting;
    for (size_t pos = 0; pos < n; ++pos) {
        for (const ChangeHash& dep : changes_[pos].deps()) {
            if (history.contains(dep))
                continue;
            ++missing[pos];
            waiting[dep].push_back(pos);
        }
    }
    std::deque<size_t> ready;
    for (size_t pos = 0; pos < n; ++pos) {
        if (missing[pos] == 0)
            ready.push_back(pos);
    }
    std::vector<size_t> order;
    while (!ready.empty()) {
        const size_t pos = ready.front();
        ready.pop_front();
        order.push_back(pos);
        const auto dependants = waiting.find(changes_[pos].hash());
        if (dependants == waiting.end())
            continue;
        for (const size_t dependant : dependants->second) {
            if (--missing[dependant] == 0)
                ready.push_back(dependant);
        }
        waiting.erase(dependants);
    }

    std::vector<bool> taken(n, false);
    std::vector<Change> released;
    released.reserve(order.size());
    for (const size_t pos : order) {
        colbin::require(!taken[pos], "topo_order contains invalid index");
        taken[pos] = true;
        // Reads the hash, actor and seq of the change, so it has to come before the move.
        forget(changes_[pos]);
        released.push_back(std::move(changes_[pos]));
    }
    std::vector<Change> left;
    for (size_t pos = 0; pos < n; ++pos) {
        if (taken[pos])
            continue;
        // What waits is decoded again when it is released.
        changes_[pos].drop_decoded_ops();
        left.push_back(std::move(changes_[pos]));
    }
    changes_ = std::move(left);
    return released;
}

// Starts from the actor's matching changes and spreads breadth-first along the reversed
// dependencies. The removed set also marks what was reached, so a change that builds on two
// discarded ones is expanded once.
void ChangeQueue::remove_actor_branch_from(const ActorId& actor, uint64_t seq) {
    std::unordered_set<ChangeHash> removed;
    std::deque<ChangeHash> pending;
    for (const Change& change : changes_) {
        if (change.actor() == actor && change.seq() >= seq && removed.insert(change.hash()).second)
            pending.push_back(change.hash());
    }
    if (removed.empty())
        return;
    std::unordered_map<ChangeHash, std::vector<ChangeHash>> dependants;
    for (const Change& change : changes_) {
        for (const ChangeHash& dep : change.deps())
            dependants[dep].push_back(change.hash());
    }
    while (!pending.empty()) {
        const auto found = dependants.find(pending.front());
        pending.pop_front();
        if (found == dependants.end())
            continue;
        for (const ChangeHash& dependant : found->second) {
            if (removed.insert(dependant).second)
                pending.push_back(dependant);
        }
        dependants.erase(found);
    }
    std::erase_if(changes_, [&](const Change& change) {
        const bool drop = removed.contains(change.hash());
        if (drop)
            forget(change);
        return drop;
    });
}

} // namespace lattiq
