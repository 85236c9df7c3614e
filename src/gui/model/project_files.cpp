/*
 * Saves, creates, renames and deletes project files, with each write going through a
 * ProjectBoundary, and returns failures with the action and path as context. Operations on source
 * files reread the project afterwards, so that its lists match the disk. Deleting a language takes
 * three steps in a fixed order: the first checks the request and gathers what is needed without
 * writing, the second changes only the disk, and the third reloads the project. LocaleDeletionWork
 * carries everything between them, so the middle step needs no LoadedProject.
 */
#include "gui/model/project_files.h"

#include "base/text.h"
#include "core/compile/discovery.h"
#include "core/config/rewrite_loss.h"

#include <fmt/format.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace tarvelin {
namespace {

namespace fs = std::filesystem;

template <class... Args>
auto refuse(fmt::format_string<Args...> sentence, Args&&... args) {
    return fail(TarvelinError::message(fmt::format(sentence, std::forward<Args>(args)...)));
}

/// Turns a failure into "failed to {verb} {path}", keeping it as the cause.
template <typename T = void>
Result<T> failing_as(std::string_view verb, const Path& path, Result<std::type_identity_t<T>> result) {
    // std::type_identity_t keeps the result out of template deduction: T stays void unless named,
    // as in failing_as<bool>, and a bare fail(...) can be passed in.
    if (result)
        return result;
    return fail(result.error().with_context(fmt::format("failed to {} {}", verb, display_path(path))));
}

// Callers ask this of the failed creation or rename itself instead of looking for the file
// beforehand, so a file that appears just before the write is still reported as taken.
bool name_was_taken(const Result<>& result) {
    return !result && result.error().os_error() == std::errc::file_exists;
}

std::string_view source_extension(const ProjectConfig& project) {
    return format_info(project.source_format).extension;
}

/// Named by the canonical tag, which is where sources are looked for, and which cannot lead out of the source folder.
Result<Path> locale_folder(const Path& root, const ProjectConfig& project, std::string_view locale) {
    TRY_ASSIGN(const LanguageId id, parse_langid(locale));
    return tarvelin::locale_folder(root, project, id);
}

Result<Path> create_locale_folder(const LoadedProject& project, std::string_view locale) {
    TRY_ASSIGN(Path folder, locale_folder(project.root, project.config.project, locale));
    TRY(failing_as("create", folder, project.boundary().make_folder(folder)));
    return folder;
}

/// A file of the project that may be written, renamed or removed: where the compile would write it.
Result<> writable_in(const LoadedProject& project, const Path& path) {
    // The reason is worded to complete "refused: it ...".
    if (const Landing landing = project.boundary().land(path, Access::Write); !landing.allowed())
        return fail(TarvelinError::io(path, fmt::format("refused: it {}", landing.reason())));
    return {};
}

std::string_view without_source_extension(std::string_view name, std::string_view own_extension) {
    // The name is lowered but the extension is not, so own_extension must be lower case.
    // "Home.MF2" with "mf2" keeps 8 - 3 - 1 = 4 characters, "Home". One extension at most is
    // removed: "a.ftl.mf2" becomes "a.ftl".
    if (ascii_lower(name).ends_with(fmt::format(".{}", own_extension))) {
        return name.substr(0, name.size() - own_extension.size() - 1);
    }
    for (const std::string_view other : {".mf2", ".MF2", ".ftl", ".FTL"}) {
        if (const auto stem = strip_suffix(name, other))
            return *stem;
    }
    return name;
}

/// Whether two names differ in case alone and are one file, as on a file system that ignores case. Links are not
/// followed: renaming a link onto the file it points to would destroy that file.
bool is_case_only_rename(const Path& from, const Path& to) {
    struct stat first {};
    struct stat second {};
    // Where case is ignored, home.ftl and Home.ftl reach one inode on one device, and the name
    // found at the target is the file being renamed. Where case matters, they are two files or the
    // second is absent, and the rename is an ordinary one.
    return equals_ignoring_ascii_case(from.native(), to.native()) && ::lstat(from.c_str(), &first) == 0 &&
           ::lstat(to.c_str(), &second) == 0 && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

Result<> rename_source(const LoadedProject& project, const Path& from, const Path& to) {
    return project.boundary().rename(from, to, is_case_only_rename(from, to));
}

Result<> delete_file(const ProjectBoundary& boundary, const Path& path) {
    // symlink_status does not follow links, so a link whose target is gone still counts as present
    // and can be deleted.
    if (std::error_code error; !std::filesystem::exists(std::filesystem::symlink_status(path, error)))
        return failing_as("delete", path,
                          fail(TarvelinError::io(path, std::make_error_code(std::errc::no_such_file_or_directory))));
    return failing_as("delete", path, boundary.remove(path));
}

/// Deletes a language's files, and the folders that this empties within its folder, each as far as it can: what could
/// not be deleted, in words, or none. A folder whose removal fails is tried once more after the rest, as another
/// program that held it open, an indexer or a shell, may have let go of it by then.
std::optional<std::string> delete_locale_sources(const ProjectBoundary& boundary, const Path& folder,
                                                 const std::vector<Path>& sources) {
    std::vector<std::string> failures;
    std::size_t deleted = 0;
    std::vector<Path> emptied;
    for (const Path& source : sources) {
        if (Result<> removed = delete_file(boundary, source); !removed) {
            failures.push_back(removed.error().full_text());
            continue;
        }
        ++deleted;
        // Only folders that lost a file are candidates for removal, each listed once.
        if (std::ranges::find(emptied, source.parent_path()) == emptied.end())
            emptied.push_back(source.parent_path());
    }
    for (const Path& emptied_folder : emptied) {
        // A folder that holds anything stays, and is no failure.
        Result<> removed = boundary.remove_emptied_folders(emptied_folder, folder);
        if (!removed)
            removed = boundary.remove_emptied_folders(emptied_folder, folder);
        if (!removed)
            failures.push_back(failing_as("remove the folder", emptied_folder, std::move(removed)).error().full_text());
    }
    if (failures.empty())
        return std::nullopt;
    // The count is of files alone, so a folder that would not go can read "deleted 3 of 3 files;
    // failed to remove the folder ...".
    return fmt::format("deleted {} of {} files; {}", deleted, sources.size(), join(failures, "; "));
}

bool is_last_source(const LoadedProject& project, const Path& path) {
    return project.last_source_path && same_path(*project.last_source_path, path);
}

Result<std::optional<Path>> reload_after_deletion(LoadedProject& project, bool lost_last_source) {
    // The reload comes first because default_open_file picks from the source lists, which until
    // then still hold the deleted files.
    TRY(project.reload());
    if (!lost_last_source)
        return std::nullopt;
    project.set_active_source(project.default_open_file());
    return project.last_source_path;
}

} // namespace

Result<> save_file(const Path& path, std::string_view text, Durability durability, FileDescriptor* replaced) {
    // A bare file name has no parent path and is taken to lie in the current folder. The file's
    // own folder then serves as the boundary, with nothing allowed outside it.
    const Path folder = path.has_parent_path() ? path.parent_path() : Path(".");
    return save_file(ProjectBoundary::of_project(folder, {}), path, text, durability, replaced);
}

Result<> save_file(const ProjectBoundary& boundary, const Path& path, std::string_view text, Durability durability,
                   FileDescriptor* replaced) {
    return failing_as("save", path, boundary.replace(path, text, durability, replaced));
}

Result<bool> save_file_if(const std::optional<ProjectBoundary>& boundary, const Path& path, std::string_view text,
                          const StillAsSeen& still, std::optional<std::uint64_t> seen, FileDescriptor* replaced) {
    // Used only when the caller brings no boundary; the file's own folder then takes that part.
    const Path folder = path.has_parent_path() ? path.parent_path() : Path(".");
    const ProjectBoundary within = boundary ? *boundary : ProjectBoundary::of_project(folder, {});
    return failing_as<bool>("save", path, within.replace_if(path, text, Durability::Synced, still, seen, replaced));
}

Result<std::string> normalize_locale_file_name(std::string_view raw_name, std::string_view extension) {
    const std::string_view name = trim(raw_name);
    if (name.empty())
        return refuse("file name cannot be empty");
    // Backslashes are refused on every platform, and a NUL because it would end the path early in
    // system calls.
    if (contains(name, '/') || contains(name, '\\') || contains(name, '\0')) {
        return refuse("file name cannot contain path separators");
    }
    // Any ".." is refused, even inside a name such as "a..b".
    if (name == "." || contains(name, ".."))
        return refuse("invalid file name");
    if (name.starts_with('.'))
        return refuse("file name must include a non-empty name before .{}", extension);

    const std::string_view stem = without_source_extension(name, extension);
    // With the extension "ftl", the names "home", "home.ftl", "home.mf2" and "home." all become
    // "home.ftl". Stripping one dot is enough, as two in a row were refused above.
    return fmt::format("{}.{}", strip_suffix(stem, ".").value_or(stem), extension);
}

Result<Path> create_locale_file(LoadedProject& project, std::string_view locale, std::string_view raw_name) {
    TRY_ASSIGN(const std::string name, normalize_locale_file_name(raw_name, source_extension(project.config.project)));
    // Comes after the name is checked, so that a refused name leaves no new folder behind.
    TRY_ASSIGN(const Path folder, create_locale_folder(project, locale));
    const Path path = folder / name;
    const Result<> created = project.boundary().create_new(path, "");
    if (name_was_taken(created))
        return refuse(R"(file "{}" already exists in language "{}")", name, locale);
    TRY(failing_as("create", path, created));
    TRY(project.reload());
    return path;
}

// The path is taken by value because the reload replaces the source lists, into which a caller's
// reference may point.
Result<Path> rename_locale_file(LoadedProject& project, std::string_view locale, Path path, std::string_view raw_name) {
    if (!path_exists(path))
        return refuse("file no longer exists: {}", display_path(path));
    TRY_ASSIGN(const std::string name, normalize_locale_file_name(raw_name, source_extension(project.config.project)));
    Path folder = path.parent_path();
    // A file directly in the source folder, outside any language's folder, moves into the folder
    // of its language as it is renamed.
    if (same_path(folder, project.root / project.config.project.source_dir)) {
        TRY_ASSIGN(folder, create_locale_folder(project, locale));
    }
    const Path renamed = folder / name;
    if (same_path(renamed, path))
        return renamed;

    const Result<> moved = rename_source(project, path, renamed);
    if (name_was_taken(moved))
        return refuse(R"(file "{}" already exists)", name);
    TRY(failing_as(fmt::format("rename {} to", display_path(path)), renamed, moved));
    // The locale is passed along because the project's lists do not know the new path until the
    // reload below.
    if (is_last_source(project, path))
        project.set_active_source(renamed, std::string(locale));
    TRY(project.reload());
    return renamed;
}

Result<std::optional<Path>> delete_locale_file(LoadedProject& project, Path path) {
    TRY(delete_file(project.boundary(), path));
    return reload_after_deletion(project, is_last_source(project, path));
}

Result<LocaleDeletion> plan_locale_deletion(const LoadedProject& project, std::string_view locale) {
    // From disk: the file may have been edited, or broken, since the project last read it.
    TRY_ASSIGN(const TarvelinConfigDraft draft, TarvelinConfigDraft::load(project.config_path));
    // Defaults fill the gaps of an incomplete file, so a language can be planned for even when the
    // configuration would not validate.
    const TarvelinConfig on_disk = draft.with_defaults();
    TRY_ASSIGN(const LanguageId id, parse_langid(locale));
    LocaleDeletion deletion{.folder = tarvelin::locale_folder(project.root, on_disk.project, id)};
    const std::set<std::string> only{id.tag()};
    TRY_ASSIGN(const DiscoveredSources sources, discover_source_files(project.boundary(), on_disk, nullptr, &only));
    for (const auto& [listed, files] : sources) {
        if (listed.tag() == id.tag())
            deletion.sources.insert(deletion.sources.end(), files.begin(), files.end());
    }
    std::error_code error;
    // Whatever else lies in the folder, at any depth, is reported as kept, since only the sources
    // are deleted. An error ends the walk, and the list then holds what was found up to there.
    if (is_folder(deletion.folder)) {
        for (auto it = fs::recursive_directory_iterator(deletion.folder, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (!it->is_directory(error) && std::ranges::find(deletion.sources, it->path()) == deletion.sources.end())
                deletion.kept.push_back(it->path());
        }
    }
    // Carrying out the deletion writes the whole file anew from the draft, so the plan also tells
    // what that rewriting loses.
    TRY_ASSIGN(deletion.config_loses, config_rewrite_loses(project.config_path));
    return deletion;
}

Result<LocaleDeletionWork> ready_locale_deletion(const LoadedProject& project, std::string locale,
                                                 const std::vector<Path>* shown) {
    // From disk: the file may have been edited, or broken, since the project last read it.
    TRY_ASSIGN(TarvelinConfigDraft draft, TarvelinConfigDraft::load(project.config_path));
    const ProjectConfig on_disk = draft.with_defaults().project;
    // Both readings are asked, as the file may name another source language than the one the
    // project holds in memory; neither may be deleted.
    if (project.is_source_locale(locale) || same_locale(locale, on_disk.source_locale)) {
        return refuse("cannot delete the source language '{}'", locale);
    }
    TRY_ASSIGN(LocaleDeletion deletion, plan_locale_deletion(project, locale));
    // Only additions count: a file that was shown and has since vanished does not stop the
    // deletion. With a null list nothing is compared.
    if (shown) {
        for (const Path& source : deletion.sources) {
            if (std::ranges::find(*shown, source) == shown->end())
                return refuse("{} appeared since the deletion was confirmed; nothing was deleted",
                              display_path(source));
        }
    }
    // Removes every spelling of the language, so asking for "pt-BR" also drops "pt_br". The draft
    // is a local copy, and the file is not written yet.
    std::erase_if(draft.project.locales, [&](const std::string& listed) { return same_locale(listed, locale); });
    Result<std::string> text = draft.to_toml_string();
    if (!text)
        return fail(text.error().with_context("failed to serialize updated tarvelin.toml"));
    // Asked now, so that a folder which may not be written refuses the deletion before the
    // configuration changes.
    TRY(failing_as("delete", deletion.folder, writable_in(project, deletion.folder)));
    // Worked out from the old source lists, since after the reload the deleted language is no
    // longer in them.
    const auto last_locale =
        project.last_source_path ? project.locale_for_file(*project.last_source_path) : std::nullopt;
    const bool lost_last_source = last_locale && same_locale(*last_locale, locale);
    return LocaleDeletionWork{project.boundary(), project.config_path,        std::move(*text),
                              std::move(locale),  std::move(deletion.folder), std::move(deletion.sources),
                              lost_last_source};
}

Result<std::optional<std::string>> carry_out_locale_deletion(const LocaleDeletionWork& work) {
    // The configuration first: a failure after it leaves files that no language claims, which the user may still
    // delete, rather than a language whose files are gone and which a reopening would fill from the fallbacks.
    if (Result<> written = work.boundary.replace(work.config_path, work.config_text, Durability::Synced); !written)
        return fail(written.error().with_context(
            fmt::format("failed to write {}; nothing was deleted", display_path(work.config_path))));
    // From here on the language has left the configuration, so trouble with its files is returned
    // as text within a success. A failed Result therefore means that nothing was deleted, and an
    // empty optional that all went well.
    std::optional<std::string> not_deleted = delete_locale_sources(work.boundary, work.folder, work.sources);
    if (not_deleted)
        not_deleted = fmt::format("'{}' is no longer in {}, but not all of its files could be deleted: {}", work.locale,
                                  display_path(work.config_path), *not_deleted);
    return not_deleted;
}

Result<DeletedLocale> finish_locale_deletion(LoadedProject& project, const LocaleDeletionWork& work,
                                             std::optional<std::string> not_deleted) {
    DeletedLocale deleted{.not_deleted = std::move(not_deleted)};
    TRY_ASSIGN(deleted.shown_next, reload_after_deletion(project, work.lost_last_source));
    return deleted;
}

// Runs the three steps in one call. If either of the first two fails, the project in memory is as
// it was, because only the last one changes it.
Result<DeletedLocale> delete_target_locale(LoadedProject& project, std::string locale, const std::vector<Path>* shown) {
    TRY_ASSIGN(const LocaleDeletionWork work, ready_locale_deletion(project, std::move(locale), shown));
    TRY_ASSIGN(std::optional<std::string> not_deleted, carry_out_locale_deletion(work));
    return finish_locale_deletion(project, work, std::move(not_deleted));
}

} // namespace tarvelin
