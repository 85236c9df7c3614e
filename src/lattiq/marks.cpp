/*
 * Tracks which marks apply while a text is walked, and compares and accumulates the results. The
 * state machine keeps open begins in id order and replaces its shared set, instead of editing it,
 * when a begin or end alters a deciding value, so sets handed out earlier keep their contents.
 */
#include "lattiq/marks.h"

#include "lattiq/op_set/op.h"

#include <algorithm>

namespace lattiq {
namespace {

SharedMarks share(MarkSet set) {
    return set.empty() ? nullptr : std::make_shared<const MarkSet>(std::move(set));
}

const ScalarValue& value_in(const SharedMarks& set, const std::string& name) {
    // An absent name reads as null, so a mark set to null and no mark at all compare equal.
    static const ScalarValue kAbsent;
    if (!set)
        return kAbsent;
    const auto found = set->find(name);
    return found != set->end() ? found->second : kAbsent;
}

} // namespace

bool MarkStateMachine::mark_begin(OpId id, MarkData data) {
    const auto [begin, is_new] = open_.emplace(id, std::move(data));
    if (!is_new || !decides_value(begin))
        return false;
    rebuild_current();
    return true;
}

bool MarkStateMachine::mark_end(OpId end_id) {
    const auto begin = open_.find(end_id.previous());
    if (begin == open_.end())
        return false;
    // Must be asked while the begin is still in the map; the rebuild must follow the erase, or the
    // closed mark would stay in the set.
    const bool changed = decides_value(begin);
    open_.erase(begin);
    if (changed)
        rebuild_current();
    return changed;
}

bool MarkStateMachine::process(const OpFields& op) {
    if (!op.is_mark())
        return false;
    return op.mark_name ? mark_begin(op.id, op.mark_data()) : mark_end(op.id);
}

SharedMarks MarkStateMachine::in_force() const {
    // Compared with nothing, a null value is no change, which is what drops the nulls.
    return MarkDiff{nullptr, current_}.exported();
}

/// Whether the name of `begin` would have another value, or none, without it.
bool MarkStateMachine::decides_value(Begins::const_iterator begin) const {
    // A begin matters only if no greater id has its name and the next lower one differs in value.
    // With `bold` true open at 3 and again at 5, neither opening nor closing 5 changes anything.
    const auto same_name = [&](const auto& other) { return other.second.name == begin->second.name; };
    if (std::any_of(std::next(begin), open_.end(), same_name))
        return false;
    const auto below = std::find_if(std::make_reverse_iterator(begin), open_.rend(), same_name);
    return below == open_.rend() || below->second.value != begin->second.value;
}

void MarkStateMachine::rebuild_current() {
    // The map runs in ascending id order, so the greatest id writes a name last and wins.
    MarkSet set;
    for (const auto& [id, data] : open_)
        set[data.name] = data.value;
    current_ = share(std::move(set));
}

MarkSet MarkDiff::changes() const {
    MarkSet changes;
    // Both sets are walked to catch names found on one side only; a name in both just gets the
    // same result twice.
    for (const MarkSet* set : {before.get(), after.get()}) {
        if (set == nullptr)
            continue;
        for (const auto& [name, value] : *set) {
            if (value_in(before, name) != value_in(after, name))
                changes[name] = value_in(after, name);
        }
    }
    return changes;
}

SharedMarks MarkDiff::exported() const {
    return share(changes());
}

bool MarkDiff::operator==(const MarkDiff& other) const {
    return (before == other.before && after == other.after) || changes() == other.changes();
}

void MarkAccumulator::add(size_t index, size_t len, const MarkSet& set) {
    for (const auto& [name, value] : set) {
        auto& items = marks[name];
        // Only the last stretch is looked at, so calls have to come in text order to join: 0 to 3
        // and then 3 to 5 of one value become a single item of length 5.
        if (!items.empty() && items.back().value == value && items.back().index + items.back().len == index)
            items.back().len += len;
        else
            items.push_back({index, len, value});
    }
}

} // namespace lattiq
