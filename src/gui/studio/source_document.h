#pragma once

#include "base/clock.h"
#include "base/files.h"
#include "base/paths.h"
#include "base/result.h"
#include "base/seen_file.h"
#include "core/compile/boundary.h"
#include "gui/studio/background_writes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tarvelin {

/// The file in the source editor and the text it had when last loaded or saved.
struct EditorFile {
    Path path;
    std::string text;
    /// How the file looked when `text` was read or written: a save first makes sure it still holds `text`.
    std::optional<TakenStatus> look{};
    /// False when the file could not be read: the editor then shows why, read-only, and nothing is ever saved.
    bool readable = true;
    /// Why the file cannot be saved, as found when it was loaded: the editor then shows it read-only, and why.
    std::optional<std::string> unwritable{};
    /// The file was deleted or moved since it was loaded: what is typed stays in the editor, and the file is made
    /// again only when the user asks (`SourceDocument::recreate`).
    bool gone = false;
};

/// A file someone else emptied while the editor held typed text, which the editor's text then replaced: their program
/// may still write into the file it emptied, which no name leads to any more, however long it paused first.
struct EmptiedFile {
    std::shared_ptr<const FileDescriptor> file;
    /// What it held before they emptied it, or what was last taken of what they wrote into it since.
    std::string before;
    std::optional<TakenStatus> look;
};

/// The last file this window wrote, with what it wrote and when.
struct OwnWrite {
    Path path;
    /// None while the editor's file holds what was written, which is then not copied a second time; shared with the
    /// save that wrote it otherwise.
    std::shared_ptr<const std::string> text;
    std::int64_t at_millis = 0;
};

/// The source editor's file: loading it, auto-saving every change to exactly the file that was loaded, and telling
/// the window's own writes from changes made outside. The editor and the file may each change the text: a save first
/// takes what someone else wrote since, a reload keeps what was typed and not saved, and the editor then takes the
/// text both make together (`editor_text`).
class SourceDocument {
public:
    using Clock = std::function<std::int64_t()>;
    explicit SourceDocument(Clock clock = now_millis, Settling settling = {});
    /// Waits for a save under way and writes what was typed after it, so that no keystroke is lost with the window.
    ~SourceDocument();
    SourceDocument(const SourceDocument&) = delete;
    SourceDocument& operator=(const SourceDocument&) = delete;

    /// Reads a file for the editor. A file that is not readable UTF-8 gives the reason instead, and stays unsaved. A
    /// file of a project is read and saved within the project's `boundary`, as its compile reads and writes. Loading
    /// the file the editor holds again keeps what was typed and not saved, merged with the file's new text.
    const EditorFile& load(const Path& path, std::optional<ProjectBoundary> boundary = std::nullopt);
    /// `load` with the file already read, elsewhere, by `read` within a boundary of the same project.
    const EditorFile& load(const Path& path, Result<SeenFile> read, std::optional<ProjectBoundary> boundary);
    /// How the editor reads a file: within the project's `boundary`, when it is a project's, as its compile reads it.
    /// For any thread.
    static Result<SeenFile> read(const Path& path, const std::optional<ProjectBoundary>& boundary);
    /// Changes with every load, save and clearing: a file read for the editor before is stale once it changed.
    std::uint64_t revision() const { return revision_; }
    const std::optional<EditorFile>& editor_file() const { return editor_file_; }
    /// Whether the editor holds this file, as loaded from disk.
    bool holds(const Path& path) const;
    /// Counts the times the editor has to take `editor_text`: each load, and each save or reload that merged the
    /// editor's text with someone else's. Otherwise the editor keeps the user's text.
    std::uint64_t loads() const { return loads_; }
    /// The text the editor holds, or has to take.
    const std::string& editor_text() const { return *editor_text_; }
    /// The editor now shows `editor_text`.
    void taken();

