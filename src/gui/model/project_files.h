#pragma once

#include "base/files.h"
#include "core/config/rewrite_loss.h"
#include "gui/model/loaded_project.h"

namespace tarvelin {

/// Replaces a file's text in one step, within its folder: a link there that leads out of it is refused. By default it
/// waits for the disk, as the user's text must survive a power cut. `replaced` is as for `replace_file`.
Result<> save_file(const Path& path, std::string_view text, Durability durability = Durability::Synced,
                   FileDescriptor* replaced = nullptr);

/// The same for a file of the project whose `boundary` is given, written as its compile writes.
Result<> save_file(const ProjectBoundary& boundary, const Path& path, std::string_view text,
                   Durability durability = Durability::Synced, FileDescriptor* replaced = nullptr);

/// `save_file` for a file that another program may write meanwhile, synced, put in place only while `still` allows,
/// as `replace_file_if_at` puts it: whether the text is in place.
Result<bool> save_file_if(const std::optional<ProjectBoundary>& boundary, const Path& path, std::string_view text,
                          const StillAsSeen& still, std::optional<std::uint64_t> seen,
                          FileDescriptor* replaced = nullptr);

/// Turns what the user typed into the name of a source file; `extension` has no dot.
Result<std::string> normalize_locale_file_name(std::string_view raw_name, std::string_view extension);

// The four operations below reload the project when they succeed. Paths are taken by value because callers often
// find them in the very project that is reloaded.

/// Creates an empty source file in the locale's folder and returns its path.
Result<Path> create_locale_file(LoadedProject& project, std::string_view locale, std::string_view raw_name);

/// Renames a source file, never onto another; a flat file moves into its locale's folder. Returns the new path.
Result<Path> rename_locale_file(LoadedProject& project, std::string_view locale, Path path, std::string_view raw_name);

/// Deletes a source file. If it was the one last shown, returns the file that is now active in its place.
Result<std::optional<Path>> delete_locale_file(LoadedProject& project, Path path);

/// What deleting a target language removes, and what it leaves.
struct LocaleDeletion {
    /// The language's folder, which goes once nothing else is in it.
    Path folder;
    /// Its localization files, the ones the compile reads: all that is deleted.
    std::vector<Path> sources;
    /// The other files in its folder, which stay.
    std::vector<Path> kept;
    /// What rewriting `tarvelin.toml` without the language drops of it.
    ConfigRewriteLoss config_loses;
};
Result<LocaleDeletion> plan_locale_deletion(const LoadedProject& project, std::string_view locale);

/// What deleting a target language did.
struct DeletedLocale {
    /// As `delete_locale_file` returns.
    std::optional<Path> shown_next;
    /// What could not be deleted once the language was out of `tarvelin.toml`, in words: what was deleted and each
    /// failure. None when everything went.
    std::optional<std::string> not_deleted;
};

/// Takes a target language out of `tarvelin.toml`, then deletes its localization files and the folders they leave
/// empty. Other files in its folder stay. With `shown`, the files a confirmation named, it refuses, deleting nothing,
/// when the language now has others. An error means nothing was changed; once the configuration is written, the
/// project is reloaded whatever becomes of the files.
Result<DeletedLocale> delete_target_locale(LoadedProject& project, std::string locale,
                                           const std::vector<Path>* shown = nullptr);

/// `delete_target_locale` in three steps, so that the disk's part runs away from the UI thread: what it writes and
/// removes, judged on the project's thread, as copies that any thread may use.
struct LocaleDeletionWork {
    ProjectBoundary boundary;
    Path config_path;
    /// The configuration without the language.
    std::string config_text;
    std::string locale;
    Path folder;
    std::vector<Path> sources;
    /// Whether the file last shown is one of the language's.
    bool lost_last_source = false;
};
/// The first step, on the project's thread: refused as `delete_target_locale` refuses, with nothing changed.
Result<LocaleDeletionWork> ready_locale_deletion(const LoadedProject& project, std::string locale,
                                                 const std::vector<Path>* shown = nullptr);
/// The second, on any thread: the configuration is written, then the files are deleted. What could not be deleted, as
/// `DeletedLocale::not_deleted`; an error means nothing was changed.
Result<std::optional<std::string>> carry_out_locale_deletion(const LocaleDeletionWork& work);
/// The last, on the project's thread once the configuration is written: the project reloads.
Result<DeletedLocale> finish_locale_deletion(LoadedProject& project, const LocaleDeletionWork& work,
                                             std::optional<std::string> not_deleted);

} // namespace tarvelin
