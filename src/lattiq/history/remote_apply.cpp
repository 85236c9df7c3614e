#include "lattiq/history/remote_apply.h"

#include "lattiq/history/batch_apply.h"
#include "lattiq/history/change_order.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

namespace lattiq {
namespace {

/// Follows the objects, elements and operations that the batch adds, so that later operations of the batch may
/// refer to them before anything is applied. The operations of one change have consecutive counters, so one made
/// by the batch is found by its change's range of ids, not by a table of every operation.
class BatchChecker {
public:
    BatchChecker(const OpSet& ops, const std::vector<ChangeOp>& imported) : ops_(ops), imported_(imported) {}

    /// Checks the operations that the last change appended to the batch, which may refer only to what `seen`, the
    /// history of the change, holds. Else a replica that has more would accept the change and one that has less
    /// would refuse it, and the history could not be loaded from its changes.
    Result<> check_change(size_t first, Clock seen) {
        seen_ = std::move(seen);
        if (first < imported_.size()) {
            const OpId start = imported_[first].id;
            changes_[{start.actor, start.counter}] = {first, imported_.size()};
        }
        for (checked_ = first; checked_ < imported_.size(); ++checked_)
            TRY(check(imported_[checked_]));
        return {};
    }

private:
    struct Span {
        size_t first = 0;
        size_t end = 0;
    };

    Result<> check(const ChangeOp& op) const {
        TRY_ASSIGN(const ObjType type, object_type(op.obj));
        const bool sequence = type == ObjType::List || type == ObjType::Text;
        if (std::ranges::adjacent_find(op.pred, std::greater_equal()) != op.pred.end())
            return fail(ErrorKind::EncodingError, "predecessors that are not strictly ascending");
        if (op.key.is_map() == sequence || (op.insert && op.key.is_map()))
            return fail(ErrorKind::InvalidOp, to_string(type));
        if (!op.key.is_map() && !(op.insert && op.key.elem.is_head())) {
            TRY(check_element(op.obj, op.key.elem.id));
        }
        // The operations on an element and the elements after it follow the insert that made it, in id order.
        if (!op.key.is_map() && op.id <= op.key.elem.id)
            return fail(ErrorKind::EncodingError, "an operation on an element made after it");
        if (op.is_delete() && op.pred.empty())
            return fail(ErrorKind::EncodingError, "a delete without predecessors");
        // A new element overwrites nothing: its predecessors would never be recorded, and the change could not be
        // written again.
        if (op.insert && (op.is_delete() || op.action == Action::Increment || !op.pred.empty()))
            return fail(ErrorKind::EncodingError, "an insert that overwrites values");
        // A mark's begin and end are elements of their own: put on another element, one would take its place.
        if (op.is_mark() && !op.insert)
            return fail(ErrorKind::EncodingError, "a mark that is no element of its own");
        for (const OpId pred : op.pred) {
            if (!competes_for(pred, op.obj, op.key))
                return fail(ErrorKind::EncodingError,
                            fmt::format("predecessor {} is no operation of that key", debug_string(pred)));
        }
        // The end of a mark names its begin, which must open the mark in the same object.
        if (op.is_mark() && !op.mark_name && !opens_mark(op.id.previous(), op.obj))
            return fail(ErrorKind::EncodingError, fmt::format("mark end {} has no mark begin", debug_string(op.id)));
        return {};
    }

    /// The operation of the batch, checked before the current one, that has `id` and makes a row.
    const ChangeOp* made(OpId id) const {
        if (!seen_.covers(id))
            return nullptr;
        auto change = changes_.upper_bound({id.actor, id.counter});
        if (change == changes_.begin())
            return nullptr;
        --change;
        if (change->first.first != id.actor)
            return nullptr;
        const size_t index = change->second.first + (id.counter - change->first.second);
        if (index >= change->second.end || index >= checked_)
            return nullptr;
        const ChangeOp& op = imported_[index];
        return op.id == id && !op.is_delete() ? &op : nullptr;
    }

    /// The row of a stored operation that the change has seen.
    std::optional<size_t> stored(OpId id) const { return seen_.covers(id) ? ops_.get_op_id_pos(id) : std::nullopt; }

    Result<ObjType> object_type(ObjId obj) const {
        if (obj.is_root())
            return ObjType::Map;
        if (const ChangeOp* op = made(obj.id)) {
            if (const auto type = made_type(op->action); type && *type != ObjType::Table)
                return *type;
        }
        if (const auto type = seen_.covers(obj.id) ? ops_.objects().type_of(obj) : std::nullopt)
            return *type;
        return fail(ErrorKind::NotAnObject);
    }

    Result<> check_element(ObjId obj, OpId elem) const {
        if (const ChangeOp* op = made(elem)) {
            if (op->obj == obj && op->insert)
                return {};
        } else if (const auto pos = stored(elem)) {
            OpIter rows = ops_.iter_range({*pos, *pos + 1});
            const Op* row = rows.next();
            if (row->obj == obj && row->insert)
                return {};
        }
        return fail(ErrorKind::EncodingError, fmt::format("no element {} in that object", debug_string(elem)));
    }

    bool opens_mark(OpId begin, ObjId obj) const {
        if (const ChangeOp* op = made(begin); op != nullptr && op->is_mark() && op->mark_name)
            return op->obj == obj;
        const auto pos = stored(begin);
        if (!pos)
            return false;
        OpIter rows = ops_.iter_range({*pos, *pos + 1});
        const Op* row = rows.next();
        return row->obj == obj && row->is_mark() && row->mark_name.has_value();
    }

