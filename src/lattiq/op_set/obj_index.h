#pragma once

#include "lattiq/op_set/op.h"

#include <optional>
#include <span>
#include <unordered_map>

namespace lattiq {

struct ObjInfo {
    ObjId parent;
    ObjType obj_type = ObjType::Map;

    bool operator==(const ObjInfo&) const = default;
};

/// The maps, lists and texts that operations have made. Tables are not entered, so they cannot be opened.
class ObjIndex {
public:
    /// The entry for the object that `op` makes, if it gets one.
    static std::optional<ObjInfo> info_of(const OpFields& op);

    /// Enters the object that `op` makes, if any.
    void enter(const OpFields& op);
    void remove(ObjId obj) { objects_.erase(obj); }

    /// Nothing for an id that names no object. The root is a map.
    std::optional<ObjType> type_of(ObjId obj) const;

    /// Replaces every actor index `i` by `new_index[i]`.
    void remap_actors(std::span<const ActorIdx> new_index);

    bool operator==(const ObjIndex&) const = default;

private:
    std::unordered_map<ObjId, ObjInfo> objects_;
};

} // namespace lattiq
