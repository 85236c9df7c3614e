/*
 * Turns nullable actor and counter cells into ids and rejects pairs that name nothing.
 */
#include "lattiq/op_set/stored_ids.h"

#include <utility>

namespace lattiq {

Parsed<OpId> load_op_id(std::optional<ActorIdx> actor, std::optional<int64_t> counter) {
    if (!actor || !counter)
        return malformed("missing actor or counter");
    if (!std::in_range<uint32_t>(*counter))
        return malformed(*counter < 0 ? "negative counter" : "counter too large");
    return OpId{static_cast<uint32_t>(*counter), *actor};
}

Parsed<ObjId> load_obj_id(std::optional<ActorIdx> actor, std::optional<int64_t> counter) {
    // Counter 0 means the root only beside an actor; alone it goes on to `load_op_id` and fails,
    // as does an actor with a null counter.
    if (actor ? counter == 0 : !counter)
        return ObjId{};
    TRY_ASSIGN(const OpId id, load_op_id(actor, counter));
    return ObjId{id};
}

Parsed<std::optional<ElemId>> load_elem_id(std::optional<ActorIdx> actor, std::optional<int64_t> counter) {
    if (!actor && !counter)
        return std::nullopt;
    if (!actor && counter == 0)
        return ElemId{};
    // An empty optional compares below any number, so `counter <= 0` also catches a null before it
    // is dereferenced.
    if (!actor || counter <= 0 || !std::in_range<uint32_t>(*counter))
        return malformed("invalid key");
    return ElemId{{static_cast<uint32_t>(*counter), *actor}};
}

} // namespace lattiq
