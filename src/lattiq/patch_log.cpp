/*
 * Collects events that tell what changed in which object, and keeps their ids valid while the set
 * of actors changes. The logging calls build an event and pass it to `record`, which drops it when
 * the log is inactive. Ids name actors by index into `actors_`, so an actor that is added or
 * removed means renumbering the events, the exposed ids and the path map together.
 * `begin_transaction` brings the table in line with the caller's actors, and `finish_transaction`
 * may take the new actor out again.
 */
#include "lattiq/patch_log.h"

#include "colbin/error.h"

#include <algorithm>
#include <utility>

namespace lattiq {
namespace {

/// The operation an event names, or null.
OpId* id_of(Event& event) {
    const auto id_field = [](auto& kind) -> OpId* {
        // Found by the member name `id`: an event kind that kept its operation under another name
        // would be missed by `renumber` and `remove_actor`.
        if constexpr (requires { kind.id; })
            return &kind.id;
        else
            return nullptr;
    };
    return std::visit(id_field, event);
}

} // namespace

void PatchLog::put_map(ObjId obj, std::string_view key, LoggedValue value, bool expose) {
    // Has to come first, as the next line moves `value` away.
    note_exposed(value, expose);
    record(obj, event::PutMap{std::move(value), std::string(key)});
}

void PatchLog::put_seq(ObjId obj, size_t index, LoggedValue value, bool expose) {
    note_exposed(value, expose);
    record(obj, event::PutSeq{std::move(value), index});
}

void PatchLog::insert(ObjId obj, size_t index, LoggedValue value, bool expose) {
    note_exposed(value, expose);
    record(obj, event::Insert{std::move(value), index});
}

void PatchLog::delete_map(ObjId obj, std::string_view key) {
    record(obj, event::DeleteMap{std::string(key)});
}

void PatchLog::delete_seq(ObjId obj, size_t index, size_t num) {
    record(obj, event::DeleteSeq{index, num});
}

void PatchLog::splice(ObjId obj, size_t index, std::string_view text, SharedMarks marks) {
    record(obj, event::Splice{index, std::string(text), std::move(marks)});
}

void PatchLog::increment(ObjId obj, Prop prop, int64_t amount, OpId id) {
    if (auto* key = std::get_if<std::string>(&prop))
        record(obj, event::IncrementMap{std::move(*key), amount, id});
    else
        record(obj, event::IncrementSeq{std::get<size_t>(prop), amount, id});
}

void PatchLog::flag_conflict(ObjId obj, Prop prop) {
    if (auto* key = std::get_if<std::string>(&prop))
        record(obj, event::FlagConflictMap{std::move(*key)});
    else
        record(obj, event::FlagConflictSeq{std::get<size_t>(prop)});
}

void PatchLog::mark(ObjId obj, size_t index, size_t len, const MarkSet& marks) {
    // Not just a shortcut: an inactive log would drop the event recorded below, and
    // `events_.back()` would then have no new mark to return.
    if (!active_)
        return;
    // Marks that follow one another on the same object share one event; any other event in between
    // starts a new one.
    if (events_.empty() || events_.back().obj != obj || !std::holds_alternative<event::Mark>(events_.back().event))
        record(obj, event::Mark{});
    std::get<event::Mark>(events_.back().event).marks.add(index, len, marks);
}

void PatchLog::replace_seq(ObjMeta obj, size_t index, const hydrate::Value& old_value, LoggedValue value, bool expose,
                           TextEncoding encoding, SharedMarks marks) {
    if (obj.type != ObjType::Text) {
        put_seq(obj.id, index, std::move(value), expose);
        return;
    }
    // A text has no replacing event, so the old value's full width goes first: one two units wide
    // at 4 becomes a deletion of 2 at 4, then new content at 4. A scalar is spliced in as text,
    // and an object is inserted as a single value.
    delete_seq(obj.id, index, old_value.width(ObjType::Text, encoding));
    if (value.value.scalar() != nullptr)
        splice(obj.id, index, value.value.as_text(), std::move(marks));
    else
        insert(obj.id, index, std::move(value), expose);
}

void PatchLog::set_path_hint(PathMap paths) {
    path_map_ = std::move(paths);
}

Result<> PatchLog::begin_transaction(std::span<const ActorId> actors, ActorIdx actor, uint64_t seq) {
    TRY(migrate_actors(actors));
    // With sequence number 1 the actor may be new and might not stay, so it is remembered until
    // the transaction finishes. It is kept as an id, not an index, because indexes shift as actors
    // are added.
    if (seq == 1) {
        if (speculative_actor_)
            colbin::fatal("beginning a transaction when a speculative actor is already present");
        speculative_actor_ = actors[actor];
    }
    return {};
}

PatchLog PatchLog::branch() const {
    PatchLog branch(active_);
    // The same table gives both logs the same numbering, so `merge` can append events without
    // renumbering them. It therefore needs the two tables to be still equal.
    branch.actors_ = actors_;
    return branch;
}

void PatchLog::merge(PatchLog branch) {
    std::ranges::move(branch.events_, std::back_inserter(events_));
    expose_.merge(branch.expose_);
}

void PatchLog::finish_transaction(std::span<const ActorId> actors) {
    const auto actor = std::exchange(speculative_actor_, std::nullopt);
    // The search needs `actors` in ascending order. If the actor is still listed it stays;
    // otherwise it leaves the table along with its events.
    if (!actor || std::ranges::binary_search(actors, *actor))
        return;
    if (const auto own = std::ranges::find(actors_, *actor); own != actors_.end())
        remove_actor(static_cast<ActorIdx>(own - actors_.begin()));
}

Result<> PatchLog::migrate_actors(std::span<const ActorId> actors) {
    for (ActorIdx index = 0; index < actors.size(); ++index) {
        if (index == actors_.size()) {
            // Both lists ascend, so one walk merges them. With A, C here and A, B, C given, B goes
            // in at index 1 and ids are renumbered to make room for it. With B here and A, C
            // given, A goes in at 0, then C meets B, which the given list lacks, and the call
            // fails.
            actors_.push_back(actors[index]);
        } else if (actors[index] < actors_[index]) {
            actors_.insert(actors_.begin() + index, actors[index]);
            renumber(&OpId::with_new_actor, index);
        } else if (actors[index] != actors_[index]) {
            return fail(ErrorKind::PatchLogMismatch);
        }
    }
    return {};
}

void PatchLog::record(ObjId obj, Event event) {
    if (active_)
        events_.push_back({obj, std::move(event)});
}

void PatchLog::note_exposed(const LoggedValue& value, bool expose) {
    // Scalars have nothing inside to expose, so just the ids of objects are noted.
    if (active_ && expose && value.value.scalar() == nullptr)
        expose_.insert(value.id);
}

void PatchLog::remove_actor(ActorIdx index) {
    actors_.erase(actors_.begin() + index);
    // Entries of the removed actor must go before the renumbering: when index 1 is removed, the
    // actor at 2 moves to 1, and leftovers would pass for its work.
    std::erase_if(events_, [&](Entry& entry) {
        const OpId* id = id_of(entry.event);
        return entry.obj.made_by(index) || (id != nullptr && id->actor == index);
    });
    std::erase_if(expose_, [&](OpId id) { return id.actor == index; });
    renumber(&OpId::without_actor, index);
}

void PatchLog::renumber(OpId (OpId::*shift)(ActorIdx) const, ActorIdx index) {
    const auto shifted = [&](OpId id) { return (id.*shift)(index); };
    for (Entry& entry : events_) {
        entry.obj.id = shifted(entry.obj.id);
        if (OpId* id = id_of(entry.event))
            *id = shifted(*id);
    }
    // The ids are the keys of these containers and cannot be changed in place, so the old contents
    // are taken out and entered anew.
    for (const OpId id : std::exchange(expose_, {}))
        expose_.insert(shifted(id));
    for (auto& [child, link] : std::exchange(path_map_, {}))
        path_map_[ObjId{shifted(child.id)}] = {std::move(link.prop), ObjId{shifted(link.parent.id)}};
}

} // namespace lattiq
