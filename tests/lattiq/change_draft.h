#pragma once

#include "lattiq/change.h"
#include "lattiq/history/change_writer.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lattiq::test {

/// One operation of a change as fields to edit. Actor indexes are positions in the table of the draft's history.
struct OpDraft {
    OpFields op;
    std::vector<OpId> pred;
};

/// A change taken apart, so that a test can edit what it holds and have the engine's own writer put it together
/// again, with the checksum and hash right. Text and values borrow from the change it was taken from.
struct ChangeDraft {
    size_t actor = 0;
    uint64_t seq = 1;
    uint64_t start_op = 1;
    int64_t timestamp = 0;
    std::optional<std::string> message;
    std::vector<ChangeHash> deps;
    std::vector<OpDraft> ops;
};

/// `table` is sorted and holds every actor of `change`, which must outlive the draft.
inline ChangeDraft draft_of(const Change& change, std::span<const ActorId> table) {
    std::vector<ActorIdx> to_table{
        static_cast<ActorIdx>(std::ranges::lower_bound(table, change.actor()) - table.begin())};
    for (const ActorId& other : change.other_actors())
        to_table.push_back(static_cast<ActorIdx>(std::ranges::lower_bound(table, other) - table.begin()));
    ChangeDraft draft{to_table[0], change.seq(), change.start_op(), change.timestamp(), change.message(), change.deps(),
                      {}};
    ChangeOpsIter ops = change.iter_ops();
    while (const OpBuilder* stored = ops.next()) {
        OpDraft op{*stored, stored->pred};
        op.op.id.actor = to_table[0];
        if (!op.op.obj.is_root())
            op.op.obj.id.actor = to_table[op.op.obj.id.actor];
        if (!op.op.key.is_map() && !op.op.key.elem.is_head())
            op.op.key.elem.id.actor = to_table[op.op.key.elem.id.actor];
        for (OpId& pred : op.pred)
            pred.actor = to_table[pred.actor];
        draft.ops.push_back(std::move(op));
    }
    return draft;
}

/// The chunk of the change the draft describes. Its operations take the counters from `start_op` on.
inline WrittenChange write_draft(const ChangeDraft& draft, std::span<const ActorId> table) {
    BuildChangeMetadata meta;
    meta.message = draft.message;
    meta.actor = static_cast<ActorIdx>(draft.actor);
    meta.seq = draft.seq;
    meta.start_op = draft.start_op;
    meta.max_op = draft.start_op + draft.ops.size() - 1;
    meta.timestamp = draft.timestamp;
    std::vector<ChangeOpView> views;
    for (size_t i = 0; i < draft.ops.size(); ++i) {
        views.push_back({draft.ops[i].op, draft.ops[i].pred});
        views.back().op.id = OpId{static_cast<uint32_t>(draft.start_op + i), meta.actor};
    }
    return write_change(meta, draft.deps, views, table);
}

} // namespace lattiq::test
