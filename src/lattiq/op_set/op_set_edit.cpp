#include "lattiq/op_set/op_set.h"

#include <algorithm>

namespace lattiq {

size_t OpSet::splice(size_t pos, std::span<const TxOp> ops) {
    std::vector<NewRow> rows;
    rows.reserve(ops.size());
    for (const TxOp& op : ops) {
        const OpFields fields = op.fields();
        const bool visible = is_visible(fields, {}, nullptr);
        if (!fields.is_delete())
            rows.push_back({fields, {}, row_state(fields, visible, visible)});
    }
    return insert_rows(pos, rows);
}

size_t OpSet::splice(size_t pos, std::span<const ChangeOp* const> ops) {
    // A few thousand rows at a time: the rows of a large batch would take more memory than their columns.
    constexpr size_t kRowsAtOnce = 4096;
    std::vector<NewRow> rows;
    rows.reserve(std::min(ops.size(), kRowsAtOnce));
    size_t added = 0;
    for (size_t index = 0; index < ops.size(); ++index) {
        const ChangeOp& op = *ops[index];
        const bool visible = op.visible();
        if (!op.is_delete())
            rows.push_back({op, op.succ, row_state(op, visible, visible && !op.conflict)});
        if (rows.size() == kRowsAtOnce || index + 1 == ops.size()) {
            added += insert_rows(pos + added, rows);
            rows.clear();
        }
    }
    return added;
}

void OpSet::overwrite(TxOp& op, const OpsFound& found, const Clock* scope) {
    const std::optional<int64_t> increment = op.fields().increment();
    std::vector<SuccInsert> entries;
    Overwritten recorded;
    for (const Op& overwritten : found.ops) {
        recorded.pred.push_back(overwritten.id);
        entries.push_back(overwritten.add_succ(op.id, increment));
    }
    op.pos = found.range.end;
    const size_t added = splice(op.pos, {&op, 1});
    recorded.undo = add_succ_with_undo(entries);

    // Outside the scope the key may have further values, which compete with what is left.
    if (scope != nullptr) {
        reset_top({found.range.start, found.range.end + added});
        recorded.reset_range = found.range;
    }
    if (!recorded.pred.empty() || !recorded.undo.empty() || recorded.reset_range)
        op.overwritten = std::make_unique<Overwritten>(std::move(recorded));
}

void OpSet::undo_op(const TxOp& op) {
    const Overwritten* overwritten = op.overwritten.get();
    if (overwritten) {
        for (auto undo = overwritten->undo.rbegin(); undo != overwritten->undo.rend(); ++undo) {
            cols_.remove_successor(undo->insert);
            cols_.index.set_state(undo->insert.pos, undo->previous);
        }
    }
    if (op.action != Action::Delete)
        cols_.remove_row(op.pos, op.id);
    obj_info_.remove({op.id});
    if (overwritten && overwritten->reset_range)
        reset_top(*overwritten->reset_range);
}

void OpSet::add_succ(std::span<const SuccInsert> entries) {
    // From the last to the first, so that the positions of those still to come stay valid.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        cols_.insert_successor(*entry);
        if (!entry->successor.increment)
            cols_.index.set_state(entry->pos, {});
    }
}

void OpSet::expose(size_t pos) {
    const bool visible = *cols_.index.visible.get(pos);
    cols_.index.set_state(pos, row_state(*iter_range({pos, pos + 1}).next(), visible, true));
}

void OpSet::clear_top(size_t pos) {
    cols_.index.set_state(pos, {*cols_.index.visible.get(pos)});
}

RowState OpSet::row_state(const OpFields& op, bool visible, bool top) const {
    if (!top)
        return {visible};
    return {visible, true, static_cast<uint32_t>(op.width(ObjType::Text, text_encoding_))};
}

size_t OpSet::insert_rows(size_t pos, std::span<const NewRow> rows) {
    if (rows.empty())
        return 0;
    cols_.insert_rows(pos, rows);
    for (const NewRow& row : rows)
        obj_info_.enter(row);
    return rows.size();
}

/// `entries` are the values of one key. The undo records come in the order applied, the last entry first.
std::vector<SuccUndo> OpSet::add_succ_with_undo(std::span<const SuccInsert> entries) {
    std::vector<SuccUndo> undo;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        undo.push_back({*entry, cols_.index.state_at(entry->pos)});
    add_succ(entries);

    // An increment overwrites every value but the counters, so the last counter is now the winner.
    const auto survives = [](const SuccUndo& row) { return row.insert.successor.increment && row.previous.visible; };
    if (const auto winner = std::ranges::find_if(undo, survives); winner != undo.end() && !winner->previous.top)
        expose(winner->insert.pos);
    return undo;
}

/// Makes the last visible row of one key its only winner.
void OpSet::reset_top(Range rows) {
    bool has_winner = false;
    const uint64_t tops_before = cols_.index.top.get_prefix(rows.start);
    for (size_t pos = rows.end; pos-- > rows.start;) {
        // Below the winner only rows still marked top change; the top index leads to them past the others, so that a
        // key of many overwritten values costs no walk over them.
        if (has_winner) {
            const uint64_t tops = cols_.index.top.get_prefix(pos + 1);
            if (tops == tops_before)
                return;
            pos = cols_.index.top.get_index_for_prefix(tops) - 1;
        }
        const RowState state = cols_.index.state_at(pos);
        const bool wins = state.visible && !has_winner;
        if (wins && !state.top)
            expose(pos);
        else if (!wins && state.top)
            clear_top(pos);
        has_winner = has_winner || wins;
    }
}

} // namespace lattiq
