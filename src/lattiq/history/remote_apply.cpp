#include "lattiq/history/remote_apply.h"

#include "lattiq/history/change_order.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace lattiq {
namespace {

tl::unexpected<LattiqError> refused(std::string text) {
    return tl::unexpected(LattiqError{ErrorKind::EncodingError, std::move(text)});
}

/// What the checks know of one object or element made by the batch itself.
struct MadeInBatch {
    ObjId obj;
    KeyRef key;
    std::string key_text;
};

/// Follows the objects, elements and operations that the batch adds, so that later operations of the batch may
/// refer to them before anything is applied.
class BatchChecker {
public:
    BatchChecker(const OpSet& ops, size_t num_ops) : ops_(ops) { ops_made_.reserve(num_ops); }

    Result<> check(const ChangeOp& op) {
        TRY_ASSIGN(const ObjType type, object_type(op.obj));
        const bool sequence = type == ObjType::List || type == ObjType::Text;
        if (op.key.is_map() == sequence || (op.insert && op.key.is_map()))
            return fail(ErrorKind::InvalidOp, to_string(type));
        if (!op.key.is_map() && !(op.insert && op.key.elem.is_head())) {
            TRY(check_element(op.obj, op.key.elem.id));
        }
        // The operations on an element follow the insert that made it, in id order.
        if (!op.insert && !op.key.is_map() && op.id <= op.key.elem.id)
            return refused("an operation on an element made after it");
        if (op.is_delete() && op.pred.empty())
            return refused("a delete without predecessors");
        // A new element overwrites nothing: its predecessors would never be recorded, and the change could not be
        // written again.
        if (op.insert && (op.is_delete() || op.action == Action::Increment || !op.pred.empty()))
            return refused("an insert that overwrites values");
        for (const OpId pred : op.pred) {
            if (!competes_for(pred, op.obj, op.key))
                return refused(fmt::format("predecessor {} is no operation of that key", debug_string(pred)));
        }
        // The end of a mark names its begin, which must open the mark in the same object.
        if (op.is_mark() && !op.mark_name && !opens_mark(op.id.previous(), op.obj))
            return refused(fmt::format("mark end {} has no mark begin", debug_string(op.id)));
        if (op.is_mark() && op.mark_name)
            mark_begins_.emplace(op.id, op.obj);
        if (const auto made = made_type(op.action); made && *made != ObjType::Table)
            objects_.emplace(op.id, *made);
        if (!op.is_delete()) {
            MadeInBatch entry{op.obj, op.target(), {}};
            if (entry.key.map_key) {
                entry.key_text = std::string(*entry.key.map_key);
            }
            ops_made_.emplace(op.id, std::move(entry));
        }
        return {};
    }

private:
    Result<ObjType> object_type(ObjId obj) const {
        if (obj.is_root())
            return ObjType::Map;
        if (const auto made = objects_.find(obj.id); made != objects_.end())
            return made->second;
        if (const auto type = ops_.objects().type_of(obj))
            return *type;
        return fail(ErrorKind::NotAnObject);
    }

    Result<> check_element(ObjId obj, OpId elem) const {
        if (const auto made = ops_made_.find(elem); made != ops_made_.end()) {
            if (made->second.obj == obj && !made->second.key.is_map() && made->second.key.elem == ElemId{elem})
                return {};
        } else if (const auto pos = ops_.get_op_id_pos(elem)) {
            OpIter rows = ops_.iter_range({*pos, *pos + 1});
            const Op* row = rows.next();
            if (row->obj == obj && row->insert)
                return {};
        }
        return refused(fmt::format("no element {} in that object", debug_string(elem)));
    }

    bool opens_mark(OpId begin, ObjId obj) const {
        if (const auto made = mark_begins_.find(begin); made != mark_begins_.end())
            return made->second == obj;
        const auto pos = ops_.get_op_id_pos(begin);
        if (!pos)
            return false;
        OpIter rows = ops_.iter_range({*pos, *pos + 1});
        const Op* row = rows.next();
        return row->obj == obj && row->is_mark() && row->mark_name.has_value();
    }

    bool competes_for(OpId pred, ObjId obj, const KeyRef& key) const {
        if (const auto made = ops_made_.find(pred); made != ops_made_.end()) {
            const KeyRef target = made->second.key.map_key ? KeyRef::map(made->second.key_text) : made->second.key;
            return made->second.obj == obj && target == key;
        }
        const auto pos = ops_.get_op_id_pos(pred);
        if (!pos)
            return false;
        OpIter rows = ops_.iter_range({*pos, *pos + 1});
        const Op* row = rows.next();
        return row->obj == obj && row->target() == key;
    }

