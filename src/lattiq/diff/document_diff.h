#pragma once

#include "lattiq/clock.h"
#include "lattiq/op_set/op_set.h"
#include "lattiq/patch_log.h"

namespace lattiq {

/// Logs the events that take `obj`, and with `recurse` everything below it, from one state to the other.
/// Returns where each object it met sits afterwards.
PathMap log_diff(const OpSet& ops, ObjMeta obj, ClockRange clocks, PatchLog& log, bool recurse = true);

} // namespace lattiq
