#pragma once

#include "base/paths.h"
#include "base/result.h"

#include <string_view>

namespace tarvelin {

/// Creates the folder and a starter `tarvelin.toml` in the user's language, and returns that file's path.
/// A blank name gives way to the folder's. A configuration that is already there is never replaced.
Result<Path> scaffold_empty_project(const Path& folder, std::string_view name = {});

} // namespace tarvelin
