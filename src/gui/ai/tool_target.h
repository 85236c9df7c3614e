#pragma once

#include "base/paths.h"
#include "core/compile/boundary.h"
#include "core/model/formats.h"

#include <string>
#include <variant>
#include <vector>

namespace tarvelin {

/// One project as the tools see it. Each tool loads what else it needs when it runs, so a configuration that one
/// call writes is what the next one reads.
struct ProjectHandle {
    Path root;
    Path config_path;
    SourceFormat source_format = SourceFormat::Mf2;
    /// The folders outside the project that its user allowed it to read or write, as the answers stood when the turn
    /// began: the tools run on the turn's own thread, and the answers change on the window's.
    std::vector<OutsideFolder> allowed_outside{};

    /// What the tools read sources from, as the compile does.
    ProjectBoundary boundary() const { return ProjectBoundary::of_project(root, allowed_outside); }
};

/// A workspace member, picked by the model through a call's `project` argument.
struct NamedProjectHandle {
    std::string name;
    ProjectHandle handle;
};

namespace tool_target {

struct NoProject {};
struct Project {
    ProjectHandle handle;
};
struct Workspace {
    std::vector<NamedProjectHandle> members;
};

} // namespace tool_target

/// What the tools of one turn act on.
using ToolTarget = std::variant<tool_target::NoProject, tool_target::Project, tool_target::Workspace>;

} // namespace tarvelin
