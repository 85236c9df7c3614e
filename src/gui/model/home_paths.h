#pragma once

#include "base/paths.h"

#include <optional>
#include <string>

namespace tarvelin {

/// The folder named by HOME, else by USERPROFILE.
std::optional<Path> home_folder();

/// A path as shown to the user, with the home folder written "~".
std::string abbreviate_home(const Path& path);

/// A recent project as the menu and the start screen list it: "app — ~/code/app".
std::string format_recent_project_label(const Path& path);

} // namespace tarvelin
