/*
 * Decides which paths may be written for the model, and which folders of a changed configuration
 * wait for the user. A sent path runs through stages that each end the check on failure: its text
 * is normalized, the place behind its links is tested, it is sorted into Config or Source, and its
 * link target and write access are checked. guard_source_file sends a full path through the same
 * stages and then turns the configuration away. guard_new_folders judges folders instead and
 * compares two configurations. Nothing here writes, so an answer describes the disk as it stood
 * during the call.
 */
#include "gui/ai/path_guard.h"

#include "base/text.h"
#include "base/utf8.h"
#include "core/compile/boundary.h"
#include "core/compile/outputs.h"
#include "core/config/config.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tarvelin {
namespace fs = std::filesystem;
namespace {

std::string_view source_extension(const TarvelinConfig& config) {
    return format_info(config.project.source_format).extension;
}

// The last dot decides and case is ignored: "app.old.MF2" has the extension "mf2". A leading dot
// starts a hidden name, not an extension, so ".mf2" alone fails. `extension` comes without its
// dot.
bool has_extension(const Path& name, std::string_view extension) {
    const std::string file = name.filename().string();
    const std::size_t dot = file.rfind('.');
    return dot != std::string::npos && dot != 0 && equals_ignoring_ascii_case(file.substr(dot + 1), extension);
}

std::string extension_error(std::string_view sent, std::string_view extension) {
    return fmt::format("File '{}' does not match this project's source extension (.{})", sent, extension);
}

// symlink_status looks at the link itself, where status would follow it. An error or a missing
// path gives another file type and so counts as no link.
bool is_link(const Path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::symlink;
}

/// The source folder as a path below the root; none when it cannot be one, which no normalized path matches.
std::optional<Path> comparable_source_dir(const TarvelinConfig& config) {
    const std::string text = display_rel_path(config.project.source_dir);
    const std::vector<std::string_view> components = split(trim(text), '/');
    // Decided before validate_relative_path, which refuses a path that names the root: "", "." and
    // "./" become the empty Path here.
    const bool names_root = std::ranges::all_of(components, [](std::string_view c) { return c.empty() || c == "."; });
    if (names_root)
        return Path();
    // Text such as "../shared" or "/srv/texts" fails here and gives nullopt, and
    // guard_writable_file then accepts no source file at all.
    Result<Path, std::string> normalized = validate_relative_path(text);
    return normalized ? std::optional<Path>(*normalized) : std::nullopt;
}

// Two places count as the configuration: kConfigFileName directly in the root, and `config_path`
// when it lies below the root. With root "/p" and config_path "/p/conf/my.toml", the relative path
// "conf/my.toml" matches too.
bool is_config_path(const Path& root, const Path& config_path, const Path& relative) {
    if (relative == Path(kConfigFileName))
        return true;
    const std::optional<Path> below = path_below(config_path, root);
    return below && !below->empty() && same_path(*below, relative);
}

/// The compile's own rule: inside the project and no `.git` folder.
Result<void, std::string> ensure_writable(const Path& root, const Path& full) {
    if (const Landing landing = ProjectBoundary::of_project(root, {}).land(full, Access::Write); !landing.allowed())
        return fail(fmt::format("Path {}", landing.reason(false)));
    return {};
}

Result<void, std::string> check_link_target(const Path& full, ProjectFile::Kind kind, std::string_view sent,
                                            std::string_view extension) {
    // The name that was sent does not tell where a link ends, so the target is tested by the rule
    // of its kind: "src/de.mf2" leading to "run.sh" fails. A linked configuration has to end at a
    // file named kConfigFileName.
    const bool fits = kind == ProjectFile::Kind::Config
                          ? !is_link(full) || resolved_path(full).filename() == Path(kConfigFileName)
                          : link_target_has_extension(full, extension);
    return fits ? Result<void, std::string>() : fail(extension_error(sent, extension));
}

} // namespace

bool link_target_has_extension(const Path& full, std::string_view extension) {
    return !is_link(full) || has_extension(resolved_path(full), extension);
}

std::string display_rel_path(const Path& path) {
    return replace_all(to_utf8_lossy(path.native()), "\\", "/");
}

Result<Path, std::string> validate_relative_path(std::string_view text) {
    const std::string_view trimmed = trim(text);
    if (trimmed.empty())
        return fail(std::string("Path cannot be empty"));
    // `open` would stop at the NUL: "x.sh\0.mf2" passes the extension test and writes x.sh.
    if (contains(trimmed, '\0'))
        return fail(std::string("Path cannot contain a NUL character"));
    if (trimmed.starts_with('/'))
        return fail(
            fmt::format("Absolute path '{}' is not allowed; pass a path relative to the project root", trimmed));
    Path normalized;
    // Empty and "." components are dropped, so "src//./de.mf2" becomes "src/de.mf2".
    for (const std::string_view component : split(trimmed, '/')) {
        if (component.empty() || component == ".")
            continue;
        // Resolving "a/.." as text could name a different file than the file system does when "a"
        // is a link.
        if (component == "..")
            return fail(fmt::format("Path '{}' escapes the project root and is not allowed", trimmed));
        normalized /= Path(std::string(component));
    }
    // Reached by text such as "./", which is not empty but has no component left.
    if (normalized.empty())
        return fail(std::string("Path cannot refer to the project root directory itself"));
    return normalized;
}

