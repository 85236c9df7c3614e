/*
 * Rebuilds whole changes from operations that are stored apart from them. The constructor makes
 * one builder per change, and each operation is packed into a small record and filed under the
 * builder whose actor and counter range cover its id. Deletes have no row of their own, so `feed`
 * gathers the successors that rows name, and `flush_deletes` turns those that never turn up as
 * rows into delete operations. `build` then orders a change's records by counter and writes it.
 * Changes are built in metadata order, because a change needs the hashes of those it depends on.
 */
#include "lattiq/history/change_collector.h"

#include "lattiq/op_set/row_check.h"

#include <fmt/format.h>

#include <algorithm>

namespace lattiq {
namespace {

// Bits of a record's `flags`. `kMapKey` and `kTextValue` also decide how `view` reads the `key`
// and `value` fields, which hold different things in each case.
enum Flag : uint8_t { kInsert = 1, kExpand = 2, kMapKey = 4, kMarkName = 8, kTextValue = 16 };

} // namespace

ChangeCollector::ChangeCollector(std::vector<BuildChangeMetadata> changes) : metas_(std::move(changes)) {
    builders_.reserve(metas_.size());
    for (size_t i = 0; i < metas_.size(); ++i)
        builders_.push_back({metas_[i].actor, metas_[i].start_op, metas_[i].max_op, i, {}});
    // `add` searches the builders by binary search, so they are sorted by actor and start, while
    // `metas_` keeps its order for the dependencies. With metas (actor 1, start 1), (actor 0,
    // start 1), (actor 0, start 5), the builders hold metas 1, 2, 0 and `builder_of_meta_` becomes
    // {2, 0, 1}.
    std::ranges::sort(builders_, [](const Builder& a, const Builder& b) {
        return std::tie(a.actor, a.start_op, a.meta) < std::tie(b.actor, b.start_op, b.meta);
    });
    builder_of_meta_.resize(metas_.size());
    for (size_t k = 0; k < builders_.size(); ++k)
        builder_of_meta_[builders_[k].meta] = k;
}

// Returns offsets and not a view, since `text_` may move when it grows. Offsets and lengths are 32
// bits wide, hence the limit.
ChangeCollector::TextRange ChangeCollector::keep(std::string_view text) {
    colbin::require(text_.size() + text.size() <= UINT32_MAX, "too much text to rebuild changes from");
    const TextRange range{static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(text.size())};
    text_ += text;
    return range;
}

// Compares with the last name only: a run of marks with one name shares a single copy, and a name
// that returns after another is stored again.
ChangeCollector::TextRange ChangeCollector::keep_mark_name(std::string_view name) {
    if (!last_mark_name_ || text(*last_mark_name_) != name)
        last_mark_name_ = keep(name);
    return *last_mark_name_;
}

// The result points into `text_` and `preds_`, so it must not be held while either still grows.
// For an element key, `key.start` is the counter and `key.len` the actor. The record has no actor
// of its own, so the caller passes the builder's.
ChangeOpView ChangeCollector::view(const Collected& op, ActorIdx actor) const {
    OpFields fields;
    fields.id = {op.counter, actor};
    fields.obj = op.obj;
    fields.key = (op.flags & kMapKey) != 0 ? KeyRef::map(text(op.key)) : KeyRef::seq({{op.key.start, op.key.len}});
    if ((op.flags & kTextValue) != 0)
        fields.value = {op.value_type, 0,
                        text({static_cast<uint32_t>(op.value), static_cast<uint32_t>(op.value >> 32)})};
    else
        fields.value = {op.value_type, op.value, {}};
    if ((op.flags & kMarkName) != 0)
        fields.mark_name = text(op.mark_name);
    fields.action = op.action;
    fields.insert = (op.flags & kInsert) != 0;
    fields.expand = (op.flags & kExpand) != 0;
    return {fields, std::span(preds_).subspan(op.pred_start, op.pred_len)};
}

// The search finds the first builder that starts after the id, so the one before it is the only
// candidate. If an actor has changes 1 to 4 and 5 to 9, counter 4 lands in the first, and counter
// 10 reaches the second but exceeds its `max_op`.
void ChangeCollector::add(OpId id, const Collected& op) {
    const auto after =
        std::upper_bound(builders_.begin(), builders_.end(), std::pair<ActorIdx, uint64_t>(id.actor, id.counter),
                         [](const std::pair<ActorIdx, uint64_t>& wanted, const Builder& b) {
                             return std::tie(wanted.first, wanted.second) < std::tie(b.actor, b.start_op);
                         });
    if (after != builders_.begin()) {
        Builder& builder = *std::prev(after);
        if (builder.actor == id.actor && id.counter <= builder.max_op) {
            // Room for the change's ops at once, as far as the rows still to come can fill it: grown by doubling,
            // the ops of a history of short changes took half as much room again.
            if (builder.ops.capacity() == 0 && reservable_ > 0) {
                // The cap keeps a large `max_op` from claiming memory that no rows back: a change
                // from 5 to 9 asks for 5 places, but gets 3 if only 3 are left to reserve.
                const size_t room = std::min<uint64_t>(builder.max_op + 1 - builder.start_op, reservable_);
                builder.ops.reserve(room);
                reservable_ -= room;
            }
            builder.ops.push_back(op);
            return;
        }
    }
    // Only noted here: `collect` fails on it, while `from_build_meta` expects such operations and
    // drops them.
    uncovered_ = true;
}

// What is left in `predecessors_` when a key ends are successors that had no row under that key.
// If rows 3 of actor 0 and 3 of actor 1 both name 7 of actor 0, one delete with counter 7 and both
// predecessors results. The last key has no following row to trigger this, so it needs a call
// after the last `feed`.
void ChangeCollector::flush_deletes() {
    if (last_key_) {
        for (const auto& [successor, preds] : predecessors_) {
            Collected deletion;
            deletion.counter = successor.counter;
            deletion.obj = last_key_->obj;
            if (last_key_->map_key) {
                deletion.flags = kMapKey;
                deletion.key = *last_key_->map_key;
            } else {
                deletion.key = {last_key_->elem.id.counter, last_key_->elem.id.actor};
            }
            deletion.action = Action::Delete;
            deletion.pred_start = static_cast<uint32_t>(preds_.size());
            deletion.pred_len = static_cast<uint32_t>(preds.size());
            preds_.insert(preds_.end(), preds.begin(), preds.end());
            add(successor, deletion);
        }
    }
    if (!predecessors_.empty())
        predecessors_.clear();
    last_key_.reset();
}

// Leaves `pred_len` at its default: the caller must append the predecessors to `preds_` and set
// the length before another record is collected, or the range would cover the wrong entries.
template <class Source>
ChangeCollector::Collected ChangeCollector::collect(const Source& op, std::optional<TextRange> map_key) {
    Collected collected;
    collected.counter = op.id.counter;
    collected.obj = op.obj;
    if (map_key) {
        collected.flags |= kMapKey;
        collected.key = *map_key;
    } else {
        collected.key = {op.key.elem.id.counter, op.key.elem.id.actor};
    }
    collected.action = op.action;
    if (op.insert)
        collected.flags |= kInsert;
    if (op.expand)
        collected.flags |= kExpand;
    collected.value_type = op.value.type;
    if (op.value.bytes.empty()) {
        collected.value = op.value.bits;
    } else {
        const TextRange value = keep(op.value.bytes);
        // Length in the high half, start in the low half: start 5 and length 3 give 3 * 2^32 + 5.
        // `view` takes them apart the same way.
        collected.value = uint64_t{value.len} << 32 | value.start;
        collected.flags |= kTextValue;
    }
    if (op.mark_name) {
        collected.flags |= kMarkName;
        collected.mark_name = keep_mark_name(*op.mark_name);
    }
    collected.pred_start = static_cast<uint32_t>(preds_.size());
    return collected;
}

// The operation brings its own predecessors, so neither the current key nor the pending successors
// are involved.
void ChangeCollector::add_op(const OpBuilder& op) {
    Collected collected = collect(op, op.key.is_map() ? std::optional(keep(*op.key.map_key)) : std::nullopt);
    collected.pred_len = static_cast<uint32_t>(op.pred.size());
    preds_.insert(preds_.end(), op.pred.begin(), op.pred.end());
    add(op.id, collected);
}

// Rows of one key must arrive together, and a row after those it succeeds. A change of key flushes
// the pending successors, so a row that came later would already have been recorded as a delete.
void ChangeCollector::feed(const Op& op) {
    const KeyRef target = op.target();
    const bool same_key = last_key_ && last_key_->obj == op.obj &&
                          (target.map_key ? last_key_->map_key && text(*last_key_->map_key) == *target.map_key
                                          : !last_key_->map_key && last_key_->elem == target.elem);
    if (!same_key) {
        flush_deletes();
        last_key_ = LastKey{op.obj, target.map_key ? std::optional(keep(*target.map_key)) : std::nullopt, target.elem};
    }
    Collected collected = collect(op, last_key_->map_key);
    // Earlier rows named this one as a successor, which makes them its predecessors. Erasing the
    // entry keeps `flush_deletes` from making a delete with the same id.
    if (const auto found = predecessors_.find(op.id); found != predecessors_.end()) {
        preds_.insert(preds_.end(), found->second.begin(), found->second.end());
        predecessors_.erase(found);
    }
    collected.pred_len = static_cast<uint32_t>(preds_.size() - collected.pred_start);
    add(op.id, collected);
    for (const Successor& successor : op.succ)
        predecessors_[successor.id].push_back(op.id);
}

Parsed<> ChangeCollector::process_ops(const OpSet& ops, IndexBuilder& indexes) {
    // Set before the first row is fed, as `add` draws on it. Deletes have no rows and are not
    // counted, so a builder may still grow past what it reserved.
    reservable_ = ops.len();
    RowCheck order;
    for (OpIter rows = ops.iter();;) {
        TRY_ASSIGN(const Op* op, rows.try_next());
        if (op == nullptr)
            break;
        TRY(op->check_increment());
        TRY(order.check(*op));
        indexes.process_op(*op);
        feed(*op);
    }
    return {};
}

// Moves the records out of the builder, so each change can be built only once.
Parsed<RebuiltChange> ChangeCollector::build(size_t meta_index, std::span<const ChangeHash> deps,
                                             std::span<const ActorId> actors) {
    Builder& builder = builders_[builder_of_meta_[meta_index]];
    const BuildChangeMetadata& meta = metas_[meta_index];
    const std::vector<Collected> arrived = std::move(builder.ops);
    // Counters may start above the derived start op, but must then run on to the max op without a gap; placing
    // each operation by its counter finds both a gap and a repeated id. The writer reads the operations through
    // their places, as a view each would take more room than all of them.
    constexpr uint32_t kEmpty = UINT32_MAX;
    std::vector<uint32_t> order(arrived.size(), kEmpty);
    if (!arrived.empty()) {
        const uint64_t first = std::ranges::min_element(arrived, {}, &Collected::counter)->counter;
        // With max op 9, counters 7, 8, 9 give a span of 3 and pass; 7 and 9 alone are a gap.
        // Counters 7, 9, 9 also match the span, and the taken slot below reveals the repeat. No
        // counter exceeds `max_op`, as `add` checked, so every slot index is in range, and no slot
        // is left empty once the loop ends.
        const uint64_t span = meta.max_op + 1 - first;
        if (span != arrived.size())
            return malformed(span < arrived.size() ? "invalid internal state" : "missing ops");
        for (uint32_t index = 0; index < arrived.size(); ++index) {
            uint32_t& slot = order[arrived[index].counter - first];
            if (slot != kEmpty)
                return malformed("invalid internal state");
            slot = index;
        }
    }
    const ChangeOpSource ops = [&](const std::function<void(const ChangeOpView&)>& visit) {
        for (const uint32_t index : order)
            visit(view(arrived[index], builder.actor));
    };
    RebuiltChange rebuilt{write_change_from(meta, deps, ops, actors), Change::author_in(meta.extra_bytes)};
    return rebuilt;
}

Parsed<std::vector<RebuiltChange>> ChangeCollector::collect(std::span<const ActorId> actors) {
    flush_deletes();
    // Such an operation would stay in the document unseen by the heads, and could never be saved again.
    if (uncovered_)
        return malformed("an operation belongs to no change");
    // Starting from zero makes each actor's first change carry seq 1, and the following ones run
    // on without a gap.
    std::vector<uint64_t> last_seq(actors.size(), 0);
    std::vector<uint64_t> last_max_op(actors.size(), 0);
    std::vector<RebuiltChange> changes;
    changes.reserve(metas_.size());
    std::vector<ChangeHash> deps;
    for (size_t i = 0; i < metas_.size(); ++i) {
        const BuildChangeMetadata& meta = metas_[i];
        if (meta.actor >= actors.size())
            return malformed("a change referenced an actor index we couldn't find");
        if (meta.seq != last_seq[meta.actor] + 1)
            return malformed("changes out of order");
        last_seq[meta.actor] = meta.seq;
        if (meta.start_op == 0 || meta.max_op < last_max_op[meta.actor])
            return malformed("incorrect max op");
        last_max_op[meta.actor] = meta.max_op;
        deps.clear();
        // A dependency is a position among the changes, and its hash exists only once that change
        // has been built.
        for (const uint64_t dep : meta.deps)
            deps.push_back(changes.at(dep).hash);
        TRY_ASSIGN(RebuiltChange change, build(i, deps, actors));
        changes.push_back(std::move(change));
    }
    return changes;
}

Parsed<std::vector<RebuiltChange>> ChangeCollector::unbundle(std::span<const ActorId> actors,
                                                             std::span<const ChangeHash> external) {
    std::vector<RebuiltChange> changes;
    std::vector<ChangeHash> deps;
    for (size_t i = 0; i < metas_.size(); ++i) {
        const BuildChangeMetadata& meta = metas_[i];
        if (meta.actor >= actors.size())
            return malformed("a change referenced an actor index we couldn't find");
        // Lets through a change without operations, whose `max_op` is one below its start, such as
        // start 5 and max 4.
        if (meta.start_op == 0 || meta.max_op + 1 < meta.start_op)
            return malformed("incorrect max op");
        deps.clear();
        // Numbers below the count of changes mean this set, and higher ones continue into
        // `external`. With 3 changes and 2 external hashes, 3 and 4 are external and 5 fails;
        // change 1 may name 0, but not itself or 2.
        for (const uint64_t dep : meta.deps) {
            if (dep < i)
                deps.push_back(changes[dep].hash);
            else if (dep >= metas_.size() && dep - metas_.size() < external.size())
                deps.push_back(external[dep - metas_.size()]);
            else
                return malformed(fmt::format("dependency {} names no earlier change", dep));
        }
        TRY_ASSIGN(RebuiltChange change, build(i, deps, actors));
        changes.push_back(std::move(change));
    }
    return changes;
}

std::vector<RebuiltChange> ChangeCollector::from_build_meta(const OpSet& ops, const ChangeGraph& graph,
                                                            std::span<const NodeIdx> nodes) {
    std::vector<BuildChangeMetadata> metas;
    uint64_t low = UINT64_MAX;
    uint64_t high = 0;
    for (const NodeIdx node : nodes) {
        metas.push_back(graph.metadata(node));
        low = std::min(low, metas.back().start_op);
        // The range is half open, hence the one added. Changes 5 to 9 and 20 to 22 give 5 up to
        // 23, and operations of other changes in between find no builder.
        high = std::max(high, metas.back().max_op + 1);
    }
    if (metas.empty())
        return {};
    ChangeCollector collector(std::move(metas));
    for (auto rows = ops.iter_ctr_range({low, high}); const Op* op = rows.next();)
        collector.feed(*op);
    collector.flush_deletes();

    std::vector<RebuiltChange> changes;
    std::vector<ChangeHash> deps;
    for (size_t i = 0; i < collector.metas_.size(); ++i) {
        deps.clear();
        // Here the dependencies are node indexes of the graph, which already knows their hashes,
        // so they need not be among `nodes`.
        for (const uint64_t dep : collector.metas_[i].deps)
            deps.push_back(graph.hash(static_cast<NodeIdx>(dep)));
        auto change = collector.build(i, deps, ops.actors());
        colbin::require(change.has_value(), "a change of the document's own history could not be rebuilt");
        changes.push_back(std::move(*change));
    }
    return changes;
}

} // namespace lattiq
