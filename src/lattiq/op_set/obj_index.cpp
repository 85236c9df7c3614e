/*
 * Records the type and parent of each map, list or text under the id of the operation that made
 * it, and answers for the root without an entry.
 */
#include "lattiq/op_set/obj_index.h"

namespace lattiq {

std::optional<ObjInfo> ObjIndex::info_of(const OpFields& op) {
    const auto type = made_type(op.action);
    if (!type || type == ObjType::Table)
        return std::nullopt;
    return ObjInfo{op.obj, *type};
}

void ObjIndex::enter(const OpFields& op) {
    if (const auto info = info_of(op))
        objects_[{op.id}] = *info;
}

std::optional<ObjType> ObjIndex::type_of(ObjId obj) const {
    if (obj.is_root())
        return ObjType::Map;
    const auto found = objects_.find(obj);
    return found != objects_.end() ? std::optional(found->second.obj_type) : std::nullopt;
}

void ObjIndex::remap_actors(std::span<const ActorIdx> new_index) {
    const auto remapped = [&](ObjId obj) {
        return obj.is_root() ? obj : ObjId{{obj.id.counter, new_index[obj.id.actor]}};
    };
    auto old = std::exchange(objects_, {});
    objects_.reserve(old.size());
    while (!old.empty()) {
        // Moving the nodes over changes their keys without copying entries, and filling an emptied
        // map keeps old and new ids from meeting.
        auto entry = old.extract(old.begin());
        entry.key() = remapped(entry.key());
        entry.mapped().parent = remapped(entry.mapped().parent);
        objects_.insert(std::move(entry));
    }
}

} // namespace lattiq
