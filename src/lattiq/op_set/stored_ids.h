#pragma once

#include "lattiq/error.h"
#include "lattiq/ids.h"

#include <cstdint>
#include <optional>

namespace lattiq {

/// The operation named by a row of an actor column and a counter column.
Parsed<OpId> load_op_id(std::optional<ActorIdx> actor, std::optional<int64_t> counter);

/// The object named by such a row. Two nulls, or counter 0, name the root.
Parsed<ObjId> load_obj_id(std::optional<ActorIdx> actor, std::optional<int64_t> counter);

/// The element named by such a row. Two nulls name none; counter 0 without an actor names the head.
Parsed<std::optional<ElemId>> load_elem_id(std::optional<ActorIdx> actor, std::optional<int64_t> counter);

} // namespace lattiq
