/*
 * Looks up rows, objects and actors in the operation columns and keeps the actor numbering
 * consistent. Columns and object index refer to actors by their place in the sorted `actors_`, so
 * an edit that shifts those places renumbers both through `remap_actors`. Row lookups narrow a
 * range step by step, which relies on the order of the rows.
 */
#include "lattiq/op_set/op_set.h"

#include "lattiq/op_set/index_builder.h"
#include "lattiq/op_set/stored_ids.h"

#include <algorithm>
#include <numeric>

namespace lattiq {

Parsed<OpSet> OpSet::load(std::vector<ActorId> actors, const RawColumns& meta, ByteView data, TextEncoding encoding) {
    OpSet ops(encoding);
    TRY_ASSIGN(ops.cols_, Columns::load(meta, data, actors.size()));
    ops.actors_ = std::move(actors);
    return ops;
}

void OpSet::set_indexes(BuiltIndexes indexes) {
    // `visible` has an entry for each row, `inc` one for each successor.
    colbin::require(indexes.columns.visible.len() == len() && indexes.columns.inc.len() == cols_.succ_actor.len(),
                    "the indexes were built from other rows");
    cols_.index = std::move(indexes.columns);
    obj_info_ = std::move(indexes.objects);
}

ActorLookup OpSet::lookup_actor(const ActorId& actor) const {
    const auto place = std::lower_bound(actors_.begin(), actors_.end(), actor);
    return {place != actors_.end() && *place == actor, static_cast<ActorIdx>(place - actors_.begin())};
}

void OpSet::insert_actors(std::span<const ActorId> added) {
    std::vector<ActorId> merged;
    std::vector<ActorIdx> new_index;
    auto next = added.begin();
    for (ActorId& actor : actors_) {
        while (next != added.end() && *next < actor)
            merged.push_back(*next++);
        // The actor's new index is the number of actors merged before it: adding c to b, d gives 0
        // and 2.
        new_index.push_back(static_cast<ActorIdx>(merged.size()));
        merged.push_back(std::move(actor));
    }
    // If all added actors sort after the present ones, no index changes and the columns stay
    // untouched.
    if (next != added.begin())
        remap_actors(new_index);
    merged.insert(merged.end(), next, added.end());
    actors_ = std::move(merged);
}

void OpSet::remove_actor(ActorIdx index) {
    colbin::require(index < actors_.size(), "removal index should be < len");
    // Removing index 1 of 4 gives 0, `kRemovedActor`, 1, 2.
    std::vector<ActorIdx> new_index(actors_.size(), Columns::kRemovedActor);
    std::iota(new_index.begin(), new_index.begin() + index, 0);
    std::iota(new_index.begin() + index + 1, new_index.end(), index);
    remap_actors(new_index);
    actors_.erase(actors_.begin() + index);
}

void OpSet::remap_actors(std::span<const ActorIdx> new_index) {
    cols_.remap_actors(new_index);
    obj_info_.remap_actors(new_index);
}

ExId OpSet::id_to_exid(OpId id) const {
    return id == OpId{} ? ExId{} : ExId{id.counter, actors_.at(id.actor), id.actor};
}

SelectedOps OpSet::iter_ctr_range(Range counters) const {
    // Clamped, as a larger counter would turn negative in the signed search bounds.
    const auto bound = [](uint64_t counter) { return static_cast<int64_t>(std::min<uint64_t>(counter, INT64_MAX)); };
    const int64_t low = bound(counters.start);
    const int64_t high = bound(counters.end);

    std::vector<size_t> rows;
    for (auto made = cols_.id_ctr.find_by_range(low, high); const auto row = made.next();)
        rows.push_back(*row);
    const auto made_count = std::ssize(rows);
    for (auto followed = cols_.succ_ctr.find_by_range(low, high); const auto entry = followed.next();)
        rows.push_back(cols_.succ_count.get_index_for_prefix(*entry + 1) - 1);

    std::inplace_merge(rows.begin(), rows.begin() + made_count, rows.end());
    // A row comes up twice if both its own counter and a successor's match, and `SelectedOps`
    // can't step back to repeat it.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return {cols_, std::move(rows)};
}

std::vector<ObjectRows> OpSet::iter_objs() const {
    std::vector<ObjectRows> objects;
    auto actors = cols_.obj_actor.iter();
    for (auto counters = cols_.obj_ctr.iter(); const auto counter = counters.next_run();) {
        // Objects of different actors may share a counter.
        while (const auto actor = actors.next_run_max(counters.pos() - actors.pos())) {
            const Parsed<ObjId> obj = load_obj_id(index_of(actor->value), counter->value);
            // Rows whose object id doesn't load or has no known type are passed over.
            if (const auto type = obj ? obj_info_.type_of(*obj) : std::nullopt)
                objects.push_back({{*obj, *type}, {actors.pos() - actor->count, actors.pos()}});
        }
    }
    return objects;
}

Range OpSet::object_range(ObjId obj) const {
    if (obj.is_root())
        return cols_.obj_ctr.scope_to_value(std::nullopt);
    // The counter comes first: actors are in order only among rows that share one.
    return cols_.obj_actor.scope_to_value(StoredActor{obj.id.actor}, cols_.obj_ctr.scope_to_value(obj.id.counter));
}

Range OpSet::key_range(Range object, std::string_view key) const {
    return cols_.key_str.scope_to_value(key, object);
}

std::optional<size_t> OpSet::get_op_id_pos(OpId id) const {
    // Widened before adding 1, so that the largest counter doesn't wrap. Several actors may have
    // used the counter, so each candidate's actor is compared.
    auto candidates = cols_.id_ctr.find_by_range(id.counter, int64_t{id.counter} + 1);
    auto row = candidates.next();
    while (row && index_of(*cols_.id_actor.get(*row)) != id.actor)
        row = candidates.next();
    return row;
}

} // namespace lattiq
