/*
 * Drives an `OpWriter` with random edits and keeps a second, naive record of the same operations,
 * from which values, marks and row order are worked out by replaying. An edit reads that record as
 * of the time it builds on, writes through the writer, and then has each new log entry filed under
 * its key or element. Filing must follow log order and happen while the writer still has the
 * edit's view. The record holds positions in the log, so the log must not be cut short afterwards
 * if the record is to be read again.
 */
#include "lattiq/op_model.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace lattiq::test {
namespace {

bool holds_counter(const HeldValue& held) {
    return std::get_if<Counter>(std::get_if<ScalarValue>(&held.first)) != nullptr;
}

MarkSet marks_of(const std::map<OpId, const TxOp*>& open) {
    MarkSet marks;
    for (const auto& [id, begin] : open)
        marks[*begin->mark_name] = begin->value;
    // Default values are dropped only after the loop: with bold = 1 from id 5 and a default bold
    // from id 8, the later one must first replace the 1, or the 1 would show again.
    std::erase_if(marks, [](const auto& mark) { return mark.second == ScalarValue(); });
    return marks;
}

} // namespace

std::string shown_as_text(const Value& value) {
    const auto* text = std::get_if<std::string>(std::get_if<ScalarValue>(&value));
    return text != nullptr ? *text : "\uFFFC";
}

RandomHistory::RandomHistory(unsigned seed) : random_(seed) {
    writer.make("text", ObjType::Text);
    writer.make("list", ObjType::List);
    for (const TxOp& op : writer.log)
        place(op);
    times_.push_back(writer.now());
}

void RandomHistory::add_edits(int count) {
    for (int i = 0; i < count; ++i) {
        const uint32_t start = writer.now();
        add_edit();
        for (const TxOp& op : std::span(writer.log).subspan(start))
            place(op);
        // One edit can log two operations, a mark's begin and end, but adds one time, so no
        // recorded time falls between them.
        times_.push_back(writer.now());
    }
}

OpType RandomHistory::random_value(ObjType container) {
    if (pick(40) == 0) {
        constexpr std::array kTypes = {ObjType::Map, ObjType::List, ObjType::Text};
        return op::Make{container == ObjType::Text ? ObjType::Map : kTypes[pick(3)]};
    }
    if (pick(4) == 0)
        return op::Put{Counter{10, 10}};
    return op::Put{pick(8) == 0 ? "😀" : std::string(1, static_cast<char>('a' + pick(26)))};
}

void RandomHistory::add_edit() {
    const bool concurrent = pick(3) == 0;
    const size_t edits_unseen = concurrent ? pick(std::min<size_t>(times_.size(), 60)) : 0;
    // With 10 recorded times and 3 edits unseen this is entry 6, the state before the last three
    // edits.
    const uint32_t time = times_[times_.size() - 1 - edits_unseen];
    writer.actor = static_cast<ActorIdx>(pick(3));
    writer.view = concurrent ? std::optional(OpWriter::clock_at(time)) : std::nullopt;
    const ObjMeta obj = objects[pick(pick(objects.size()) + 1)];
    const std::vector<Slot> present = slots(obj, time);

    if (obj.type == ObjType::Map) {
        const std::string key = std::array{"", "a", "ab", "z", "é"}[pick(5)];
        const auto slot = std::ranges::find(present, key, &Slot::key);
        return edit_slot(obj, key, slot != present.end() ? slot->values : std::vector<HeldValue>());
    }
    if (present.empty() || pick(2) == 0) {
        const size_t index = pick(present.size() + 1);
        writer.insert(obj, index, random_value(obj.type));
        return;
    }
    const size_t index = pick(pick(present.size()) + 1);
    if (obj.type != ObjType::Text || pick(4) != 0)
        return edit_slot(obj, index, present[index].values);
    const MarkData data{pick(2) == 0 ? "bold" : "link", pick(4) == 0 ? ScalarValue() : ScalarValue(uint64_t{pick(2)})};
    // The mark covers at least one element and ends within the text: with 5 elements and `index`
    // 2, `end` is 3 to 5.
    const size_t end = index + 1 + pick(present.size() - index);
    // Drawn in its own statement because call arguments are evaluated in no fixed order; two draws
    // in one call could make a seed give different histories.
    const bool expand_begin = pick(2) == 0;
    writer.mark(obj, {index, end}, data, expand_begin, pick(2) == 0);
}

