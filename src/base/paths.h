#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

namespace tarvelin {

using Path = std::filesystem::path;

/// The path as UTF-8 text for people; bytes that are not UTF-8 show as U+FFFD.
std::string display_path(const Path& path);

/// The extension without its dot; empty if there is none.
std::string extension_of(const Path& path);

/// The path without "." components and doubled or trailing separators. ".." stays: only the file system knows
/// where it leads.
Path tidy_path(const Path& path);

/// Compares component by component, so `a/b/`, `a/./b` and `a/b` are one path.
bool same_path(const Path& a, const Path& b);
/// What remains of `path` below `base` (empty for `base` itself), compared component by component.
std::optional<Path> path_below(const Path& path, const Path& base);
bool path_starts_with(const Path& path, const Path& base);

/// The path made absolute against the current folder, its links unresolved; as given if that is impossible.
Path absolute_or_given(const Path& path);
/// The absolute path with every link resolved, if it exists.
std::optional<Path> canonical_path(const Path& path);
/// The canonical path if it exists, else the path as given.
Path canonical_or_given(const Path& path);
/// Where a write to `path` would land: every link resolved, a dangling last one too. The file need not exist.
Path resolved_path(const Path& path);

/// `resolved_path` of many paths, each folder on their way resolved once: a path whose folder was resolved before
/// costs one look at its last component. A link met is resolved as `resolved_path` resolves it.
class PathResolver {
public:
    Path resolve(const Path& path);

private:
    std::unordered_map<std::string, Path> folders_;
};

// These follow links, and answer false for whatever cannot be examined.
bool path_exists(const Path& path);
bool is_file(const Path& path);
bool is_folder(const Path& path);

} // namespace tarvelin