Result<void, std::string> ensure_within_canonical_root(const Path& root, const Path& candidate) {
    // Every link on the way is followed, a dangling one too: its target is where a write would land.
    const Landing landing = ProjectBoundary::of_project(root, {}).land(candidate, Access::Read);
    using enum Landing::Verdict;
    // Other refusals pass here, because this judges the place and asks for reading. Before a
    // write, ensure_writable has to follow.
    if (landing.verdict == Outside || landing.verdict == OutsideThroughLink || landing.verdict == Special)
        return fail(fmt::format("Path {}", landing.reason(false)));
    return {};
}

Result<ProjectFile, std::string> guard_writable_file(const Path& root, const Path& config_path,
                                                     const TarvelinConfig& config, std::string_view sent) {
    TRY_ASSIGN(Path relative, validate_relative_path(sent));
    const Path full = root / relative;
    TRY(ensure_within_canonical_root(root, full));
    const std::string_view extension = source_extension(config);

    ProjectFile::Kind kind = ProjectFile::Kind::Source;
    // Tested before the source rules, because the configuration need not lie in the source folder
    // or carry the source extension.
    if (is_config_path(root, config_path, relative)) {
        kind = ProjectFile::Kind::Config;
    } else {
        const std::optional<Path> source_dir = comparable_source_dir(config);
        if (!source_dir || !path_starts_with(relative, *source_dir))
            return fail(fmt::format("Writes are restricted to '{}' or 'tarvelin.toml' (got '{}')",
                                    display_rel_path(source_dir ? *source_dir : config.project.source_dir), sent));
        if (!has_extension(relative, extension))
            return fail(extension_error(sent, extension));
    }
    TRY(check_link_target(full, kind, sent, extension));
    TRY(ensure_writable(root, full));
    return ProjectFile{kind, std::move(relative), full};
}

Result<void, std::string> guard_source_file(const Path& root, const TarvelinConfig& config, const Path& full) {
    const std::optional<Path> relative = path_below(full, root);
    if (!relative)
        return fail(fmt::format("File '{}' lies outside the project root", display_rel_path(full)));
    return guard_writable_file(root, root / kConfigFileName, config, display_rel_path(*relative))
        .and_then([&](const ProjectFile& file) -> Result<void, std::string> {
            // guard_writable_file accepts the configuration as well, so a source file that turns
            // out to be it is refused here.
            if (file.kind == ProjectFile::Kind::Config)
                return fail(extension_error(display_rel_path(*relative), source_extension(config)));
            return {};
        });
}

Result<std::vector<std::string>, std::string>
guard_new_folders(const ProjectBoundary& boundary, const TarvelinConfig& config, const TarvelinConfig* previous) {
    std::vector<std::string> awaiting;
    // An allowed folder leaves no trace, a refused one fails, and one the user can open adds a
    // sentence to `awaiting` and succeeds. TRY ends the whole function at the first refusal, and
    // the sentences gathered so far are dropped.
    const auto check = [&](const Path& folder, Access access) -> Result<void, std::string> {
        if (const std::optional<std::string> mistake = path_mistake(folder.native()))
            return fail(fmt::format("Folder '{}' {}", display_rel_path(folder), *mistake));
        // Absolute and ".." paths are joined as they stand, as the compile joins them.
        const Path full = boundary.given_root() / folder;
        const Landing landing = boundary.land(full, access);
        if (landing.allowed())
            return {};
        const std::string named = fmt::format("Folder '{}' {}", display_rel_path(folder), landing.reason(false));
        // Only a folder the user can be asked about waits for them; a link out, or a place no answer opens, is
        // refused now.
        if (!boundary.folder_to_allow(full, landing))
            return fail(named);
        awaiting.push_back(named +
                           (access == Access::Read
                                ? "; no source is read there until the user allows reading it in the window"
                                : "; no output is written there until the user allows writing it in the window"));
        return {};
    };
    if (!previous || !same_path(previous->project.source_dir, config.project.source_dir))
        TRY(check(config.project.source_dir, Access::Read));
    for (const TargetConfig& target : config.targets) {
        // Outputs are compared by path alone, so a target that gets a new id or place in the list
        // is still known.
        const bool known = previous && std::ranges::any_of(previous->targets, [&](const TargetConfig& old) {
                               return same_path(old.output, target.output);
                           });
        // A target that writes a single file is judged by the folder that holds it: the file
        // "out/app.json" is checked as "out".
        if (!known)
            TRY(check(output_is_file(target) ? target.output.parent_path() : target.output, Access::Write));
    }
    return awaiting;
}

} // namespace tarvelin
