/*
 * Holds a history as parallel columns with one entry per change, where a change's node is its
 * position and its dependencies have lower nodes. Changes enter one at a time through add_change,
 * or in bulk when decode checks stored columns and from_rows builds the indexes over them; encode
 * writes the columns back. Both ways in maintain the same lookups: hash to node, actor to its
 * nodes in seq order, heads, cached clocks and fragments. A SeqClock holds, by actor index, the
 * highest seq reached, so inserting or removing an actor must shift the rows, the per-actor lists
 * and the stored clocks together.
 */
#include "lattiq/history/change_graph.h"

#include "colbin/encoder.h"
#include "colbin/encoding.h"
#include "lattiq/columnar/decoders.h"
#include "lattiq/size_limits.h"
#include "lattiq/storage/column_layout.h"
#include "lattiq/storage/column_spec.h"

#include <algorithm>

namespace lattiq {
namespace {

// Nodes 15, 31, 47 and so on get a cached clock, at which later walks can stop.
constexpr size_t kCacheEvery = 16;
constexpr size_t kWalkLimit = 32;
constexpr uint8_t kBytesType = 7;

namespace history_column {

inline constexpr ColumnSpec kActor{0x01};
inline constexpr ColumnSpec kSeq{0x03};
inline constexpr ColumnSpec kMaxOp{0x13};
inline constexpr ColumnSpec kTime{0x23};
inline constexpr ColumnSpec kMessage{0x35};
inline constexpr ColumnSpec kDepsCount{0x40};
inline constexpr ColumnSpec kDeps{0x43};
inline constexpr ColumnSpec kExtraMeta{0x56};
inline constexpr ColumnSpec kExtra{0x57};

} // namespace history_column

tl::unexpected<ParseError> bad_length(ColumnSpec spec) {
    return malformed("invalid column length " + debug_string(spec));
}

// Checks the column and bounds its row count before a caller expands it, since a short run can
// stand for a huge number of values.
template <class T>
Parsed<uint64_t> counted(ByteView bytes) {
    TRY_ASSIGN(const uint64_t count, parsed(colbin::validate<T>(bytes)));
    if (count > kMaxRows)
        return malformed("out of memory");
    return count;
}

/// The values of a run-length column, after its run totals were found within bounds.
template <class T>
Parsed<std::vector<T>> runs_of(ByteView bytes) {
    // Must come before the loop below, which inserts run.count values at a time without a limit of
    // its own.
    TRY(counted<T>(bytes));
    std::vector<T> values;
    TRY(parsed(colbin::for_each_checked_run<T>(bytes, [&](const colbin::ValueRun<T>& run) {
        values.insert(values.end(), run.count, run.value);
        return colbin::PackResult<>();
    })));
    return values;
}

/// The absolute values of a delta column.
Parsed<std::vector<int64_t>> deltas_of(ByteView bytes) {
    using Delta = std::optional<int64_t>;
    TRY(counted<Delta>(bytes));
    std::vector<int64_t> values;
    // Unsigned, so that a sum past the range wraps instead of being undefined. A null delta counts
    // as 0 and repeats the previous value: 5, 1, null gives 5, 6, 6.
    uint64_t running = 0;
    TRY(parsed(colbin::for_each_checked_run<Delta>(bytes, [&](const colbin::ValueRun<Delta>& run) {
        for (uint64_t i = 0; i < run.count; ++i) {
            running += static_cast<uint64_t>(run.value.value_or(0));
            values.push_back(static_cast<int64_t>(running));
        }
        return colbin::PackResult<>();
    })));
    return values;
}

Parsed<std::vector<uint32_t>> u32_deltas_of(ByteView bytes, ColumnSpec spec) {
    TRY_ASSIGN(const std::vector<int64_t> values, deltas_of(bytes));
    std::vector<uint32_t> narrow;
    narrow.reserve(values.size());
    for (const int64_t value : values) {
        // Refuses negative totals as well as those above 4294967295; the narrowing cast would
        // otherwise change them silently.
        if (!std::in_range<uint32_t>(value))
            return malformed(fmt::format("invalid value in column {}: u32 overflow", debug_string(spec)));
        narrow.push_back(static_cast<uint32_t>(value));
    }
    return narrow;
}

} // namespace

BuildChangeMetadata HistoryRows::metadata(NodeIdx node) const {
    BuildChangeMetadata meta;
    // The ends columns store where each node's slice stops, so it starts where the previous one
    // stopped. With dep_ends of 0, 1, 3, node 2 owns the entries at 1 and 2.
    const size_t dep_start = node == 0 ? 0 : dep_ends[node - 1];
    meta.deps.assign(deps.begin() + static_cast<ptrdiff_t>(dep_start),
                     deps.begin() + static_cast<ptrdiff_t>(dep_ends[node]));
    const size_t extra_start = node == 0 ? 0 : extra_ends[node - 1];
    meta.extra_bytes.assign(extra_bytes.begin() + static_cast<ptrdiff_t>(extra_start),
                            extra_bytes.begin() + static_cast<ptrdiff_t>(extra_ends[node]));
    meta.message = messages[node];
    meta.actor = actors[node];
    meta.seq = seq[node];
    meta.max_op = max_ops[node];
    // Widened before adding 1, so the largest 32-bit max_op does not wrap. A max_op of 10 with 3
    // operations starts at 8; a change without operations starts one past its max_op.
    meta.start_op = uint64_t{max_ops[node]} + 1 - num_ops[node];
    meta.timestamp = timestamps[node];
    return meta;
}

// Takes one hash and one optional author per row, in node order. Each actor's rows must appear in
// seq order starting at 1, because clock_at finds a change at position seq - 1 of its actor's
// list.
ChangeGraph ChangeGraph::from_rows(HistoryRows rows, size_t actor_count, std::span<const ChangeHash> hashes,
                                   std::span<const std::optional<Author>> authors_of_changes, Authors& authors) {
    ChangeGraph graph(actor_count);
    graph.rows_ = std::move(rows);
    graph.hashes_.assign(hashes.begin(), hashes.end());
    std::set<NodeIdx> depended_on;
    for (NodeIdx node = 0; node < graph.size(); ++node) {
        graph.nodes_by_hash_.emplace(hashes[node], node);
        graph.seq_index_[graph.rows_.actors[node]].push_back(node);
        graph.max_op_ = std::max(graph.max_op_, graph.rows_.max_ops[node]);
        for (const NodeIdx dep : graph.parents(node))
            depended_on.insert(dep);
        if (authors_of_changes[node])
            authors.assign_author(*authors_of_changes[node], graph.rows_.actors[node]);
    }
    // Needs the finished first pass: a node is a head only if no later node depends on it.
    for (NodeIdx node = 0; node < graph.size(); ++node) {
        if (!depended_on.contains(node))
            graph.heads_.insert(hashes[node]);
        if (node % kCacheEvery == kCacheEvery - 1)
            graph.cache_clock(node);
    }
    // Runs after the clocks are cached, so that its walks can stop early, and in node order,
    // because each fragment is compared with those before it.
    for (NodeIdx node = 0; node < graph.size(); ++node)
        graph.cache_fragment(node);
    return graph;
}

// Returns the first dependency that the graph lacks, and nothing otherwise, including when the
// change is already present. Dependencies are resolved before the first write, so a change with a
// missing one leaves the graph as it was and can be offered again later.
std::optional<ChangeHash> ChangeGraph::add_change(const Change& change, ActorIdx actor, Authors& authors) {
    if (nodes_by_hash_.contains(change.hash()))
        return std::nullopt;
    std::vector<NodeIdx> deps;
    for (const ChangeHash& dep : change.deps()) {
        const auto found = nodes_by_hash_.find(dep);
        if (found == nodes_by_hash_.end())
            return dep;
        deps.push_back(found->second);
    }
    colbin::require(actor < seq_index_.size(), "assertion failed: actor < self.seq_index.len()");
    // Keeps the change with seq s at position s - 1 of its actor's list, which clock_at and
    // get_build_indexes count on.
    colbin::require(change.seq() == seq_index_[actor].size() + 1, "a change's seq must be its actor's next");

    const auto node = static_cast<NodeIdx>(size());
    const auto max_op = static_cast<uint32_t>(change.max_op());
    rows_.actors.push_back(actor);
    rows_.seq.push_back(static_cast<uint32_t>(change.seq()));
    rows_.max_ops.push_back(max_op);
    rows_.num_ops.push_back(change.num_ops());
    rows_.timestamps.push_back(change.timestamp());
    rows_.messages.push_back(change.message());
    append_bytes(rows_.extra_bytes, change.extra_bytes());
    rows_.extra_ends.push_back(rows_.extra_bytes.size());
    rows_.deps.insert(rows_.deps.end(), deps.begin(), deps.end());
    rows_.dep_ends.push_back(rows_.deps.size());
    max_op_ = std::max(max_op_, max_op);
    hashes_.push_back(change.hash());
    nodes_by_hash_.emplace(change.hash(), node);

    // A dependency that was already no head is simply not found. With heads A and B, a change
    // depending on A alone leaves B and itself as heads.
    for (const ChangeHash& dep : change.deps())
        heads_.erase(dep);
    heads_.insert(change.hash());
    if (const auto author = change.author()) {
        colbin::require(change.seq() == 1, "assertion failed: change.seq() == 1");
        authors.assign_author(*author, actor);
    }
    seq_index_[actor].push_back(node);
    // The row, including its dep_ends entry, must be complete by now, because the walk reads the
    // node's actor, seq and parents from it.
    if (node % kCacheEvery == kCacheEvery - 1)
        cache_clock(node);
    cache_fragment(node);
    return std::nullopt;
}

// Starts a fragment at a change whose hash has a nonzero level. Earlier fragments that its clock
// covers are absorbed if their level is lower, and become its dependencies otherwise.
void ChangeGraph::cache_fragment(NodeIdx node) {
    const size_t level = hashes_[node].fragment_level();
    if (level == 0)
        return;
    SeqClock clock = calculate_clock({node});
    FragmentNode fragment{node, {}, {}};
    // Goes backwards so that erasing entry i does not move the entries still to be looked at.
    for (size_t i = fragments_.size(); i-- > 0;) {
        const FragmentNode& earlier = fragments_[i];
        colbin::require(earlier.clock.size() == clock.size(), "a fragment's clock has the wrong width");
        // Covered means no entry is greater for any actor: a clock of 2, 0 lies within 3, 1, but
        // 0, 2 does not. The comparison is false for clocks of different widths, hence the check
        // above.
        if (!std::ranges::equal(earlier.clock, clock, std::less_equal()))
            continue;
        if (hashes_[earlier.head].fragment_level() < level)
            fragments_.erase(fragments_.begin() + static_cast<ptrdiff_t>(i));
        else
            fragment.deps.push_back(earlier.head);
    }
    // Keeps the highest seq per actor over the fragments' clocks. It reads the clock, so it has to
    // precede the move below.
    for (size_t i = 0; i < std::min(fragment_top_.size(), clock.size()); ++i)
        fragment_top_[i] = std::max(fragment_top_[i], clock[i]);
    fragment.clock = std::move(clock);
    fragments_.push_back(std::move(fragment));
}

// Makes room for an actor at `index`: inserting at 1 turns actors 0, 1, 2 into 0, 2, 3. The new
// actor has no changes yet, so its entry in each clock is 0. Appending at the end renumbers
// nothing.
void ChangeGraph::insert_actor(ActorIdx index) {
    colbin::require(index <= seq_index_.size(), "actor inserted past the end of the table");
    if (index != seq_index_.size()) {
        for (ActorIdx& actor : rows_.actors)
            actor += actor >= index ? 1 : 0;
    }
    for (auto& [node, clock] : clock_cache_)
        clock.insert(clock.begin() + index, 0);
    for (FragmentNode& fragment : fragments_)
        fragment.clock.insert(fragment.clock.begin() + index, 0);
    fragment_top_.insert(fragment_top_.begin() + index, 0);
    seq_index_.emplace(seq_index_.begin() + index);
}

// Undoes insert_actor for an actor without changes: removing 1 turns actors 0, 2, 3 into 0, 1, 2.
// No row may name the removed actor, since its number passes to the next one.
void ChangeGraph::remove_actor(ActorIdx index) {
    for (ActorIdx& actor : rows_.actors)
        actor -= actor > index ? 1 : 0;
    if (index < seq_index_.size()) {
        colbin::require(seq_index_[index].empty(), "assertion failed: self.seq_index[idx].is_empty()");
        seq_index_.erase(seq_index_.begin() + index);
    }
    // A clock too short to have an entry for the actor is left alone.
    const auto drop = [index](SeqClock& clock) {
        if (index < clock.size())
            clock.erase(clock.begin() + index);
    };
    for (auto& [node, clock] : clock_cache_)
        drop(clock);
    for (FragmentNode& fragment : fragments_)
        drop(fragment.clock);
    drop(fragment_top_);
}

std::optional<NodeIdx> ChangeGraph::node_of(const ChangeHash& hash) const {
    const auto found = nodes_by_hash_.find(hash);
    return found == nodes_by_hash_.end() ? std::nullopt : std::optional(found->second);
}

// The span points into the dependency column, so adding a change can invalidate it.
std::span<const NodeIdx> ChangeGraph::parents(NodeIdx node) const {
    const size_t start = node == 0 ? 0 : rows_.dep_ends[node - 1];
    return std::span(rows_.deps).subspan(start, rows_.dep_ends[node] - start);
}

std::span<const NodeIdx> ChangeGraph::changes_of(ActorIdx actor) const {
    return actor < seq_index_.size() ? std::span(seq_index_[actor]) : std::span<const NodeIdx>();
}

// Ascending. A caller that removes several of these should go from the last to the first, since
// each removal shifts the higher indexes.
std::vector<ActorIdx> ChangeGraph::unused_actors() const {
    std::vector<ActorIdx> unused;
    for (ActorIdx actor = 0; actor < seq_index_.size(); ++actor) {
        if (seq_index_[actor].empty())
            unused.push_back(actor);
    }
    return unused;
}

// Hashes that the graph does not know are skipped without an error.
std::set<NodeIdx> ChangeGraph::heads_to_nodes(std::span<const ChangeHash> hashes) const {
    std::set<NodeIdx> nodes;
    for (const ChangeHash& hash : hashes) {
        if (const auto node = node_of(hash))
            nodes.insert(*node);
    }
    return nodes;
}

// Raises `clock` to cover the nodes in `to_visit` and their ancestors. If the limit stops it,
// `to_visit` holds the nodes not yet walked, and the caller must merge their clocks to get a
// complete result.
void ChangeGraph::walk(SeqClock& clock, std::set<NodeIdx>& to_visit, size_t limit) const {
    std::set<NodeIdx> visited;
    while (!to_visit.empty()) {
        // Takes the highest node first. As dependencies have lower nodes, everything reachable
        // that depends on this node has been visited already, so no node is walked twice.
        const NodeIdx node = *to_visit.rbegin();
        to_visit.erase(std::prev(to_visit.end()));
        visited.insert(node);
        uint32_t& entry = clock[rows_.actors[node]];
        entry = std::max(entry, rows_.seq[node]);
        // A cached clock already covers all ancestors of its node, so its parents need not be
        // queued.
        if (const auto cached = clock_cache_.find(node); cached != clock_cache_.end()) {
            for (size_t i = 0; i < std::min(clock.size(), cached->second.size()); ++i)
                clock[i] = std::max(clock[i], cached->second[i]);
            continue;
        }
        for (const NodeIdx dep : parents(node)) {
            if (!visited.contains(dep))
                to_visit.insert(dep);
        }
        // Checked after the parents are queued, so that stopping here loses none of them. A limit
        // of 32 stops at the 33rd node.
        if (visited.size() > limit)
            return;
    }
}

// Walks without a limit, so the clock is complete; an empty set gives all zeros.
SeqClock ChangeGraph::calculate_clock(const std::set<NodeIdx>& nodes) const {
    SeqClock clock(actor_count(), 0);
    std::set<NodeIdx> to_visit = nodes;
    walk(clock, to_visit, SIZE_MAX);
    return clock;
}

SeqClock ChangeGraph::cache_clock(NodeIdx node) {
    // Iterative, so that a long uncached history cannot exhaust the stack: frontier nodes are cached first.
    std::vector<NodeIdx> pending{node};
    while (!pending.empty()) {
        const NodeIdx next = pending.back();
        // Two nodes can wait for the same frontier node, which is then pending twice and already
        // cached the second time.
        if (clock_cache_.contains(next)) {
            pending.pop_back();
            continue;
        }
        SeqClock clock(actor_count(), 0);
        std::set<NodeIdx> to_visit{next};
        walk(clock, to_visit, kWalkLimit);
        const size_t before = pending.size();
        for (const NodeIdx frontier : to_visit) {
            if (!clock_cache_.contains(frontier))
                pending.push_back(frontier);
        }
        // The partial clock is thrown away and `next` is walked again once its frontier is cached.
        // With nothing cached, a chain of nodes 0 to 99 walked from 99 stops after node 67 and
        // caches 66 first. Frontier nodes are lower than `next`, so this ends.
        if (pending.size() != before)
            continue;
        // The walk covered the visited nodes and these clocks cover the rest, so the entrywise
        // maximum is the full clock.
        for (const NodeIdx frontier : to_visit) {
            const SeqClock& cached = clock_cache_.at(frontier);
            for (size_t i = 0; i < std::min(clock.size(), cached.size()); ++i)
                clock[i] = std::max(clock[i], cached[i]);
        }
        clock_cache_.emplace(next, std::move(clock));
        pending.pop_back();
    }
    return clock_cache_.at(node);
}

// Turns seqs into operation counters: an actor reached up to seq 3 gets the max_op of its third
// change, and one not reached keeps 0.
Clock ChangeGraph::clock_at(std::span<const ChangeHash> heads) const {
    const SeqClock seqs = calculate_clock(heads_to_nodes(heads));
    Clock clock{std::vector<uint32_t>(actor_count(), 0)};
    for (ActorIdx actor = 0; actor < seqs.size(); ++actor) {
        const uint32_t seq = seqs[actor];
        if (seq >= 1 && seq <= seq_index_[actor].size())
            clock.max_ops[actor] = rows_.max_ops[seq_index_[actor][seq - 1]];
    }
    return clock;
}

// Lists the changes that `clock` does not cover. An actor's list is in seq order, so an entry of 2
// skips its first two: nodes 0, 3, 7, 9 leave 7 and 9.
std::vector<NodeIdx> ChangeGraph::get_build_indexes(const SeqClock& clock) const {
    std::vector<NodeIdx> nodes;
    for (ActorIdx actor = 0; actor < seq_index_.size(); ++actor) {
        const size_t covered = actor < clock.size() ? clock[actor] : 0;
        const auto& changes = seq_index_[actor];
        // The minimum matters when the clock is ahead of this graph; the actor then adds nothing.
        nodes.insert(nodes.end(), changes.begin() + static_cast<ptrdiff_t>(std::min(covered, changes.size())),
                     changes.end());
    }
    // Node order puts each change after its dependencies.
    std::ranges::sort(nodes);
    return nodes;
}

// The order is that of the hashes in `heads_`, not node order.
std::vector<uint64_t> ChangeGraph::head_indexes() const {
    std::vector<uint64_t> indexes;
    for (const ChangeHash& head : heads_)
        indexes.push_back(nodes_by_hash_.at(head));
    return indexes;
}

// Appends the column data to `out` and returns where each column lies. Operation counts are not
// written, because decode derives them from max_op and the dependencies.
RawColumns ChangeGraph::encode(Bytes& out) const {
    using namespace history_column;
    RawColumns columns;
    columns.add(kActor, colbin::Encoder<uint64_t>::encode_to(out, rows_.actors));
    columns.add(kSeq, colbin::DeltaEncoder::encode_to(out, rows_.seq));
    columns.add(kMaxOp, colbin::DeltaEncoder::encode_to(out, rows_.max_ops));
    columns.add(kTime, colbin::DeltaEncoder::encode_to(out, rows_.timestamps));
    colbin::Encoder<std::optional<std::string_view>> messages;
    for (const auto& message : rows_.messages)
        messages.append(message ? std::optional<std::string_view>(*message) : std::nullopt);
    columns.add(kMessage, messages.save_to_unless(out, std::nullopt));
    colbin::Encoder<uint64_t> counts;
    for (NodeIdx node = 0; node < size(); ++node)
        counts.append(parents(node).size());
    columns.add(kDepsCount, counts.save_to(out));
    columns.add(kDeps, colbin::DeltaEncoder::encode_to(out, rows_.deps));
    colbin::Encoder<uint64_t> extra_meta;
    size_t extra_start = 0;
    for (const size_t end : rows_.extra_ends) {
        // The length sits above a four-bit type: 5 bytes give 5 * 16 + 7 = 87.
        extra_meta.append((end - extra_start) << 4 | kBytesType);
        extra_start = end;
    }
    columns.add(kExtraMeta, extra_meta.save_to(out));
    // Taken only after the lengths are written, so the range covers just the raw bytes, which
    // those lengths alone divide among the changes.
    const size_t raw_start = out.size();
    append_bytes(out, rows_.extra_bytes);
    columns.add(kExtra, {raw_start, out.size()});
    return columns;
}

// Reads the number of changes and of dependencies from run totals, without expanding the columns.
ClaimedRows ChangeGraph::claimed_rows(const RawColumns& meta, ByteView data) {
    using namespace history_column;
    return {columnar::run_totals(meta.find(kActor, data)).rows, columnar::run_totals(meta.find(kDepsCount, data)).sum};
}

// The actor column sets the number of changes, and the other per-change columns must match it.
// Only an empty time or message column may stand for default values.
Parsed<HistoryRows> ChangeGraph::decode(const RawColumns& meta, ByteView data, size_t actor_count) {
    using namespace history_column;
    const auto column = [&](ColumnSpec spec) { return meta.find(spec, data); };
    HistoryRows rows;

    TRY_ASSIGN(const std::vector<uint64_t> actors, runs_of<uint64_t>(column(kActor)));
    const size_t n = actors.size();
    TRY_ASSIGN(rows.max_ops, u32_deltas_of(column(kMaxOp), kMaxOp));
    TRY_ASSIGN(rows.seq, u32_deltas_of(column(kSeq), kSeq));
    // Checked at full width, before the assignment below narrows the values to ActorIdx. An empty
    // history has no largest actor and passes.
    if (const auto largest = std::ranges::max_element(actors); largest != actors.end() && *largest >= actor_count)
        return malformed(fmt::format("invalid actor id {}", *largest));
    rows.actors.assign(actors.begin(), actors.end());

    const ByteView time_bytes = column(kTime);
    if (time_bytes.empty()) {
        rows.timestamps.assign(n, 0);
    } else {
        TRY_ASSIGN(rows.timestamps, deltas_of(time_bytes));
    }
    if (const ByteView message_bytes = column(kMessage); message_bytes.empty()) {
        rows.messages.assign(n, std::nullopt);
    } else {
        TRY_ASSIGN(const auto messages, runs_of<std::optional<std::string_view>>(message_bytes));
        // The decoded messages are views, so they are copied into strings that the rows own.
        for (const auto& message : messages)
            rows.messages.push_back(message ? std::optional<std::string>(*message) : std::nullopt);
    }
    TRY_ASSIGN(const std::vector<uint64_t> extra_meta, runs_of<uint64_t>(column(kExtraMeta)));

    // The loops below index these columns by node, so a shorter one would be read past its end.
    if (rows.max_ops.size() != n)
        return bad_length(kMaxOp);
    if (rows.seq.size() != n)
        return bad_length(kSeq);
    if (rows.timestamps.size() != n)
        return bad_length(kTime);
    if (rows.messages.size() != n)
        return bad_length(kMessage);

    TRY_ASSIGN(const std::vector<uint64_t> dep_counts, runs_of<uint64_t>(column(kDepsCount)));
    if (dep_counts.size() != n)
        return bad_length(kDepsCount);
    uint64_t total_deps = 0;
    // Saturates so that huge counts cannot wrap round to a total that happens to match the column.
    // The equality check below then keeps `next_dep` within `deps`.
    for (const uint64_t count : dep_counts)
        total_deps = saturating_sum(total_deps, count);
    TRY_ASSIGN(const std::vector<int64_t> deps, deltas_of(column(kDeps)));
    if (deps.size() != total_deps)
        return bad_length(kDeps);

    size_t next_dep = 0;
    for (size_t node = 0; node < n; ++node) {
        uint32_t deps_max = 0;
        for (uint64_t i = 0; i < dep_counts[node]; ++i) {
            const int64_t dep = deps[next_dep++];
            // A dependency comes before its dependant, or the change cannot be rebuilt with its hash.
            if (dep < 0 || std::cmp_greater_equal(dep, node))
                return bad_length(kDeps);
            rows.deps.push_back(static_cast<NodeIdx>(dep));
            deps_max = std::max(deps_max, rows.max_ops[static_cast<size_t>(dep)]);
        }
        rows.dep_ends.push_back(rows.deps.size());
        // Keeps the unsigned subtraction below from wrapping.
        if (rows.max_ops[node] < deps_max)
            return malformed("max_op is lower than start_op");
        // A change's operations start right after the highest max_op among its dependencies:
        // dependencies ending at 7 and 9 and a max_op of 12 give 3 operations, 10 to 12. Without
        // dependencies the count is max_op itself.
        rows.num_ops.push_back(rows.max_ops[node] - deps_max);
    }

    if (extra_meta.size() != n)
        return bad_length(kExtraMeta);
    const ByteView extra = column(kExtra);
    size_t extra_end = 0;
    for (const uint64_t word : extra_meta) {
        const uint64_t length = word >> 4;
        // Compares with the bytes that remain rather than adding to `extra_end`, so a huge length
        // cannot overflow; `extra_end` stays within the column, so the subtraction cannot wrap
        // either.
        if ((word & 0xF) != kBytesType || length > extra.size() - extra_end)
            return bad_length(kExtraMeta);
        extra_end += length;
        rows.extra_ends.push_back(extra_end);
    }
    rows.extra_bytes = to_bytes(extra.first(extra_end));
    return rows;
}

} // namespace lattiq
