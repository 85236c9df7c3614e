#pragma once

#include "base/paths.h"

#include <compare>

namespace tarvelin {

/// Names an open project or workspace by the canonical path of its `tarvelin.toml`. A key is made once, when the
/// file is opened: after the file vanishes, a path that led through a link can no longer be resolved to it.
template <typename Kind>
class ManifestKey {
public:
    ManifestKey() = default;
    static ManifestKey of(const Path& manifest_path) {
        ManifestKey key;
        key.path_ = canonical_or_given(manifest_path);
        return key;
    }

    const Path& path() const { return path_; }
    auto operator<=>(const ManifestKey&) const = default;

private:
    Path path_;
};

using ProjectKey = ManifestKey<struct LoadedProject>;
using WorkspaceKey = ManifestKey<struct LoadedWorkspace>;

} // namespace tarvelin
