/*
 * Boils down what a batch did to one map key or sequence element to at most one call on the patch
 * log. While the walk is at a key, stored operations gather in `before` and new ones in `after`;
 * the flush that ends the key compares the two winners by id and by whether the old one was
 * overwritten, then empties both. Recording compares no ids, so a later visible value simply
 * displaces an earlier one, and operations have to arrive in ascending id order.
 */
#include "lattiq/history/value_state.h"

#include <algorithm>

namespace lattiq {
namespace {

/// What an increment of `value` counts from: a number's value, a counter's current value, else 0.
int64_t integer_reading(const hydrate::Value& value) {
    const ScalarValue* scalar = value.scalar();
    if (scalar == nullptr)
        return 0;
    if (const auto* number = std::get_if<int64_t>(scalar))
        return *number;
    if (const auto* number = std::get_if<uint64_t>(scalar))
        return static_cast<int64_t>(*number);
    if (const auto* time = std::get_if<Timestamp>(scalar))
        return time->value;
    if (const auto* counter = std::get_if<Counter>(scalar))
        return counter->current;
    return 0;
}

LoggedValue logged(const OpValueOption::Recorded& recorded, bool conflict) {
    return {recorded.value, recorded.id, conflict};
}

} // namespace

void OpValueOption::set(hydrate::Value value, OpId id, bool overwritten) {
    // A surviving value keeps its place when a later, overwritten one arrives: with 3 visible and
    // 5 overwritten, the record stays 3, `replaced` takes the value of 5, and the flush can report
    // that 3 shows again.
    if (overwritten && recorded && !recorded->overwritten) {
        recorded->replaced = std::move(value);
        recorded->exposed = true;
        return;
    }
    // Otherwise the newcomer wins, and the old record decides its flags: visible under visible
    // gives `conflict`, overwritten under visible gives `exposed`, overwritten under overwritten
    // gives neither.
    const bool had = recorded.has_value();
    const bool had_overwritten = had && recorded->overwritten;
    recorded = Recorded{std::move(value),
                        std::nullopt,
                        id,
                        overwritten,
                        had && !had_overwritten,
                        had && had_overwritten && !overwritten};
}

void ValueState::process_change_op(const ChangeOp& op) {
    const auto follows = [&](const OpValueOption& slot) {
        return slot.recorded && std::ranges::find(op.pred, slot.recorded->id) != op.pred.end();
    };
    switch (op.action) {
    // A deletion has no value to record; it shows in the flush through the `overwritten` flag of
    // the stored values it succeeds.
    case Action::Delete: return;
    case Action::Increment:
        // The first increment of a stored counter copies it to `after` under the same id, which
        // the flush recognizes as an increment. A counter of 5 incremented by 2 and then 3 ends as
        // 5 before and 10 after, logged as one increment of 5. If the counter is also overwritten,
        // nothing is copied and it counts as gone.
        if (!after.recorded && follows(before)) {
            if (before.recorded->overwritten)
                return;
            after = before;
        }
        if (follows(after)) {
            if (auto* scalar = std::get_if<ScalarValue>(&after.recorded->value.content)) {
                if (auto* counter = std::get_if<Counter>(scalar))
                    counter->current += op.increment().value_or(0);
            }
        }
        return;
    case Action::Mark:
        if (op.mark_name)
            marks.after.mark_begin(op.id, op.mark_data());
        else
            marks.after.mark_end(op.id);
        return;
    default:
        if (!op.visible())
            return;
        const bool had = after.recorded.has_value();
        const bool had_overwritten = had && after.recorded->overwritten;
        after.recorded = OpValueOption::Recorded{op.hydrate_value(encoding_), std::nullopt,          op.id, false,
                                                 had && !had_overwritten,     had && had_overwritten};
    }
}

// `marks` is left alone, because a mark stays open across the elements between its begin and its
// end.
void ValueState::take_key() {
    key_ = std::monostate{};
    before = {};
    after = {};
}

void ValueState::map_flush(PatchLog& log) {
    const auto* key = std::get_if<std::string_view>(&key_);
    const std::optional<OpValueOption::Recorded> a = std::move(before.recorded);
    const std::optional<OpValueOption::Recorded> b = std::move(after.recorded);
    // The name and the kind of key are taken before `take_key`, which destroys the variant
    // alternative that `key` points into.
    const std::string_view name = key != nullptr ? *key : std::string_view();
    const bool is_map_key = key != nullptr;
    take_key();
    if (!is_map_key || (!a && !b))
        return;
    if (!a) {
        log.put_map(obj_.id, name, logged(*b, b->conflict));
    } else if (!b) {
        // With no new value, an exposed winner is put again, an overwritten one is deleted, and
        // one that is neither has not changed and logs nothing.
        if (a->exposed)
            log.put_map(obj_.id, name, logged(*a, a->conflict), true);
        else if (a->overwritten)
            log.delete_map(obj_.id, name);
    } else if (a->id == b->id) {
        if (const int64_t n = integer_reading(b->value) - integer_reading(a->value); n != 0)
            log.increment(obj_.id, std::string(name), n, b->id);
    } else if (b->id > a->id || a->overwritten) {
        // A new value that loses to an overwritten one still replaces it.
        log.put_map(obj_.id, name, logged(*b, (b->conflict && !a->conflict) || !a->overwritten));
    } else if (!a->conflict) {
        // The old winner has the greater id and survives, so the new value only adds a conflict,
        // which needs no patch if there was one already.
        log.flag_conflict(obj_.id, std::string(name));
    }
}

void ValueState::seq_flush(PatchLog& log, size_t index) {
    const std::optional<OpValueOption::Recorded> a = std::move(before.recorded);
    const std::optional<OpValueOption::Recorded> b = std::move(after.recorded);
    take_key();
    if (!a && !b)
        return;
    if (obj_.type != ObjType::Text) {
        if (!a) {
            log.insert(obj_.id, index, logged(*b, b->conflict));
        } else if (!b) {
            if (a->exposed)
                log.put_seq(obj_.id, index, logged(*a, a->conflict), true);
            else if (a->overwritten)
                log.delete_seq(obj_.id, index, 1);
        } else if (a->id == b->id) {
            if (const int64_t n = integer_reading(b->value) - integer_reading(a->value); n != 0)
                log.increment(obj_.id, index, n, b->id);
        } else if (b->id > a->id || a->overwritten) {
            // A stored value that was not overwritten stays visible below the new one, which is a
            // conflict even if the batch brought only one value.
            log.put_seq(obj_.id, index, logged(*b, b->conflict || !a->overwritten));
        } else {
            log.flag_conflict(obj_.id, index);
        }
        return;
    }

    // Read on every text flush, since marks can change over an element whose value does not;
    // `exported` is null when they are the same on both sides.
    const MarkDiff diff = marks.current();
    const SharedMarks exported = diff.exported();
    if (!a) {
        if (b->value.scalar() != nullptr)
            log.splice(obj_.id, index, b->value.as_text(), marks.after.in_force());
        else
            log.insert(obj_.id, index, logged(*b, b->conflict));
    } else if (!b) {
        // Two values of the element were visible, and the lower one is overwritten: what shows stays.
        if (a->exposed && a->replaced)
            log.replace_seq(obj_, index, *a->replaced, logged(*a, a->conflict), true, encoding_, exported);
        else if (a->overwritten && !a->exposed)
            log.delete_seq(obj_.id, index, a->value.width(ObjType::Text, encoding_));
        else if (!a->exposed && exported != nullptr)
            log.mark(obj_.id, index, a->value.width(ObjType::Text, encoding_), *exported);
    } else if (a->overwritten) {
        log.replace_seq(obj_, index, a->value, logged(*b, b->conflict), false, encoding_, exported);
    } else if (b->id > a->id) {
        // The old value survives below the new one, hence the fixed conflict flag.
        log.replace_seq(obj_, index, a->value, logged(*b, true), false, encoding_, exported);
    } else if (b->id < a->id && !a->conflict) {
        log.flag_conflict(obj_.id, index);
    }
}

} // namespace lattiq
