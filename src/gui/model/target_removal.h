#pragma once

#include "gui/model/loaded_project.h"

namespace tarvelin {

struct RemovedTargets {
    /// What `tarvelin.toml` now holds.
    std::string config_text;
    /// Whether the active document was a file of a removed target.
    bool active_output_removed = false;
};

/// Takes targets out of `tarvelin.toml` and deletes what they generated, with the folders this empties. Sources, the
/// configuration, the files of other targets and whatever lies outside the project's boundary are spared. The caller
/// reloads the project.
/// With `shown`, the outputs a confirmation named in the order of `target_output_paths_preview`, it refuses, removing
/// nothing, while the file on disk gives the targets others.
Result<RemovedTargets> remove_output_targets(const LoadedProject& project, const std::vector<std::string>& target_ids,
                                             const std::vector<std::string>* shown = nullptr);

/// The outputs of these targets as configured, for the user to confirm their removal.
std::vector<std::string> target_output_paths_preview(const LoadedProject& project,
                                                     const std::vector<std::string>& target_ids);

} // namespace tarvelin