    /// Called on the UI thread when a save made by `save_soon` is done: whether it wrote the file, or why it failed.
    using Saved = std::function<void(const Path& path, const Result<bool>& saved)>;
    void on_saved(Saved saved) { on_saved_ = std::move(saved); }
    /// `save` in the background, so that the keystroke never waits on the disk: the editor's text is written once the
    /// save under way is done, and keys typed meanwhile are made over whatever that save found. False when there is
    /// nothing to write.
    bool save_soon(std::string_view text);
    const Settling& settling() const { return settling_; }
    /// Whether a save of `save_soon` is under way or waiting for one.
    bool saving() const { return saves_.writing(); }
    /// Whether the last save found someone else still writing the file and wrote nothing: `save_again` once they have
    /// left it alone.
    bool waiting_for_file() const { return waiting_for_file_; }
    /// Whether the last load found someone else still writing the file and took nothing of it: load it again once
    /// they have left it alone.
    bool read_deferred() const { return read_deferred_; }
    /// Starts a save of what the editor holds, as after a keystroke, without one.
    bool save_again();
    /// Writes the editor's text to its file that was deleted or moved, as the user asked: true once written.
    Result<bool> recreate();
    /// Waits for the saves of `save_soon` to be done, as before another file is loaded.
    void finish_saving();

    /// Saves the editor's text if it differs from what the file was given last. False when nothing was written. If
    /// someone else wrote the file since it was last read or written here, their change is kept and the editor's
    /// edits since are made over it, and the editor has to take the result. On failure the error stays, for the
    /// diagnostics, until a save succeeds or the file is loaded again.
    Result<bool> save(std::string_view text);
    /// How many places the last save or load found changed both in the editor and on disk, where both texts are kept.
    std::size_t conflicts() const { return conflicts_; }
    /// Whether the last save or load found the file emptied by someone else while the editor held typed text, which
    /// it then kept whole rather than take out every line but those typed.
    bool kept_over_emptied() const { return kept_over_emptied_; }
    /// Whether the last load, or `take_emptied_writes`, took what someone wrote into the file they emptied.
    bool took_emptied_writes() const { return took_emptied_writes_; }
    /// Whether the last save or load took a change of a file that another process, after leaving it alone for longer
    /// than `Settling::held_ms`, still held open for writing: what it writes later comes as a change of its own.
    bool took_held_open() const { return took_held_open_; }
    /// Whether what the editor waits for, as `waiting_for_file` or `read_deferred` tell, is another process that holds
    /// the file open for writing: looked at less often than a file just written, as every look walks the process table.
    bool held_by_writer() const { return held_by_writer_; }
    /// Whether a file that someone else emptied is watched for what they write into it yet (`take_emptied_writes`).
    bool watching_emptied() const { return emptied_.has_value(); }
    /// Makes what someone wrote into the file they emptied, since the editor's text replaced it, over the editor's
    /// text, once they left it alone: true when the editor has to take `editor_text`, which is then to be saved.
    bool take_emptied_writes();
    /// Why the last save of the editor's file failed, while it is unsaved.
    const std::optional<std::string>& save_error() const { return save_error_; }
    /// Whether the editor holds typed text that is in no file, below `root` when given, or a file that is gone:
    /// closing it loses that text.
    bool unsaved(const std::optional<Path>& root = std::nullopt) const;
    /// Why the editor's text is in no file, while it is unsaved.
    std::string why_unsaved() const;

    /// Whether a reported change of `path` is this window's own recent write: the file still holds what was written,
    /// less than 600 ms ago. A checkout or `sed` right after a save changes the bytes, and so is never taken for one.
    bool is_own_write(const Path& path) const;
    /// What the file must still hold for a reported change of `path` to be this window's own recent write, as
    /// `is_own_write` tells: none when it cannot be one. For comparing away from the UI thread.
    std::shared_ptr<const std::string> own_write_to_compare(const Path& path) const;
    void record_own_write(const Path& path, std::string_view text);

    /// Forgets the file, as when its project closes.
    void clear();

