#include "lattiq/diff/entry_diff.h"

#include "colbin/wrapping.h"
#include "lattiq/diff/diff_tag.h"

namespace lattiq {
namespace {

/// The values of one key or element in both states, gathered in row order.
class Entry {
public:
    bool accepts(const Op& op) const { return is_empty() || op.target() == diff_.op.target(); }

    void add(DiffTag tag, const Op& op, ClockRange clocks) {
        before_ += tag != DiffTag::After ? 1 : 0;
        after_ += tag != DiffTag::Before ? 1 : 0;
        kept_ += tag == DiffTag::Both ? 1 : 0;
        gained_ = gained_ || tag == DiffTag::After;
        winner_gone_ = tag == DiffTag::Before;
        if (tag == DiffTag::Before && after_ > 0)
            return;
        diff_.op = op;
        tag_ = tag;
        diff_.expose = tag == DiffTag::After && clocks.existed_before(op.id);
        const int64_t earlier = clocks.before != nullptr ? increments_at(op.succ, clocks.before) : 0;
        diff_.increment = colbin::wrapping_sub(increments_at(op.succ, clocks.after), earlier);
    }

    bool is_empty() const { return before_ == 0 && after_ == 0; }

    EntryDiff result(size_t index, ObjType type) const {
        // The winner afterwards was there before, but as a loser or with losers that are now gone.
        const bool uncovered = tag_ == DiffTag::Both && (winner_gone_ || (before_ > 1 && after_ == 1));
        EntryDiff diff = diff_;
        diff.index = index;
        diff.replaces = before_ > 0;
        diff.expose = diff.expose || uncovered;
        if (after_ == 0)
            diff.kind = EntryChange::Delete;
        else if (tag_ == DiffTag::After || uncovered)
            diff.kind = EntryChange::Put;
        if (diff.kind == EntryChange::Put) {
            diff.conflict = after_ > 1;
        } else if (diff.kind == EntryChange::Unchanged) {
            // A value joined below the winner. A list tells of it even when the winner had losers already.
            diff.conflict = gained_ && (type == ObjType::List || kept_ < 2);
        }
        return diff;
    }

private:
    /// The last value afterwards or, while there is none, the last one before.
    EntryDiff diff_;
    DiffTag tag_ = DiffTag::Both;
    /// The last row so far was visible only before.
    bool winner_gone_ = false;
    /// A value is there only afterwards.
    bool gained_ = false;
    size_t before_ = 0;
    size_t after_ = 0;
    /// Values there in both states.
    size_t kept_ = 0;
};

} // namespace

std::vector<EntryDiff> diff_entries(const OpSet& ops, ObjMeta obj, ClockRange clocks) {
    std::vector<EntryDiff> diffs;
    Entry entry;
    size_t index = 0;
    const auto finish_entry = [&] {
        diffs.push_back(std::exchange(entry, {}).result(index, obj.type));
        if (diffs.back().kind != EntryChange::Delete)
            index += obj.type == ObjType::Text ? diffs.back().op.width(obj.type, ops.text_encoding()) : 1;
    };
    for_each_tagged<VisibleOps>(ops, obj.id, clocks, [&](DiffTag tag, const Op& op) {
        if (!entry.accepts(op))
            finish_entry();
        entry.add(tag, op, clocks);
    });
    if (!entry.is_empty())
        finish_entry();
    return diffs;
}

} // namespace lattiq
