/*
 * Reads the home folder from the environment and writes paths for display with "~" in its place,
 * alone or behind the name of a project.
 */
#include "gui/model/home_paths.h"

#include "base/utf8.h"

#include <cstdlib>

namespace tarvelin {

std::optional<Path> home_folder() {
    for (const char* variable : {"HOME", "USERPROFILE"}) {
        if (const char* value = std::getenv(variable))
            return value;
    }
    return std::nullopt;
}

std::string abbreviate_home(const Path& path) {
    const Path home = home_folder().value_or(Path());
    const std::optional<Path> below = home.empty() ? std::nullopt : path_below(path, home);
    if (!below)
        return display_path(path);
    return below->empty() ? "~" : "~/" + display_path(*below);
}

std::string format_recent_project_label(const Path& path) {
    const std::string short_form = abbreviate_home(path);
    const std::string name = tidy_path(path).filename();
    // Where the name is already the whole short form, as for a relative path "app", this avoids
    // "app — app".
    if (name.empty() || name == short_form || !is_valid_utf8(name))
        return short_form;
    return name + " — " + short_form;
}

} // namespace tarvelin
