#pragma once

#include "core/config/draft.h"
#include "core/config/workspace.h"

#include <string>
#include <string_view>

// The keys of `tarvelin.toml`, read and written. Nothing here validates values.

namespace tarvelin {

/// A complete project file must name the project and its source locale, and is written with every key.
enum class ProjectForm { Complete, Draft };

Result<TarvelinConfigDraft> read_project_toml(std::string_view text, const Path& path, ProjectForm form);
Result<std::string> write_project_toml(const TarvelinConfigDraft& draft, ProjectForm form);

/// Refuses a file that also defines `project`.
Result<WorkspaceConfig> read_workspace_toml(std::string_view text, const Path& path);
Result<std::string> write_workspace_toml(const WorkspaceConfig& config);

/// Whether the text has a top-level `workspace` key. Fails when it is not TOML.
Result<bool> defines_workspace(std::string_view text, const Path& path);

} // namespace tarvelin
