#pragma once

#include "base/clock.h"
#include "base/paths.h"
#include "base/result.h"
#include "core/build/boundary.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tarvelin {

/// The file in the source editor and the text it had when last loaded or saved.
struct EditorFile {
    Path path;
    std::string text;
    /// False when the file could not be read: the editor then shows why, read-only, and nothing is ever saved.
    bool readable = true;
    /// Why the file cannot be saved, as found when it was loaded: the editor then shows it read-only, and why.
    std::optional<std::string> unwritable{};
};

/// The last file this window wrote, with what it wrote and when.
struct OwnWrite {
    Path path;
    /// None while the editor's file holds what was written, which is then not copied a second time.
    std::optional<std::string> text;
    std::int64_t at_millis = 0;
};

/// The source editor's file: loading it, auto-saving every change to exactly the file that was loaded, and telling
/// the window's own writes from changes made outside.
class SourceDocument {
public:
    using Clock = std::function<std::int64_t()>;
    explicit SourceDocument(Clock clock = now_millis) : clock_(std::move(clock)) {}

    /// Reads a file for the editor. A file that is not readable UTF-8 gives the reason instead, and stays unsaved. A
    /// file of a project is read and saved within the project's `boundary`, as its compile reads and writes.
    const EditorFile& load(const Path& path, std::optional<ProjectBoundary> boundary = std::nullopt);
    const std::optional<EditorFile>& editor_file() const { return editor_file_; }
    /// Whether the editor holds this file, as loaded from disk.
    bool holds(const Path& path) const;
    /// Counts loads, so that the editor takes a file's text once per load and keeps the user's text otherwise.
    std::uint64_t loads() const { return loads_; }

    /// Saves the editor's text if it differs from what the file was given last. False when nothing was written. On
    /// failure the error stays, for the diagnostics, until a save succeeds or the file is loaded again.
    Result<bool> save(std::string_view text);
    /// Why the last save of the editor's file failed, while it is unsaved.
    const std::optional<std::string>& save_error() const { return save_error_; }
    /// Whether the editor holds typed text that is in no file, below `root` when given: closing it loses that text.
    bool unsaved(const std::optional<Path>& root = std::nullopt) const;

    /// Whether a reported change of `path` is this window's own recent write: the file still holds what was written,
    /// less than 600 ms ago. A checkout or `sed` right after a save changes the bytes, and so is never taken for one.
    bool is_own_write(const Path& path) const;
    void record_own_write(const Path& path, std::string_view text);

    /// Forgets the file, as when its project closes.
    void clear();

private:
    /// Copies the editor's text into the last own write before the editor's file changes, if the write shares it.
    void keep_own_write_text();

    Clock clock_;
    std::optional<EditorFile> editor_file_;
    std::optional<ProjectBoundary> boundary_;
    std::optional<OwnWrite> last_own_write_;
    std::optional<std::string> save_error_;
    std::uint64_t loads_ = 0;
};

} // namespace tarvelin
