#include "lattiq/history/batch_apply.h"

#include "lattiq/history/value_state.h"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>

namespace lattiq {
namespace {

/// What an operation is sorted by within its object: the element it creates or targets, or its map key.
struct SortKey {
    std::optional<std::string_view> map_key;
    OpId elem;
};

SortKey sort_key(const ChangeOp& op) {
    if (op.insert)
        return {std::nullopt, op.id};
    if (op.key.is_map())
        return {op.key.map_key, {}};
    return {std::nullopt, op.key.elem.id};
}

/// An element id and a map key compare equal: one object holds only one kind.
std::weak_ordering compare(const SortKey& a, const SortKey& b) {
    if (a.map_key && b.map_key)
        return a.map_key->compare(*b.map_key) <=> 0;
    if (!a.map_key && !b.map_key)
        return a.elem <=> b.elem;
    return std::weak_ordering::equivalent;
}

bool sorts_before(const ChangeOp& a, const ChangeOp& b) {
    if (a.obj != b.obj)
        return a.obj < b.obj;
    if (const auto order = compare(sort_key(a), sort_key(b)); order != 0)
        return order < 0;
    return a.id < b.id;
}

/// The successors from the batch, as the operation keeps them: an increment of what is no counter overwrites it.
std::vector<Successor> as_kept(std::vector<Successor> successors, const ChangeOp& op) {
    if (!op.value.is_counter()) {
        for (Successor& successor : successors)
            successor.increment.reset();
    }
    return successors;
}

bool is_value(Action action) {
    return action == Action::Set || made_type(action).has_value();
}

/// A stored row's value as a reader saw it before the batch, a counter with its increments.
hydrate::Value value_before(const Op& row, TextEncoding encoding) {
    Op counted = row;
    counted.fix_counter(nullptr);
    return counted.hydrate_value(encoding);
}

/// Feeds a stored row that is no increment to the value state of its key.
void record_stored(ValueState& state, const Op& row, bool overwritten, TextEncoding encoding) {
    if (row.action == Action::Increment)
        return;
    if (row.is_mark()) {
        state.marks.before.process(row);
        state.marks.after.process(row);
    } else if (row.visible_at(nullptr)) {
        state.before.set(value_before(row, encoding), row.id, overwritten);
    }
}

} // namespace

BatchApply::BatchApply(OpSet& op_set, std::vector<ChangeOp> ops, PatchLog* log)
    : op_set_(op_set), ops_(std::move(ops)), sorted_(ops_, order_), log_(log) {}

std::vector<uint32_t> BatchApply::order_ops_for_doc(const std::vector<ChangeOp>& ops) {
    std::vector<uint32_t> order(ops.size());
    std::iota(order.begin(), order.end(), 0);
    if (std::ranges::is_sorted(ops, sorts_before))
        return order;
    // By object first, moving whole runs of one object, which is how changes hold their ops; then each object's
    // ops by key and id, which are often in order already: one change types into one object after another.
    struct Run {
        ObjId obj;
        uint32_t first;
        uint32_t end;
    };
    std::vector<Run> runs;
    for (uint32_t index = 0; index < ops.size(); ++index) {
        if (runs.empty() || runs.back().obj != ops[index].obj)
            runs.push_back({ops[index].obj, index, index});
        runs.back().end = index + 1;
    }
    std::ranges::stable_sort(runs, {}, &Run::obj);
    std::vector<std::pair<ObjId, size_t>> objects;
    size_t next = 0;
    for (const Run& run : runs) {
        if (objects.empty() || objects.back().first != run.obj)
            objects.emplace_back(run.obj, next);
        for (uint32_t index = run.first; index < run.end; ++index)
            order[next++] = index;
    }
    objects.emplace_back(ObjId{}, next);
    const auto before = [&](uint32_t a, uint32_t b) { return sorts_before(ops[a], ops[b]); };
    for (size_t object = 0; object + 1 < objects.size(); ++object) {
        const size_t first = objects[object].second;
        const auto run = std::span(order).subspan(first, objects[object + 1].second - first);
        if (!std::ranges::is_sorted(run, before))
            std::ranges::stable_sort(run, before);
    }
    return order;
}

/// The walk of one object's key or element: which operation wins it, and what that changes for the stored rows.
class KeyWalk {
public:
    KeyWalk(SortedOps& ops, BatchApply::SuccMap& succ, std::vector<std::vector<Successor>>& kept,
            std::vector<SuccInsert>& records, std::vector<Adjust>& adjusts)
        : ops_(ops), succ_(succ), kept_(kept), records_(records), adjusts_(adjusts) {}