void RandomHistory::edit_slot(ObjMeta obj, const Prop& prop, const std::vector<HeldValue>& values) {
    if (std::ranges::any_of(values, holds_counter) && pick(3) != 0)
        writer.edit(obj, prop, op::Increment{static_cast<int64_t>(pick(9)) - 2});
    else if (!values.empty() && pick(4) == 0)
        writer.edit(obj, prop, op::Delete{});
    else
        writer.edit(obj, prop, random_value(obj.type));

    // The operation must name every value visible to the edit as a predecessor, the losers of a
    // conflict included, in the same order.
    std::vector<OpId> overwritten;
    for (const HeldValue& held : values)
        overwritten.push_back(held.second);
    EXPECT_THAT(writer.log.back().pred(), testing::ElementsAreArray(overwritten));
}

void RandomHistory::place(const TxOp& op) {
    if (const auto type = made_type(op.action))
        objects.push_back({{op.id}, *type});
    auto& registers = registers_[op.obj.id];
    auto target = registers.begin();
    if (op.map_key) {
        target = std::ranges::lower_bound(registers, *op.map_key, {}, &Register::key);
        if (target == registers.end() || target->key != *op.map_key)
            target = registers.insert(target, {*op.map_key});
    } else if (!op.elem.is_head()) {
        // An insert goes directly after its reference element, ahead of anything inserted there
        // before, as its counter is the highest so far: b after a, then c after a, gives a, c, b.
        // Other operations join the element itself.
        target = std::ranges::find(registers, op.elem, &Register::elem) + (op.is_insert ? 1 : 0);
    }
    if (op.is_insert)
        target = registers.insert(target, {"", {op.id}});
    // Counters start at 1 and have no gaps, so operation 7 is at position 6 of the log.
    target->ops.push_back(op.id.counter - 1);

    if (op.is_insert && op.action != Action::Mark) {
        // `clock_at` gives all three actors the same maximum, so the first entry stands for the
        // whole view. Without a view, the insert saw everything before itself.
        const uint32_t seen = writer.view ? writer.view->max_ops[0] : op.id.counter - 1;
        const auto before = std::count_if(registers.begin(), target,
                                          [&](const Register& other) { return !visible_values(other, seen).empty(); });
        EXPECT_EQ(static_cast<size_t>(before), op.index);
    }
}

std::vector<HeldValue> RandomHistory::visible_values(const Register& target, uint32_t time) const {
    std::vector<HeldValue> values;
    for (const size_t position : target.ops) {
        const TxOp& op = writer.log[position];
        if (op.id.counter > time)
            break;
        // An increment keeps a counter and its id but removes other predecessors: on a counter 10
        // and a conflicting "x", +5 leaves only the counter, at 15. A predecessor already gone was
        // overwritten by a concurrent operation.
        for (const OpId pred : op.pred()) {
            const auto held = std::ranges::find(values, pred, &HeldValue::second);
            if (held == values.end())
                continue;
            if (op.action == Action::Increment && holds_counter(*held))
                std::get<Counter>(std::get<ScalarValue>(held->first)).current += std::get<int64_t>(op.value);
            else
                values.erase(held);
        }
        if (const auto type = made_type(op.action))
            values.emplace_back(*type, op.id);
        else if (op.action == Action::Set)
            values.emplace_back(op.value, op.id);
    }
    return values;
}

std::vector<Slot> RandomHistory::slots(ObjMeta obj, uint32_t time) const {
    const auto registers = registers_.find(obj.id);
    if (registers == registers_.end())
        return {};
    std::vector<Slot> slots;
    std::map<OpId, const TxOp*> open_marks;
    for (const Register& target : registers->second) {
        const TxOp& first = writer.log[target.ops.front()];
        // A mark's end carries no name. It closes the begin by the same actor with the counter one
        // lower, since the two are logged in succession: end 8 closes begin 7.
        if (first.action == Action::Mark && first.id.counter <= time) {
            if (first.mark_name)
                open_marks[first.id] = &first;
            else
                open_marks.erase({first.id.counter - 1, first.id.actor});
        }
        if (auto values = visible_values(target, time); !values.empty())
            slots.push_back({target.key, std::move(values), marks_of(open_marks)});
    }
    return slots;
}

std::vector<OpId> RandomHistory::row_order() const {
    std::vector<OpId> ids;
    for (const auto& [obj, registers] : registers_) {
        for (const Register& target : registers) {
            for (const size_t position : target.ops) {
                if (writer.log[position].action != Action::Delete)
                    ids.push_back(writer.log[position].id);
            }
        }
    }
    return ids;
}

} // namespace lattiq::test
