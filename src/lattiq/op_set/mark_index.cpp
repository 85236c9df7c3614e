/*
 * Finds the marks open at a row from a running summary of begins and ends, where an end cancels
 * its begin. The ids left over are looked up in `cache` for name and value. Edits must therefore
 * keep `data` and `cache` in step.
 */
#include "lattiq/op_set/mark_index.h"

#include <algorithm>

namespace lattiq {
namespace {

// Both lists stay sorted, which the binary searches need, and an id already in `own` is not added
// twice. With 7 in `ends`, a begin 7 removes it instead of entering `begins`.
void cancel_or_add(OpId id, std::vector<OpId>& opposite, std::vector<OpId>& own) {
    if (const auto match = std::ranges::lower_bound(opposite, id); match != opposite.end() && *match == id)
        opposite.erase(match);
    else if (const auto place = std::ranges::lower_bound(own, id); place == own.end() || *place != id)
        own.insert(place, id);
}

} // namespace

std::optional<MarkIdx> MarkIdx::of(const OpFields& op) {
    if (!op.is_mark())
        return std::nullopt;
    // An end stores no reference to its begin, so its own id must directly follow the begin's.
    return op.mark_name ? MarkIdx{op.id, false} : MarkIdx{op.id.previous(), true};
}

void MarkAcc::add(MarkIdx mark) {
    if (mark.is_end)
        cancel_or_add(mark.begin, begins, ends);
    else
        cancel_or_add(mark.begin, ends, begins);
}

MarkAcc& MarkAcc::operator+=(const MarkAcc& other) {
    for (const OpId id : other.begins)
        add({id, false});
    for (const OpId id : other.ends)
        add({id, true});
    return *this;
}

std::optional<MarkIdx> MarkIndexColumn::enter(const OpFields& op) {
    const auto mark = MarkIdx::of(op);
    if (mark && !mark->is_end)
        cache[op.id] = op.mark_data();
    return mark;
}

void MarkIndexColumn::remove(size_t pos, OpId id) {
    cache.erase(id);
    data.splice(pos, 1, {});
}

void MarkIndexColumn::remap_actors(std::span<const ActorIdx> new_index) {
    const auto remapped = [&](OpId id) { return OpId{id.counter, new_index[id.actor]}; };
    data.remap([&](MarkIdx mark) { return MarkIdx{remapped(mark.begin), mark.is_end}; });
    for (auto& [id, mark] : std::exchange(cache, {}))
        cache.emplace(remapped(id), std::move(mark));
}

MarkStateMachine MarkIndexColumn::rich_text_at(size_t pos) const {
    MarkStateMachine marks;
    // The `+ 1` takes in the row itself: a begin there counts as open, an end there as closed.
    for (const OpId id : data.get_prefix(pos + 1).begins) {
        if (const auto mark = cache.find(id); mark != cache.end())
            marks.mark_begin(id, mark->second);
    }
    return marks;
}

} // namespace lattiq