    /// Gives a new operation its successors from the batch.
    void take_successors(ChangeOp& op) {
        if (const auto found = succ_.find(op.id); found != succ_.end()) {
            op.succ = kept_.emplace_back(as_kept(std::move(found->second), op));
            succ_.erase(found);
        }
    }

    /// Records the batch's successors of a stored row and follows the winner past it. Returns whether the batch
    /// overwrites the row.
    bool pass_stored(const Op& row) {
        // An increment of what is no counter comes back from `add_succ` without its amount: it overwrites.
        bool overwritten = false;
        if (const auto found = succ_.find(row.id); found != succ_.end()) {
            for (const Successor& successor : found->second) {
                records_.push_back(row.add_succ(successor.id, successor.increment));
                overwritten = overwritten || !records_.back().successor.increment;
            }
            succ_.erase(found);
        }
        if (!row.visible_at(nullptr))
            return overwritten;
        if (overwritten) {
            if (top_.kind == Top::Kind::Doc)
                top_.kind = Top::Kind::Expose;
        } else {
            if (top_.kind == Top::Kind::ChangeIndex)
                ops_[top_.at].conflict = true;
            top_ = {Top::Kind::Doc, row.pos};
        }
        return overwritten;
    }

    /// Follows the winner past a new operation that has its successors.
    void pass_new(size_t index) {
        if (!ops_[index].visible())
            return;
        if (top_.kind == Top::Kind::ChangeIndex)
            ops_[top_.at].conflict = true;
        else if (top_.kind == Top::Kind::Doc)
            adjusts_.push_back({Adjust::Kind::Clear, top_.at});
        top_ = {Top::Kind::ChangeIndex, index};
    }