    /// What a save writes and over what: on any thread.
    struct SaveWork {
        Path path;
        std::optional<ProjectBoundary> boundary;
        /// The file as last read or written here.
        std::string seen;
        std::optional<TakenStatus> look;
        std::shared_ptr<const std::string> text;
        Settling settling{};
        /// Whether a file that is gone is made again.
        bool create = false;
        /// Replaces the file with a text while `still` allows, as `replace_file_if_at` does with `seen`, leaving the
        /// file replaced open: through the boundary, or the path as given, when none is set.
        std::function<Result<bool>(std::string_view text, const StillAsSeen& still, std::optional<std::uint64_t> seen,
                                   FileDescriptor* replaced)>
            replace{};
    };
    /// What a save did.
    struct SaveDone {
        /// What it was to write.
        std::shared_ptr<const std::string> text;
        /// What the file then holds.
        std::string file;
        /// Whether someone else's change made `file` other than `text`.
        bool merged = false;
        std::optional<TakenStatus> look;
        std::size_t conflicts = 0;
        /// False when the file holds no text of this save's: what it was to hold was there already, or someone else's
        /// change, which the text then goes back to the editor to be made over.
        bool wrote = false;
        /// Someone else was still writing the file, or it was gone and not to be made again: nothing was written, and
        /// `file` and `look` are what was seen before.
        bool unsettled = false;
        bool gone = false;
        bool kept_over_emptied = false;
        /// Whether another process held the file open for writing: it was waited for while `unsettled`, else it had
        /// left the file alone for long and its change was made over all the same.
        bool held_open = false;
        /// The file someone emptied that this save replaced, kept open for what they may still write into it.
        std::optional<EmptiedFile> emptied;
        /// Someone else's change made over the editor's text that the file does not hold yet, as when the write after
        /// it was found failed or someone wrote before every attempt: the editor takes it, and its next save writes it.
        std::optional<std::string> unwritten;
        /// Why the write after someone's change was found failed: the file then holds `file`, their text.
        std::optional<TarvelinError> error;
    };
    /// Writes `work.text` if the file still holds what was seen of it; otherwise makes it over what the file holds
    /// now, and writes that unless it is what the file holds. A write takes the buffer of `work.seen` for `file`; a
    /// failure leaves it as it was.
    static Result<SaveDone> write_over_seen(SaveWork& work);

private:
    struct Saving;
    /// A copy of `text` to share with other threads, made in the buffer of a copy let go before if there is one: a
    /// fresh copy of megabytes at each keystroke maps its pages afresh, and each page fault waits on the process's
    /// memory map while the pool's threads fault in theirs.
    std::shared_ptr<const std::string> shared_copy(std::string_view text) const;
    /// One of the buffers of the copies let go, or none.
    std::string spare_buffer() const;
    /// `text`, shared, its buffer given back to the spare ones once no one holds it.
    std::shared_ptr<const std::string> with_spare_buffers(std::string text) const;
    /// The editor's text to write in place: its own buffer unless a save or an own write still holds it, else a spare
    /// one, whose bytes are then left to the caller to set.
    std::string& writable_editor_text();
    /// Takes `write` as the last own write.
    void remember_own_write(OwnWrite write);
    /// Copies the editor's text into the last own write before the editor's file changes, if the write shares it.
    void keep_own_write_text();
    /// Takes the editor's `text` as what the file is to hold, made over what it shows if the editor is behind.
    void take_typed(std::string_view text);
    /// What a save of the editor's text would write, or none when the file holds it or is gone. The file's text is
    /// moved into it unless `copy_seen`: a save that fails gives it back.
    std::optional<SaveWork> work_to_save(bool copy_seen);
    /// Takes over what a save did.
    Result<bool> saved(Result<SaveDone> done);
    /// Starts the next save of `save_soon`, if there is anything to write.
    void start_saving();
    /// Takes over what a save of `save_soon` did, and starts the next.
    void take_saving(Saving& saving);
    /// The editor has to take `text`.
    void show(std::string text);

    Clock clock_;
    Settling settling_;
    std::optional<EditorFile> editor_file_;
    std::optional<ProjectBoundary> boundary_;
    /// Shared with the save that writes it and the last own write, never empty. Written only on the UI thread, and
    /// only while no one else holds it.
    std::shared_ptr<const std::string> editor_text_;
    /// While the editor has yet to take `editor_text_`: the editor's text as it last told it, which its edits since
    /// are measured against. Otherwise the editor shows `editor_text_`.
    std::optional<std::string> behind_base_;
    std::size_t conflicts_ = 0;
    bool kept_over_emptied_ = false;
    bool took_emptied_writes_ = false;
    bool took_held_open_ = false;
    bool held_by_writer_ = false;
    bool waiting_for_file_ = false;
    bool read_deferred_ = false;
    std::optional<OwnWrite> last_own_write_;
    std::optional<EmptiedFile> emptied_;
    std::optional<std::string> save_error_;
    std::uint64_t loads_ = 0;
    std::uint64_t revision_ = 0;
    /// The saves of `save_soon`, one at a time, each made over what the one before found.
    BackgroundWrites saves_;
    Saved on_saved_;
    struct SpareCopies;
    /// Shared with the copies, which give their buffers back here as they are let go, on whichever thread.
    std::shared_ptr<SpareCopies> spare_copies_;
};

} // namespace tarvelin