    bool competes_for(OpId pred, ObjId obj, const KeyRef& key) const {
        if (const ChangeOp* op = made(pred))
            return op->obj == obj && op->target() == key;
        const auto pos = stored(pred);
        if (!pos)
            return false;
        OpIter rows = ops_.iter_range({*pos, *pos + 1});
        const Op* row = rows.next();
        return row->obj == obj && row->target() == key;
    }

    const OpSet& ops_;
    const std::vector<ChangeOp>& imported_;
    /// The range of the batch that holds each change's operations, by its actor and first counter.
    std::map<std::pair<ActorIdx, uint32_t>, Span> changes_;
    size_t checked_ = 0;
    Clock seen_;
};

/// The document index of each of the change's actors: its own first, then the others.
std::vector<ActorIdx> actor_map(const OpSet& ops, const Change& change) {
    std::vector<ActorIdx> map{ops.lookup_actor(change.actor()).index};
    for (const ActorId& other : change.other_actors())
        map.push_back(ops.lookup_actor(other).index);
    return map;
}

Result<ActorIdx> mapped(std::span<const ActorIdx> map, ActorIdx local) {
    if (local >= map.size())
        return fail(ErrorKind::InvalidActorIndex, local);
    return map[local];
}

/// What a change has seen, in the document's actor table.
Clock clock_of(const OpSet& ops, const CoveredCounters& covered) {
    Clock clock{std::vector<uint32_t>(ops.actors().size(), 0)};
    for (const auto& [actor, counter] : covered)
        clock.max_ops[ops.lookup_actor(actor).index] = static_cast<uint32_t>(counter);
    return clock;
}

/// Renumbers an operation of a change into the document's actor table.
Result<> import_op(std::span<const ActorIdx> map, ChangeOp& op) {
    op.id.actor = map[0];
    if (!op.obj.is_root()) {
        TRY_ASSIGN(op.obj.id.actor, mapped(map, op.obj.id.actor));
    }
    if (!op.key.is_map() && !op.key.elem.is_head()) {
        TRY_ASSIGN(op.key.elem.id.actor, mapped(map, op.key.elem.id.actor));
    }
    for (OpId& pred : op.pred) {
        TRY_ASSIGN(pred.actor, mapped(map, pred.actor));
    }
    return {};
}

/// Appends the operations of a change, renumbered into the document's actor table.
Result<> import_ops(const OpSet& ops, const Change& change, std::vector<ChangeOp>& imported) {
    const std::vector<ActorIdx> map = actor_map(ops, change);
    const size_t first = imported.size();
    // A change read from bytes comes with its ops decoded by its checks; a lone change, for which nothing was
    // reserved, gives its vector.
    if (auto decoded = change.take_decoded_ops()) {
        if (imported.capacity() == 0)
            imported = std::move(*decoded);
        else
            std::ranges::move(*decoded, std::back_inserter(imported));
    } else {
        ChangeOpsIter stored = change.iter_ops();
        while (const OpBuilder* op = stored.next())
            imported.push_back(ChangeOp{*op});
    }
    for (size_t index = first; index < imported.size(); ++index)
        TRY(import_op(map, imported[index]));
    return {};
}

} // namespace

Result<> merge_changes(Lattiq& doc, std::span<const Change> changes, PatchLog* log) {
    if (changes.empty())
        return {};
    const ChangeGraph& history = doc.history();
    const OpSet& ops = doc.ops();

    // Sequence numbers, actors and start ops, before anything changes.
    TRY_ASSIGN(const std::vector<CoveredCounters> covered, check_change_order(ops, history, changes));
    std::set<ActorId> new_actors;
    for (const Change& change : changes) {
        if (!ops.lookup_actor(change.actor()).found)
            new_actors.insert(change.actor());
    }
    for (const Change& change : changes) {
        for (const ActorId& other : change.other_actors()) {
            if (!ops.lookup_actor(other).found && !new_actors.contains(other))
                return fail(ErrorKind::InvalidActorId, other.to_hex_string());
        }
    }

    // The operations, against the document and what the batch makes before them.
    const std::vector<ActorId> added(new_actors.begin(), new_actors.end());
    doc.put_actors(added);
    size_t num_ops = 0;
    for (const Change& change : changes)
        num_ops += change.num_ops();
    std::vector<ChangeOp> imported;
    // One change hands over its decoded ops as they are.
    if (changes.size() > 1)
        imported.reserve(num_ops);
    BatchChecker checker(doc.ops(), imported);
    auto checked = [&]() -> Result<> {
        for (size_t index = 0; index < changes.size(); ++index) {
            const size_t first = imported.size();
            TRY(import_ops(doc.ops(), changes[index], imported));
            TRY(checker.check_change(first, clock_of(doc.ops(), covered[index])));
        }
        return {};
    }();
    // Everything is placed before anything is written, so that an operation the walk cannot place leaves the
    // document as it was.
    // The patches go to a branch of the log that follows the renumbered actors, and reach the log only with
    // the batch itself.
    std::optional<PatchLog> events;
    if (log != nullptr && log->is_active()) {
        events.emplace(log->branch());
        TRY(events->migrate_actors(doc.ops().actors()));
    }
    BatchApply batch(doc.ops(), std::move(imported), events ? &*events : nullptr);
    if (checked)
        checked = batch.plan();
    if (!checked) {
        doc.remove_unused_actors();
        return checked;
    }
    for (const Change& change : changes)
        doc.update_history(change);
    batch.write();
    doc.remove_unused_actors();
    if (events) {
        TRY(log->migrate_actors(doc.ops().actors()));
        log->merge(std::move(*events));
    }
    return {};
}

} // namespace lattiq