    void end_key() {
        if (top_.kind == Top::Kind::Expose)
            adjusts_.push_back({Adjust::Kind::Expose, top_.at});
        top_ = {};
    }

private:
    SortedOps& ops_;
    BatchApply::SuccMap& succ_;
    std::vector<std::vector<Successor>>& kept_;
    std::vector<SuccInsert>& records_;
    std::vector<Adjust>& adjusts_;
    Top top_;
};

Result<> BatchApply::check_mark_order() const {
    std::unordered_map<OpId, const ChangeOp*> begins;
    for (const ChangeOp& op : ops_) {
        if (op.is_mark() && op.mark_name)
            begins.emplace(op.id, &op);
    }
    for (const ChangeOp& op : ops_) {
        if (!op.is_mark() || op.mark_name || !op.placed())
            continue;
        const OpId begin = op.id.previous();
        bool after = false;
        if (const auto found = begins.find(begin); found != begins.end())
            after = std::pair(found->second->pos, found->second->subsort) < std::pair(op.pos, op.subsort);
        else if (const auto row = op_set_.get_op_id_pos(begin))
            after = *row < op.pos;
        if (!after)
            return fail(ErrorKind::EncodingError,
                        fmt::format("mark end {} comes before its begin", debug_string(op.id)));
    }
    return {};
}

Result<> BatchApply::plan() {
    order_ = order_ops_for_doc(ops_);

    // Successors by the operation they follow, the objects that the batch makes, and where each object's run of
    // operations ends, in one pass: each pass over the operations of a large change reads tens of megabytes.
    std::unordered_map<ObjId, ObjType> made;
    std::vector<size_t> object_ends;
    for (size_t index = 0; index < sorted_.size(); ++index) {
        const ChangeOp& op = sorted_[index];
        if (index > 0 && op.obj != sorted_[index - 1].obj)
            object_ends.push_back(index);
        const std::optional<int64_t> amount = op.increment();
        for (const OpId pred : op.pred) {
            std::vector<Successor>& successors = succ_[pred];
            // A predecessor named twice is one successor.
            if (successors.empty() || successors.back().id != op.id)
                successors.push_back({op.id, amount});
        }
        if (const auto type = made_type(op.action); type && *type != ObjType::Table)
            made.emplace(ObjId{op.id}, *type);
    }
    object_ends.push_back(sorted_.size());

    // The first operation left without a place, by its index in the batch, looked for while its object's
    // operations are still in the cache.
    size_t unplaced = ops_.size();
    size_t first = 0;
    for (const size_t end : object_ends) {
        if (first == end)
            break;
        const ObjId obj = sorted_[first].obj;
        std::optional<ObjType> type = op_set_.objects().type_of(obj);
        if (const auto found = made.find(obj); !type && found != made.end())
            type = found->second;
        if (!type || *type == ObjType::Table)
            return fail(ErrorKind::EncodingError, fmt::format("Obj {} Missing from Index", debug_string(obj.id)));
        const Range object = op_set_.object_range(obj);
        if (*type == ObjType::Map) {
            TRY(plan_map(first, end, object));
        } else {
            TRY(plan_sequence(first, end, object, *type));
        }
        for (size_t index = first; index < end; ++index) {
            if (!sorted_[index].placed())
                unplaced = std::min<size_t>(unplaced, order_[index]);
        }
        first = end;
    }

    TRY(check_mark_order());
    if (!succ_.empty())
        return fail(ErrorKind::EncodingError,
                    fmt::format("predecessor {} is not where its successor is", debug_string(succ_.begin()->first)));
    if (unplaced < ops_.size())
        return fail(ErrorKind::EncodingError,
                    fmt::format("operation {} has no place", debug_string(ops_[unplaced].id)));
    return {};
}

Result<> BatchApply::plan_map(size_t first, size_t end, Range object) {
    KeyWalk walk(sorted_, succ_, kept_succ_, records_, adjusts_);
    const TextEncoding encoding = op_set_.text_encoding();
    std::optional<ValueState> state;
    if (log_ != nullptr)
        state.emplace(ObjMeta{sorted_[first].obj, ObjType::Map}, encoding);
    for (size_t key_first = first; key_first < end;) {
        if (!sorted_[key_first].key.is_map())
            return fail(ErrorKind::EncodingError,
                        fmt::format("operation {} has no map key", debug_string(sorted_[key_first].id)));
        const std::string_view key = *sorted_[key_first].key.map_key;
        size_t key_end = key_first + 1;
        while (key_end < end && sorted_[key_end].key.map_key == key)
            ++key_end;

        // Only the rows of this key are read: the object's other keys are untouched.
        const Range rows = object.empty() ? object : op_set_.key_range(object, key);
        std::optional<OpIter> stored;
        if (!rows.empty())
            stored.emplace(op_set_.iter_range(rows));
        const Op* row = stored ? stored->next() : nullptr;
        size_t pos = rows.start;
        if (state)
            state->set_key(key);
        const auto pass_row = [&] {
            const bool overwritten = walk.pass_stored(*row);
            if (state)
                record_stored(*state, *row, overwritten, encoding);
            pos = row->pos + 1;
            row = pos < rows.end ? stored->next() : nullptr;
        };
        for (size_t index = key_first; index < key_end; ++index) {
            ChangeOp& op = sorted_[index];
            walk.take_successors(op);
            while (row != nullptr && row->id < op.id)
                pass_row();
            if (state)
                state->process_change_op(op);
            op.pos = pos;
            walk.pass_new(index);
        }
        while (row != nullptr)
            pass_row();
        walk.end_key();
        if (state)
            state->map_flush(*log_);
        key_first = key_end;
    }
    return {};
}

/// Places the new operations of one list or text among its stored rows, in one walk over them.
class Untangler {
public:
    Untangler(SortedOps& ops, size_t first, size_t end, KeyWalk& walk, ObjMeta obj, TextEncoding encoding,
              PatchLog* log)
        : ops_(ops),
          first_(first),
          end_(end),
          walk_(walk),
          first_child_(end - first, kNone),
          last_child_(end - first, kNone),
          next_sibling_(end - first, kNone),
          encoding_(encoding),
          log_(log),
          text_(obj.type == ObjType::Text) {
        if (log != nullptr)
            state_.emplace(obj, encoding);
    }

    /// Sorts the run's operations into the stacks and lists that the walk takes them from.
    Result<> prepare() {
        std::optional<size_t> last_insert;
        for (size_t index = first_; index < end_; ++index) {
            ChangeOp& op = ops_[index];
            walk_.take_successors(op);
            if (op.key.is_map())
                return fail(ErrorKind::EncodingError,
                            fmt::format("operation {} has a map key in a sequence", debug_string(op.id)));
            const OpId target = op.key.elem.id;
            if (!op.insert) {
                if (!last_insert || ops_[*last_insert].id != target)
                    updates_[target].push_back(index);
                continue;
            }
            if (const auto parent = made_here(target, index))
                add_child(*parent, index);
            else if (op.key.elem.is_head())
                stack_.push_back(index);
            else
                entry_[target].push_back(index);
            last_insert = index;
        }
        return {};
    }