    const OpSet& ops_;
    std::unordered_map<OpId, ObjType> objects_;
    std::unordered_map<OpId, MadeInBatch> ops_made_;
    std::unordered_map<OpId, ObjId> mark_begins_;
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

/// The operations of a change, renumbered into the document's actor table.
Result<std::vector<ChangeOp>> import_ops(const OpSet& ops, const Change& change) {
    const std::vector<ActorIdx> map = actor_map(ops, change);
    std::vector<ChangeOp> imported;
    imported.reserve(change.num_ops());
    ChangeOpsIter stored = change.iter_ops();
    while (const OpBuilder* op = stored.next()) {
        ChangeOp converted{*op};
        converted.id.actor = map[0];
        if (!converted.obj.is_root()) {
            TRY_ASSIGN(converted.obj.id.actor, mapped(map, op->obj.id.actor));
        }
        if (!converted.key.is_map() && !converted.key.elem.is_head()) {
            TRY_ASSIGN(converted.key.elem.id.actor, mapped(map, op->key.elem.id.actor));
        }
        for (OpId& pred : converted.pred) {
            TRY_ASSIGN(pred.actor, mapped(map, pred.actor));
        }
        imported.push_back(std::move(converted));
    }
    return imported;
}

/// Where a remote insert goes: after its reference element and every later element with a greater id, which
/// are the concurrent inserts that sort first and the elements that follow them.
size_t insert_position(const OpSet& ops, const ChangeOp& op, Range object) {
    size_t pos = object.start;
    if (!op.key.elem.is_head())
        pos = ops.list_register_at_pos(*ops.get_op_id_pos(op.key.elem.id), object).end;
    for (OpIter rows = ops.iter_range({pos, object.end}); const Op* row = rows.next(); ++pos) {
        if (row->insert && row->id < op.id)
            break;
    }
    return pos;
}

/// The first row of `key` whose id is above `id`. The rows of a key ascend by id.
size_t first_row_after(const OpSet& ops, OpId id, Range key) {
    size_t low = key.start;
    size_t high = key.end;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (ops.iter_range({middle, middle + 1}).next()->id > id)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

/// Applies an operation that makes no element.
void apply_op(OpSet& ops, ChangeOp& op) {
    const Range object = ops.object_range(op.obj);
    const Range key = op.key.is_map() ? ops.key_range(object, *op.key.map_key)
                                      : ops.list_register_at_pos(*ops.get_op_id_pos(op.key.elem.id), object);
    const std::optional<int64_t> increment = op.increment();
    // The overwritten rows are found by id, not by walking the key: a key that one change sets many times would
    // cost the square of its rows.
    std::vector<SuccInsert> entries;
    for (const OpId pred : op.pred) {
        const auto at = ops.get_op_id_pos(pred);
        if (at && *at >= key.start && *at < key.end)
            entries.push_back(ops.iter_range({*at, *at + 1}).next()->add_succ(op.id, increment));
    }
    std::ranges::sort(entries, {}, &SuccInsert::pos);
    const auto same_row = [](const SuccInsert& a, const SuccInsert& b) { return a.pos == b.pos; };
    entries.erase(std::unique(entries.begin(), entries.end(), same_row), entries.end());
    const size_t pos = first_row_after(ops, op.id, key);
    ops.add_succ(entries);
    op.succ.clear();
    op.conflict = false;
    const size_t added = ops.splice(pos, std::span<const ChangeOp>(&op, 1));
    ops.reset_top({key.start, key.end + added});
}

/// New elements of one change that each follow the element made by the one before, as typed text arrives. Each
/// goes into the row after the one before it: the row that stopped the first of them holds an older element, and
/// their ids ascend. So they are placed once and spliced together.
class InsertRun {
public:
    explicit InsertRun(std::span<ChangeOp> ops) : ops_(ops) {}

    /// Whether the operation at `index` goes straight after the run.
    bool continues(size_t index) const {
        const ChangeOp& op = ops_[index];
        const ChangeOp& last = ops_[index - 1];
        return end_ == index && op.insert && op.obj == last.obj && !op.key.elem.is_head() && op.key.elem.id == last.id;
    }

    void add() { ++end_; }

    void start(OpSet& ops, size_t index) {
        first_ = index;
        end_ = index + 1;
        pos_ = insert_position(ops, ops_[index], ops.object_range(ops_[index].obj));
    }

    void flush(OpSet& ops) {
        const std::span<ChangeOp> run = ops_.subspan(first_, end_ - first_);
        for (ChangeOp& op : run) {
            op.succ.clear();
            op.conflict = false;
        }
        ops.splice(pos_, std::span<const ChangeOp>(run));
        first_ = end_;
    }

private:
    std::span<ChangeOp> ops_;
    size_t first_ = 0;
    size_t end_ = 0;
    size_t pos_ = 0;
};

/// Applies the operations of one change in order.
void apply_ops(OpSet& ops, std::span<ChangeOp> change) {
    InsertRun run(change);
    for (size_t i = 0; i < change.size(); ++i) {
        if (i > 0 && run.continues(i)) {
            run.add();
            continue;
        }
        run.flush(ops);
        if (change[i].insert)
            run.start(ops, i);
        else
            apply_op(ops, change[i]);
    }
    run.flush(ops);
}

} // namespace

Result<> merge_changes(Lattiq& doc, std::span<const Change> changes) {
    if (changes.empty())
        return {};
    const ChangeGraph& history = doc.history();
    const OpSet& ops = doc.ops();

    // Sequence numbers, actors and start ops, before anything changes.
    TRY(check_change_order(ops, history, changes));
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
    std::vector<std::vector<ChangeOp>> imported;
    size_t num_ops = 0;
    for (const Change& change : changes)
        num_ops += change.num_ops();
    BatchChecker checker(doc.ops(), num_ops);
    for (const Change& change : changes) {
        auto converted = import_ops(doc.ops(), change);
        Result<> checked = converted ? Result<>() : tl::unexpected(converted.error());
        for (size_t i = 0; checked && i < converted->size(); ++i)
            checked = checker.check((*converted)[i]);
        if (!checked) {
            doc.remove_unused_actors();
            return checked;
        }
        imported.push_back(std::move(*converted));
    }

    for (size_t i = 0; i < changes.size(); ++i) {
        doc.update_history(changes[i]);
        apply_ops(doc.ops(), imported[i]);
    }
    doc.remove_unused_actors();
    return {};
}

} // namespace lattiq
