/*
 * Computes the visibility, winner, text width, increment and mark indexes, and the object table,
 * in one pass over the rows. Neighbouring rows with the same object and target key form a group,
 * in which rows and successor entries are numbered from 0. Mark and object entries are final at
 * once, but the others wait until the group closes, since a later increment can make an earlier
 * counter visible again. `finish` closes the last group and moves the result out, so it must be
 * called once, after the last row.
 */
#include "lattiq/op_set/index_builder.h"

#include <algorithm>

namespace lattiq {

void MarkOrderValidator::process_op(const OpFields& op) {
    const auto mark = MarkIdx::of(op);
    if (!mark || error_)
        return;
    if (!mark->is_end) {
        seen_begins_[op.id] = op.obj;
        return;
    }
    const auto begin = seen_begins_.find(mark->begin);
    if (begin == seen_begins_.end()) {
        error_ = fmt::format("mark end {} occurs before mark begin {}", debug_string(op.id), debug_string(mark->begin));
    } else if (begin->second != op.obj) {
        error_ = fmt::format("mark end {} references mark begin {} in a different object", debug_string(op.id),
                             debug_string(mark->begin));
    }
}

void IndexBuilder::process_op(const Op& op) {
    if (op.obj != group_obj_ || op.target() != group_key_) {
        close_key_group();
        group_obj_ = op.obj;
        group_key_ = op.target();
    }
    validator_.process_op(op);
    marks_.append(built_.columns.mark.enter(op));
    built_.objects.enter(op);
    if (const auto amount = op.increment())
        resolve_increment(op.id, *amount);

    const size_t row = visible_rows_.size();
    for (const Successor& next : op.succ) {
        if (op.value.is_counter())
            counter_succ_.emplace(next.id, CounterSuccessor{row, successors_});
        // Successors of rows that are no counter are numbered too, because `inc` has one entry per
        // successor.
        ++successors_;
    }
    // An increment never holds a value, as if it had overwritten itself.
    const size_t overwrites = op.succ.size() + (op.action == Action::Increment ? 1 : 0);
    const auto width = static_cast<uint32_t>(op.width(ObjType::Text, encoding_));
    visible_rows_.push_back(overwrites == 0);
    if (overwrites == 0)
        last_visible_ = {row, width};
    else if (op.value.is_counter())
        counters_.emplace(row, Row{static_cast<uint32_t>(overwrites), width});
}

BuiltIndexes IndexBuilder::finish() {
    close_key_group();
    Indexes& index = built_.columns;
    index.text = text_.into_column<decltype(index.text)>(kOpSlabSegments);
    index.top = top_.into_column<decltype(index.top)>(kOpSlabSegments);
    index.visible = visible_.into_column(kOpSlabSegments);
    index.inc = inc_.into_column(kOpSlabSegments);
    index.mark.data = marks_.into_column<decltype(index.mark.data)>(kOpSlabSegments);
    return std::move(built_);
}

// Settles the counter entries that wait for `id`. A counter with two successors starts at 2
// overwrites; one increment brings it to 1, and only a second brings it to 0 and makes it visible.
// If the other successor is a plain set, the counter stays at 1 and hidden.
void IndexBuilder::resolve_increment(OpId id, int64_t amount) {
    const auto [first, last] = counter_succ_.equal_range(id);
    for (auto waiting = first; waiting != last; ++waiting) {
        increments_[waiting->second.entry] = amount;
        Row& counter = counters_.at(waiting->second.row);
        if (--counter.overwrites == 0)
            visible_rows_[waiting->second.row] = true;
    }
    // Erasing the entries keeps a repeated id from lowering the count twice.
    counter_succ_.erase(first, last);
}

void IndexBuilder::close_key_group() {
    // The winner is the last visible row: the last one visible when it came, or a counter that turned visible.
    std::optional<std::pair<size_t, uint32_t>> winner = last_visible_;
    // `counters_` has no order, so row numbers decide: a counter that turned visible at row 0
    // loses to a set visible at row 2.
    for (const auto& [row, counter] : counters_) {
        if (counter.overwrites == 0 && (!winner || row > winner->first))
            winner = {row, counter.width};
    }
    for (size_t row = 0; row < visible_rows_.size(); ++row) {
        const bool wins = winner && winner->first == row;
        visible_.append(visible_rows_[row]);
        top_.append(wins);
        text_.append(wins ? std::optional(winner->second) : std::nullopt);
    }
    // An entry whose increment did not turn up within the group becomes null.
    for (size_t entry = 0; entry < successors_; ++entry) {
        const auto increment = increments_.find(entry);
        inc_.append(increment != increments_.end() ? std::optional(increment->second) : std::nullopt);
    }

    visible_rows_.clear();
    last_visible_.reset();
    successors_ = 0;
    if (!counters_.empty())
        counters_ = {};
    if (!increments_.empty())
        increments_ = {};
    if (!counter_succ_.empty())
        counter_succ_ = {};
}

} // namespace lattiq
