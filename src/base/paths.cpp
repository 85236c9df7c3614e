/*
 * Compares paths by their text and resolves them through the file system. The comparisons rest on
 * the tidied form, split into components, and never touch the disk, so two names for one file
 * through a link differ here. Resolving walks a path one component at a time and follows links as
 * it meets them, while the resolver remembers folders between calls and falls back on that walk
 * for links and unusual names. File system errors become a fallback value, an empty optional or
 * false.
 */
#include "base/paths.h"

#include "base/utf8.h"

#include <algorithm>

namespace tarvelin {

namespace fs = std::filesystem;

std::string display_path(const Path& path) {
    return to_utf8_lossy(path.native());
}

std::string extension_of(const Path& path) {
    const std::string extension = path.extension().native();
    // The dot is part of what the library returns: "a.tar.gz" gives ".gz" and so "gz", while
    // ".profile" has no extension.
    return extension.empty() ? extension : extension.substr(1);
}

Path tidy_path(const Path& path) {
    Path tidy;
    for (const Path& component : path) {
        if (!component.empty() && component != ".")
            tidy /= component;
    }
    return tidy;
}

bool same_path(const Path& a, const Path& b) {
    return a.native() == b.native() || tidy_path(a) == tidy_path(b);
}

std::optional<Path> path_below(const Path& path, const Path& base) {
    const Path whole = tidy_path(path);
    const Path start = tidy_path(base);
    auto [rest, unmatched] = std::mismatch(whole.begin(), whole.end(), start.begin(), start.end());
    // The base must be used up whole: "/a/bc" is not below "/a/b", as "bc" and "b" differ as
    // components.
    if (unmatched != start.end())
        return std::nullopt;
    Path below;
    for (; rest != whole.end(); ++rest)
        below /= *rest;
    return below;
}

bool path_starts_with(const Path& path, const Path& base) {
    return path_below(path, base).has_value();
}

Path absolute_or_given(const Path& path) {
    std::error_code error;
    const Path absolute = fs::absolute(path, error);
    return error ? path : tidy_path(absolute);
}

std::optional<Path> canonical_path(const Path& path) {
    std::error_code error;
    Path canonical = fs::canonical(path, error);
    return error ? std::nullopt : std::optional(std::move(canonical));
}

Path canonical_or_given(const Path& path) {
    return canonical_path(path).value_or(path);
}

Path resolved_path(const Path& path) {
    constexpr int kMostLinks = 40;
    std::error_code error;
    Path rest = fs::absolute(path, error);
    if (error)
        return path;

    // Walked by hand: `weakly_canonical` stops resolving at the first missing component, although a later ".."
    // leads back to links that exist.
    Path resolved;
    for (int links = 0; !rest.empty();) {
        const Path component = *rest.begin();
        Path remaining;
        for (auto next = std::next(rest.begin()); next != rest.end(); ++next)
            remaining /= *next;
        rest = std::move(remaining);

        if (component.empty() || component == ".")
            continue;
        // What is resolved so far holds no followed link any more, so its parent is the real one;
        // the parent of the root is the root.
        if (component == "..") {
            resolved = resolved.parent_path();
            continue;
        }
        // Reading fails for anything but a link, which is then kept by name. A relative target
        // goes on from the link's folder: with "/a/l" leading to "../b" and "c" left, the rest
        // becomes "../b/c" and ends at "/b/c". An absolute target starts again from its root. The
        // count stops links that lead in a circle.
        const Path target = fs::read_symlink(resolved / component, error);
        if (error || ++links > kMostLinks)
            resolved /= component;
        else
            rest = target / rest;
    }
    return resolved;
}

Path PathResolver::resolve(const Path& path) {
    const Path name = path.filename();
    const Path folder = path.parent_path();
    if (!path.is_absolute() || name.empty() || name == "." || name == ".." || folder == path)
        return resolved_path(path);
    auto known = folders_.find(folder.native());
    // The recursion adds the parent folders first and may rehash the map, so the iterator is taken
    // from the insertion after it.
    if (known == folders_.end())
        known = folders_.emplace(folder.native(), resolve(folder)).first;
    // The walk of `resolved_path` reaches the last component with the folder resolved, and follows it only if it is a
    // link: anything else, a missing file too, is taken as it is.
    Path resolved = known->second / name;
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(resolved, error)) ? resolved_path(path) : resolved;
}

bool path_exists(const Path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

bool is_file(const Path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool is_folder(const Path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

} // namespace tarvelin
