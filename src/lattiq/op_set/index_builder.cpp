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

    for (const Successor& next : op.succ) {
        if (op.value.is_counter())
            counter_succ_.emplace(next.id, CounterSuccessor{rows_.size(), increments_.size()});
        increments_.emplace_back();
    }
    // An increment never holds a value, as if it had overwritten itself.
    const size_t overwrites = op.succ.size() + (op.action == Action::Increment ? 1 : 0);
    rows_.push_back({overwrites, static_cast<uint32_t>(op.width(ObjType::Text, encoding_))});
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

void IndexBuilder::resolve_increment(OpId id, int64_t amount) {
    const auto [first, last] = counter_succ_.equal_range(id);
    for (auto waiting = first; waiting != last; ++waiting) {
        increments_[waiting->second.entry] = amount;
        --rows_[waiting->second.row].overwrites;
    }
    counter_succ_.erase(first, last);
}

void IndexBuilder::close_key_group() {
    const Row* winner = nullptr;
    for (const Row& row : rows_) {
        if (row.overwrites == 0)
            winner = &row;
    }
    for (const Row& row : rows_) {
        visible_.append(row.overwrites == 0);
        top_.append(&row == winner);
        text_.append(&row == winner ? std::optional(row.width) : std::nullopt);
    }
    for (const auto& increment : increments_)
        inc_.append(increment);

    rows_.clear();
    increments_.clear();
    if (!counter_succ_.empty())
        counter_succ_ = {};
}

} // namespace lattiq
