#include "lattiq/history/change_collector.h"

#include <algorithm>

namespace lattiq {
namespace {

bool same_key(const OpFields& op, ObjId obj, const std::optional<std::string>& map_key, ElemId elem) {
    if (op.obj != obj)
        return false;
    if (op.insert)
        return !map_key && elem == ElemId{op.id};
    if (op.key.map_key)
        return map_key && *map_key == *op.key.map_key;
    return !map_key && elem == op.key.elem;
}

} // namespace

ChangeCollector::ChangeCollector(std::vector<BuildChangeMetadata> changes) : metas_(std::move(changes)) {
    builders_.reserve(metas_.size());
    for (size_t i = 0; i < metas_.size(); ++i)
        builders_.push_back({metas_[i].actor, metas_[i].start_op, metas_[i].max_op, i, {}});
    std::ranges::sort(builders_, [](const Builder& a, const Builder& b) {
        return std::tie(a.actor, a.start_op, a.meta) < std::tie(b.actor, b.start_op, b.meta);
    });
    builder_of_meta_.resize(metas_.size());
    for (size_t k = 0; k < builders_.size(); ++k)
        builder_of_meta_[builders_[k].meta] = k;
}

void ChangeCollector::add(ChangeOpRecord op) {
    const auto after =
        std::upper_bound(builders_.begin(), builders_.end(), std::pair<ActorIdx, uint64_t>(op.id.actor, op.id.counter),
                         [](const std::pair<ActorIdx, uint64_t>& id, const Builder& b) {
                             return std::tie(id.first, id.second) < std::tie(b.actor, b.start_op);
                         });
    if (after != builders_.begin()) {
        Builder& builder = *std::prev(after);
        if (builder.actor == op.id.actor && op.id.counter <= builder.max_op) {
            builder.ops.push_back(std::move(op));
            return;
        }
    }
    uncovered_ = true;
}

void ChangeCollector::flush_deletes() {
    if (last_key_) {
        const KeyRef key = last_key_->map_key ? KeyRef::map(*last_key_->map_key) : KeyRef::seq(last_key_->elem);
        for (auto& [successor, preds] : predecessors_)
            add(ChangeOpRecord::deletion(successor, last_key_->obj, key, std::move(preds)));
    }
    predecessors_.clear();
    last_key_.reset();
}

void ChangeCollector::feed(const Op& op) {
    if (!last_key_ || !same_key(op, last_key_->obj, last_key_->map_key, last_key_->elem)) {
        flush_deletes();
        LastKey key{op.obj, std::nullopt, {}};
        if (op.insert)
            key.elem = {op.id};
        else if (op.key.map_key)
            key.map_key = std::string(*op.key.map_key);
        else
            key.elem = op.key.elem;
        last_key_ = std::move(key);
    }
    std::vector<OpId> preds;
    if (const auto found = predecessors_.find(op.id); found != predecessors_.end()) {
        preds = std::move(found->second);
        predecessors_.erase(found);
    }
    add(ChangeOpRecord::from(op, std::move(preds)));
    for (const Successor& successor : op.succ)
        predecessors_[successor.id].push_back(op.id);
}

Parsed<> ChangeCollector::process_ops(const OpSet& ops, IndexBuilder& indexes) {
    for (OpIter rows = ops.iter();;) {
        TRY_ASSIGN(const Op* op, rows.try_next());
        if (op == nullptr)
            break;
        TRY(op->check_increment());
        indexes.process_op(*op);
        feed(*op);
    }
    return {};
}

Parsed<RebuiltChange> ChangeCollector::build(size_t meta_index, std::span<const ChangeHash> deps,
                                             std::span<const ActorId> actors) {
    Builder& builder = builders_[builder_of_meta_[meta_index]];
    const BuildChangeMetadata& meta = metas_[meta_index];
    std::vector<ChangeOpRecord> ops = std::move(builder.ops);
    std::ranges::sort(ops, [](const ChangeOpRecord& a, const ChangeOpRecord& b) { return a.id < b.id; });
    for (size_t i = 1; i < ops.size(); ++i) {
        if (ops[i].id == ops[i - 1].id)
            return malformed("invalid internal state");
        // Counters may start above the derived start op, but must then run on without a gap.
        if (ops[i].id.counter != ops[i - 1].id.counter + 1)
            return malformed("missing ops");
    }
    if (!ops.empty() && ops.back().id.counter != meta.max_op)
        return malformed("missing ops");
    RebuiltChange rebuilt{write_change(meta, deps, ops, actors), Change::author_in(meta.extra_bytes)};
    return rebuilt;
}

Parsed<std::vector<RebuiltChange>> ChangeCollector::collect(std::span<const ActorId> actors) {
    flush_deletes();
    // Such an operation would stay in the document unseen by the heads, and could never be saved again.
    if (uncovered_)
        return malformed("an operation belongs to no change");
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
        for (const uint64_t dep : meta.deps)
            deps.push_back(changes.at(dep).hash);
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
        for (const uint64_t dep : collector.metas_[i].deps)
            deps.push_back(graph.hash(static_cast<NodeIdx>(dep)));
        auto change = collector.build(i, deps, ops.actors());
        colbin::require(change.has_value(), "a change of the document's own history could not be rebuilt");
        changes.push_back(std::move(*change));
    }
    return changes;
}

} // namespace lattiq
