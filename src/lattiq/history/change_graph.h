#pragma once

#include "lattiq/author.h"
#include "lattiq/change.h"
#include "lattiq/clock.h"
#include "lattiq/size_limits.h"
#include "lattiq/storage/raw_columns.h"

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace lattiq {

/// The place of a change in its history: changes are numbered in the order they were added, after their dependencies.
using NodeIdx = uint32_t;

/// For every actor, the highest sequence number covered; 0 for none.
using SeqClock = std::vector<uint32_t>;

/// What it takes to write a change's chunk again from the operations it made.
struct BuildChangeMetadata {
    /// Node indexes of the dependencies, in the change's own order.
    std::vector<uint64_t> deps;
    Bytes extra_bytes;
    std::optional<std::string> message;
    ActorIdx actor = 0;
    uint64_t seq = 0;
    /// The first and the last counter the change may hold; `max_op` is one below `start_op` for a change without
    /// operations.
    uint64_t start_op = 1;
    uint64_t max_op = 0;
    int64_t timestamp = 0;
};

/// A milestone of the history: a change whose hash begins with zero bytes, the more the higher its level.
struct FragmentNode {
    NodeIdx head = 0;
    /// The heads of the earlier fragments of the same or a higher level that it covers, the most recent first.
    std::vector<NodeIdx> deps;
    SeqClock clock;

    bool operator==(const FragmentNode&) const = default;
};

/// The history of a document as a graph of changes, decoded from stored columns but without hashes yet.
struct HistoryRows {
    std::vector<ActorIdx> actors;
    std::vector<uint32_t> seq;
    std::vector<uint32_t> max_ops;
    std::vector<uint64_t> num_ops;
    std::vector<int64_t> timestamps;
    std::vector<std::optional<std::string>> messages;
    /// Where each change's extra bytes end in `extra_bytes`.
    std::vector<size_t> extra_ends;
    Bytes extra_bytes;
    /// Where each change's dependencies end in `deps`.
    std::vector<size_t> dep_ends;
    std::vector<NodeIdx> deps;

    size_t size() const { return actors.size(); }
    BuildChangeMetadata metadata(NodeIdx node) const;
};

/// The changes of a document with their dependencies, heads and vector clocks. Changes are only ever added.
class ChangeGraph {
public:
    explicit ChangeGraph(size_t actor_count = 0) : seq_index_(actor_count), fragment_top_(actor_count, 0) {}

    /// A graph of the decoded rows, completed with the hashes and op counts of the rebuilt changes.
    static ChangeGraph from_rows(HistoryRows rows, size_t actor_count, std::span<const ChangeHash> hashes,
                                 std::span<const std::optional<Author>> authors_of_changes, Authors& authors);

    size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.size() == 0; }

    /// Records a change of `actor`, whose dependencies must all be known: else the first unknown one is returned.
    /// A change already known changes nothing. The caller guarantees that `seq` is the actor's next.
    std::optional<ChangeHash> add_change(const Change& change, ActorIdx actor, Authors& authors);

    void insert_actor(ActorIdx index);
    /// The actor must have no change.
    void remove_actor(ActorIdx index);

    std::optional<NodeIdx> node_of(const ChangeHash& hash) const;
    bool contains(const ChangeHash& hash) const { return nodes_by_hash_.contains(hash); }
    const ChangeHash& hash(NodeIdx node) const { return hashes_[node]; }
    const std::vector<ChangeHash>& hashes() const { return hashes_; }
    const std::set<ChangeHash>& heads() const { return heads_; }
    uint32_t max_op() const { return max_op_; }
    uint32_t max_op_of(NodeIdx node) const { return rows_.max_ops[node]; }
    ActorIdx actor_of(NodeIdx node) const { return rows_.actors[node]; }
    std::span<const NodeIdx> parents(NodeIdx node) const;

    size_t actor_count() const { return seq_index_.size(); }
    /// The changes of an actor in sequence order.
    std::span<const NodeIdx> changes_of(ActorIdx actor) const;
    std::vector<ActorIdx> unused_actors() const;

    /// The known nodes among `hashes`.
    std::set<NodeIdx> heads_to_nodes(std::span<const ChangeHash> hashes) const;
    SeqClock calculate_clock(const std::set<NodeIdx>& nodes) const;
    /// The state at `heads`; unknown hashes are left out.
    Clock clock_at(std::span<const ChangeHash> heads) const;
    /// Ascending: every node whose sequence number is above the clock's entry for its actor.
    std::vector<NodeIdx> get_build_indexes(const SeqClock& clock) const;
    /// The node of each head, in ascending hash order.
    std::vector<uint64_t> head_indexes() const;

    BuildChangeMetadata metadata(NodeIdx node) const { return rows_.metadata(node); }

    /// In the order they were made, without those that a later one of a higher level covers.
    const std::vector<FragmentNode>& fragments() const { return fragments_; }
    /// The highest entries of the fragments' clocks.
    const SeqClock& fragment_top() const { return fragment_top_; }

    /// Appends the history columns to `out` and lists them.
    RawColumns encode(Bytes& out) const;
    /// Decodes stored history columns. `actor_count` is the size of the document's actor table.
    static Parsed<HistoryRows> decode(const RawColumns& meta, ByteView data, size_t actor_count);
    /// The changes and the dependencies that stored history columns claim.
    static ClaimedRows claimed_rows(const RawColumns& meta, ByteView data);

private:
    void walk(SeqClock& clock, std::set<NodeIdx>& to_visit, size_t limit) const;
    SeqClock cache_clock(NodeIdx node);
    void cache_fragment(NodeIdx node);

    HistoryRows rows_;
    std::vector<ChangeHash> hashes_;
    std::set<ChangeHash> heads_;
    std::unordered_map<ChangeHash, NodeIdx> nodes_by_hash_;
    std::unordered_map<NodeIdx, SeqClock> clock_cache_;
    std::vector<std::vector<NodeIdx>> seq_index_;
    uint32_t max_op_ = 0;
    SeqClock fragment_top_;
    std::vector<FragmentNode> fragments_;
};

} // namespace lattiq
