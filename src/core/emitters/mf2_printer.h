#pragma once

#include "core/emitters/entry.h"

#include <string>

namespace tarvelin {

/// The entry as a MessageFormat 2 message: a `.match` when it holds a choice, else a simple message, which is quoted
/// as `{{…}}` if it starts with a full stop. Choices nested in a variant are reduced to their default.
std::string format_mf2_pattern(const EntryContext& context);

} // namespace tarvelin