    Result<> walk(const OpSet& op_set, Range object) {
        // An object that the batch makes has no rows to read.
        std::optional<OpIter> rows;
        if (!object.empty())
            rows.emplace(op_set.iter_range(object));
        for (size_t left = object.len(); left > 0; --left) {
            const Op& row = *rows->next();
            if (row.insert) {
                while (!pending_.empty())
                    place_pending(row.pos);
                flush();
                const auto cut =
                    std::ranges::upper_bound(stack_, row.id, {}, [&](size_t index) { return ops_[index].id; });
                const auto keep = static_cast<size_t>(cut - stack_.begin());
                while (stack_.size() > keep)
                    TRY(untangle_inner(row.pos));
                if (const auto found = entry_.find(row.id); found != entry_.end()) {
                    stack_.insert(stack_.end(), found->second.begin(), found->second.end());
                    entry_.erase(found);
                }
                if (const auto found = updates_.find(row.id); found != updates_.end()) {
                    pending_.insert(pending_.end(), found->second.rbegin(), found->second.rend());
                    updates_.erase(found);
                }
            } else {
                while (!pending_.empty() && ops_[pending_.back()].id < row.id)
                    place_pending(row.pos);
            }
            pass_stored(row);
        }
        while (!pending_.empty())
            place_pending(object.end);
        flush();
        if (!entry_.empty())
            return fail(ErrorKind::EncodingError,
                        fmt::format("no element {} in that object", debug_string(entry_.begin()->first)));
        if (!updates_.empty())
            return fail(ErrorKind::EncodingError,
                        fmt::format("no element {} in that object", debug_string(updates_.begin()->first)));
        while (!stack_.empty())
            TRY(untangle_inner(object.end));
        flush();
        finish();
        return {};
    }

private:
    static constexpr uint32_t kNone = UINT32_MAX;

    /// The run index of the insert of this run, before `before`, that makes `elem`.
    std::optional<size_t> made_here(OpId elem, size_t before) const {
        size_t low = first_;
        size_t high = before;
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            if (sort_key(ops_[middle]).elem < elem)
                low = middle + 1;
            else
                high = middle;
        }
        if (low == before || !ops_[low].insert || ops_[low].id != elem)
            return std::nullopt;
        return low;
    }

    void add_child(size_t parent, size_t child) {
        const size_t p = parent - first_;
        const auto c = static_cast<uint32_t>(child - first_);
        if (last_child_[p] == kNone)
            first_child_[p] = c;
        else
            next_sibling_[last_child_[p]] = c;
        last_child_[p] = c;
    }

    void place(ChangeOp& op, size_t pos) {
        op.pos = pos;
        op.subsort = next_subsort_++;
    }

    size_t width_of(const OpFields& op) const {
        return op.is_mark() ? 0 : op.width(text_ ? ObjType::Text : ObjType::List, encoding_);
    }

    void place_pending(size_t pos) {
        const size_t index = pending_.back();
        pending_.pop_back();
        ChangeOp& op = ops_[index];
        place(op, pos);
        if (state_) {
            if (op.visible())
                width_ = width_of(op);
            state_->process_change_op(op);
        }
        walk_.pass_new(index);
    }

    /// Follows a stored row of the element being walked.
    void pass_stored(const Op& row) {
        const bool overwritten = walk_.pass_stored(row);
        if (!state_)
            return;
        if (row.insert)
            state_->set_key(ElemId{row.id});
        record_stored(*state_, row, overwritten, encoding_);
        if (row.action != Action::Increment && row.visible_at(nullptr) && !overwritten)
            width_ = width_of(row);
    }

    /// Ends the element being walked.
    void flush() {
        if (state_ && state_->has_key())
            state_->seq_flush(*log_, index_);
        walk_.end_key();
        index_ += std::exchange(width_, 0);
    }

