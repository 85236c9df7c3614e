#pragma once

#include "base/files.h"
#include "gui/model/loaded_project.h"

namespace tarvelin {

/// Replaces a file's text in one step, within its folder: a link there that leads out of it is refused. By default it
/// does not wait for the disk, since the editor saves on every keystroke. `replaced` is as for `replace_file`.
Result<> save_file(const Path& path, std::string_view text, Durability durability = Durability::Cached,
                   FileDescriptor* replaced = nullptr);

/// The same for a file of the project whose `boundary` is given, written as its compile writes.
Result<> save_file(const ProjectBoundary& boundary, const Path& path, std::string_view text,
                   Durability durability = Durability::Cached, FileDescriptor* replaced = nullptr);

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

/// Deletes a target language's files and takes it out of `tarvelin.toml`. Returns as `delete_locale_file` does.
Result<std::optional<Path>> delete_target_locale(LoadedProject& project, std::string locale);

} // namespace tarvelin