    /// Logs a new element with its winning operation.
    void log_new(const ChangeOp& winner, bool conflict) {
        if (!text_) {
            log_->insert(winner.obj, index_, {winner.hydrate_value_and_fix_counters(encoding_), winner.id, conflict});
            ++index_;
            return;
        }
        if (winner.action == Action::MakeMap)
            log_->insert(winner.obj, index_, {winner.hydrate_value(encoding_), winner.id, winner.conflict});
        else
            log_->splice(winner.obj, index_, winner.as_text(), state_->marks.after.in_force());
        index_ += width(encoding_, winner.as_text());
    }

    /// Places the new element on top of the stack, its own operations after it, and stacks its children.
    Result<> untangle_inner(size_t pos) {
        const size_t created = stack_.back();
        stack_.pop_back();
        ChangeOp& op = ops_[created];
        if (op.placed())
            return fail(ErrorKind::EncodingError, fmt::format("element {} is placed twice", debug_string(op.id)));
        place(op, pos);
        std::optional<size_t> winner;
        bool conflict = false;
        if (is_value(op.action) && op.visible())
            winner = created;
        if (state_ && op.is_mark()) {
            if (op.mark_name)
                state_->marks.after.mark_begin(op.id, op.mark_data());
            else
                state_->marks.after.mark_end(op.id);
        }
        for (uint32_t child = first_child_[created - first_]; child != kNone; child = next_sibling_[child])
            stack_.push_back(first_ + child);
        for (size_t index = created + 1; index < end_ && !ops_[index].insert && ops_[index].key.elem.id == op.id;
             ++index) {
            ChangeOp& update = ops_[index];
            place(update, pos);
            if (is_value(update.action) && update.visible()) {
                if (winner) {
                    ops_[*winner].conflict = true;
                    conflict = true;
                }
                winner = index;
            }
        }
        if (state_ && winner)
            log_new(ops_[*winner], conflict);
        return {};
    }

    void finish() {
        const auto run = std::span(ops_.order()).subspan(first_, end_ - first_);
        std::ranges::stable_sort(run, [&](uint32_t a, uint32_t b) {
            const ChangeOp& x = ops_.ops()[a];
            const ChangeOp& y = ops_.ops()[b];
            return std::tie(x.pos, x.subsort) < std::tie(y.pos, y.subsort);
        });
    }

    SortedOps& ops_;
    size_t first_;
    size_t end_;
    KeyWalk& walk_;
    /// New inserts waiting to be placed, ascending by id; the last is placed first.
    std::vector<size_t> stack_;
    /// New operations on the current stored element that are no inserts, descending by id.
    std::vector<size_t> pending_;
    /// The new inserts after each stored element, and the new other operations on it, ascending by id.
    std::unordered_map<OpId, std::vector<size_t>> entry_;
    std::unordered_map<OpId, std::vector<size_t>> updates_;
    /// The new inserts after each new insert, as lists by offset in the run, ascending by id.
    std::vector<uint32_t> first_child_;
    std::vector<uint32_t> last_child_;
    std::vector<uint32_t> next_sibling_;
    uint32_t next_subsort_ = 0;
    TextEncoding encoding_;
    /// Null, and no state, when nothing is logged.
    PatchLog* log_;
    std::optional<ValueState> state_;
    bool text_ = false;
    /// Where the element being walked starts after the batch, and how wide it is then.
    size_t index_ = 0;
    size_t width_ = 0;
};

Result<> BatchApply::plan_sequence(size_t first, size_t end, Range object, ObjType type) {
    KeyWalk walk(sorted_, succ_, kept_succ_, records_, adjusts_);
    Untangler untangler(sorted_, first, end, walk, {sorted_[first].obj, type}, op_set_.text_encoding(), log_);
    TRY(untangler.prepare());
    return untangler.walk(op_set_, object);
}

void BatchApply::write() {
    for (const Adjust& adjust : adjusts_) {
        if (adjust.kind == Adjust::Kind::Expose)
            op_set_.expose(adjust.pos);
        else
            op_set_.clear_top(adjust.pos);
    }
    op_set_.add_succ(records_);
    std::vector<const ChangeOp*> group;
    size_t grown = 0;
    for (size_t first = 0; first < sorted_.size();) {
        const size_t pos = sorted_[first].pos;
        group.clear();
        for (size_t end = first; end < sorted_.size() && sorted_[end].pos == pos; ++end)
            group.push_back(&sorted_[end]);
        grown += op_set_.splice(pos + grown, group);
        first += group.size();
    }
}

} // namespace lattiq
