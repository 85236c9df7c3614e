#include "gui/studio/source_document.h"

#include "base/files.h"
#include "base/heap.h"
#include "base/line_merge.h"
#include "base/log.h"
#include "base/parallel.h"
#include "base/wide_hash.h"
#include "gui/i18n/i18n.h"
#include "gui/model/project_files.h"
#include "gui/studio/background.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

namespace tarvelin {
namespace {

constexpr std::int64_t kOwnWriteWindowMillis = 600;
/// Writes that someone else's write slipped in before are merged and made again this many times at most.
constexpr int kWritesAtMost = 4;
/// The buffers of the copies of the text let go that are kept for the next: one in the save under way, one in the
/// last own write, and one spare.
constexpr std::size_t kSpareCopies = 2;
/// A buffer this much larger than its text is kept for it all the same.
constexpr std::size_t kRoomAlways = 64 * 1024;

/// Frees a text no longer needed on the pool: unmapping megabytes on the UI thread waits for the background threads'
/// page faults.
void let_go_text(std::string&& text) {
    if (!text.empty())
        background::let_go(std::make_shared<const std::string>(std::move(text)));
}

/// Makes `text` hold `value` in its own buffer where that has room, else in a new one with room to grow, the one
/// outgrown, or far larger than needed, freed on the pool: a text of megabytes that grows by a keystroke moves whole
/// otherwise, and the edit then holds it twice.
void assign_in_place(std::string& text, std::string_view value) {
    if (text.capacity() < value.size() || text.capacity() / 2 > value.size() + kRoomAlways)
        let_go_text(std::exchange(text, {}));
    assign_with_room(text, value);
}

/// `ours` and `theirs`, both edits of `base`, made into one.
struct MadeOver {
    LineMerge merge;
    bool kept_over_emptied = false;
};
MadeOver made_over(std::string_view base, std::string_view ours, std::string_view theirs) {
    // An emptied file is no edit to make over typed text: taking out every line but those typed would leave a shred
    // of both. The typed text is kept whole, and the user told.
    if (theirs.empty() && !base.empty() && ours != base)
        return {{std::string(ours), 0}, true};
    return {merge_lines(base, ours, theirs), false};
}

/// The file at `path` that someone emptied, as `look` saw it, kept open: written over by a rename, it stays where their
/// program may still write. None when another file is there by now.
std::optional<EmptiedFile> keep_emptied(const Path& path, const std::optional<ProjectBoundary>& boundary,
                                        std::string before, const std::optional<TakenStatus>& look) {
    std::optional<FileDescriptor> file = boundary ? boundary->open(path) : open_seen(path);
    struct stat status {};
    if (!file || !look || ::fstat(file->get(), &status) != 0 ||
        static_cast<std::uint64_t>(status.st_dev) != look->status.device ||
        static_cast<std::uint64_t>(status.st_ino) != look->status.inode)
        return std::nullopt;
    return EmptiedFile{std::make_shared<const FileDescriptor>(std::move(*file)), std::move(before), look};
}

/// Whether there is nothing at `path`, rather than a file that cannot be read.
bool nothing_at(const Path& path) {
    return !look_at_file(path) && errno == ENOENT;
}

} // namespace

Result<SeenFile> SourceDocument::read(const Path& path, const std::optional<ProjectBoundary>& boundary) {
    if (!boundary)
        return read_seen(path);
    // Looked at first, as `read_seen` does: a write during the read then shows as a change at the next comparison.
    std::optional<TakenStatus> look = look_at_file(path);
    TRY_ASSIGN(std::string bytes, boundary->read_text(path));
    return SeenFile{std::move(bytes), std::move(look)};
}

const EditorFile& SourceDocument::load(const Path& path, std::optional<ProjectBoundary> boundary) {
    Result<SeenFile> seen = read(path, boundary);
    return load(path, std::move(seen), std::move(boundary));
}

const EditorFile& SourceDocument::load(const Path& path, Result<SeenFile> seen,
                                       std::optional<ProjectBoundary> boundary) {
    // What a save under way wrote is the file this read is compared with.
    finish_saving();
    keep_own_write_text();
    ++revision_;
    conflicts_ = 0;
    kept_over_emptied_ = false;
    took_emptied_writes_ = false;
    took_held_open_ = false;
    read_deferred_ = false;
    const bool held = editor_file_ && editor_file_->readable && same_path(editor_file_->path, path);
    // What they wrote into the file they emptied comes before what the file holds now, which replaced it.
    if (held)
        (void)take_emptied_writes();
    else
        emptied_.reset();
    // A file deleted or moved leaves the editor as it was, its text and place, until it comes back or the user makes
    // it again.
    if (held && !seen && nothing_at(path)) {
        editor_file_->gone = true;
        return *editor_file_;
    }
    // What was typed and could not be saved is kept, made over the file's new text, as is what was typed while the
    // file was gone over what came back.
    const bool typed_unsaved = held && *editor_text_ != editor_file_->text;
    // Half of someone's write is neither shown nor made over what was typed: the file is read again once they are
    // done. Whether they still hold it open is asked only where there is typed text to make over it.
    if (held && seen && seen->look && seen->bytes != editor_file_->text) {
        const Writer writer = typed_unsaved ? writer_of(*seen->look, settling_)
                                            : (being_written(*seen->look, settling_) ? Writer::Writing : Writer::Done);
        if (writer == Writer::Writing || writer == Writer::Holding) {
            read_deferred_ = true;
            held_by_writer_ = writer == Writer::Holding;
            return *editor_file_;
        }
        took_held_open_ = writer == Writer::LongHolding;
    }
    if (typed_unsaved && !seen)
        return *editor_file_;
    if (typed_unsaved) {
        MadeOver over = made_over(editor_file_->text, *editor_text_, seen->bytes);
        conflicts_ = over.merge.conflicts;
        kept_over_emptied_ = over.kept_over_emptied;
        if (over.kept_over_emptied) {
            // The text before stays what the save compares with, and is read against: should the writer fill the
            // file before the save, theirs is then made over what was typed as any change, rather than both over
            // nothing, which would hold every line twice.
            emptied_ = keep_emptied(path, boundary, editor_file_->text, seen->look);
            editor_file_->look.reset();
        } else {
            if (took_held_open_)
                emptied_ = keep_emptied(path, boundary, seen->bytes, seen->look);
            editor_file_->text = std::move(seen->bytes);
            editor_file_->look = seen->look;
        }
        editor_file_->gone = false;
        behind_base_.reset();
        show(std::move(over.merge.text));
        return *editor_file_;
    }
    save_error_.reset();
    boundary_ = std::move(boundary);
    behind_base_.reset();
    if (seen) {
        editor_file_ = EditorFile{path, std::move(seen->bytes), seen->look, true};
        if (const Result<> writable = check_replaceable(path); !writable)
            editor_file_->unwritable = writable.error().full_text();
        else if (const Landing landing =
                     boundary_ ? boundary_->land(path, Access::Write) : Landing{path, Landing::Verdict::Inside};
                 !landing.allowed())
            editor_file_->unwritable = fmt::format("{} {}", display_path(path), landing.reason());
    } else {
        editor_file_ = EditorFile{
            path, tf("editor-read-error", {{"path", display_path(path)}, {"error", seen.error().full_text()}}),
            std::nullopt, false};
    }
    assign_in_place(writable_editor_text(), editor_file_->text);
    ++loads_;
    return *editor_file_;
}

void SourceDocument::show(std::string text) {
    editor_text_ = with_spare_buffers(std::move(text));
    ++loads_;
}

void SourceDocument::taken() {
    if (behind_base_)
        let_go_text(std::move(*behind_base_));
    behind_base_.reset();
}

bool SourceDocument::holds(const Path& path) const {
    return editor_file_ && same_path(editor_file_->path, path);
}

struct SourceDocument::SpareCopies {
    std::mutex mutex;
    std::vector<std::string> buffers;
};

SourceDocument::SourceDocument(Clock clock, Settling settling)
    : clock_(std::move(clock)), settling_(settling), spare_copies_(std::make_shared<SpareCopies>()) {
    editor_text_ = with_spare_buffers({});
}

std::string SourceDocument::spare_buffer() const {
    const std::lock_guard lock(spare_copies_->mutex);
    if (spare_copies_->buffers.empty())
        return {};
    std::string buffer = std::move(spare_copies_->buffers.back());
    spare_copies_->buffers.pop_back();
    return buffer;
}

std::shared_ptr<const std::string> SourceDocument::shared_copy(std::string_view text) const {
    std::string buffer = spare_buffer();
    // Within its capacity, the buffer's pages are already mapped.
    assign_in_place(buffer, text);
    return with_spare_buffers(std::move(buffer));
}

std::string& SourceDocument::writable_editor_text() {
    // Let go here, the text comes back as the newest of the spare buffers once nobody holds it: at once when no save or
    // own write does any longer, and then their letting go, the count's last step, comes before the writes here.
    editor_text_.reset();
    editor_text_ = with_spare_buffers(spare_buffer());
    // Made mutable by `new` in `with_spare_buffers`: only the holders saw it as const.
    return const_cast<std::string&>(*editor_text_);
}

std::shared_ptr<const std::string> SourceDocument::with_spare_buffers(std::string text) const {
    return {new std::string(std::move(text)), [spare = spare_copies_](const std::string* copy) {
                // Made mutable by `new` above: only the holders saw it as const.
                std::string kept = std::move(*const_cast<std::string*>(copy));
                delete copy;
                // The newest is kept, last: the size of the text now, and the one the editor takes back to write in.
                const std::lock_guard lock(spare->mutex);
                if (spare->buffers.size() == kSpareCopies) {
                    background::let_go(std::make_shared<const std::string>(std::move(spare->buffers.front())));
                    spare->buffers.erase(spare->buffers.begin());
                }
                spare->buffers.push_back(std::move(kept));
            }};
}

/// What a save of `save_soon` did, handed over from the thread that made it.
struct SourceDocument::Saving {
    std::optional<Result<SaveDone>> result;
    /// What the file held as seen before the save, for a save that failed.
    std::string seen;
};

SourceDocument::~SourceDocument() {
    on_saved_ = nullptr;
    finish_saving();
}

void SourceDocument::take_typed(std::string_view text) {
    // An own write too old to tell a reported change by lets go of the text it shares with the editor, which is then
    // written in place rather than copied.
    if (last_own_write_ && clock_() - last_own_write_->at_millis >= kOwnWriteWindowMillis)
        last_own_write_.reset();
    if (!behind_base_) {
        // Assigned rather than copied: the buffer of the text before serves again, unless a save still holds it.
        assign_in_place(writable_editor_text(), text);
        return;
    }
    if (*behind_base_ == text)
        return;
    // The editor still shows a text before the one it has to take: its edits since are made over that one.
    LineMerge merged = merge_lines(*behind_base_, text, *editor_text_);
    conflicts_ += merged.conflicts;
    behind_base_->assign(text);
    show(std::move(merged.text));
}

std::optional<SourceDocument::SaveWork> SourceDocument::work_to_save(bool copy_seen) {
    if (editor_file_->text == *editor_text_ || editor_file_->gone)
        return std::nullopt;
    // Copying a text of megabytes three times a keystroke would cost more than its save on the UI thread: the save
    // shares the editor's text, which the next keystroke copies only if the save still holds it.
    return SaveWork{
        editor_file_->path, boundary_,    copy_seen ? editor_file_->text : std::exchange(editor_file_->text, {}),
        editor_file_->look, editor_text_, settling_};
}

Result<bool> SourceDocument::save(std::string_view text) {
    if (!editor_file_ || !editor_file_->readable || editor_file_->unwritable)
        return false;
    finish_saving();
    conflicts_ = 0;
    kept_over_emptied_ = false;
    took_emptied_writes_ = false;
    took_held_open_ = false;
    take_typed(text);
    std::optional<SaveWork> work = work_to_save(true);
    if (!work)
        return false;
    return saved(write_over_seen(*work));
}

bool SourceDocument::save_again() {
    if (!editor_file_ || !editor_file_->readable || editor_file_->unwritable)
        return false;
    // Waiting again if the file is still being written; otherwise there is nothing to wait for.
    if (!saving()) {
        waiting_for_file_ = false;
        start_saving();
    }
    return saving();
}

Result<bool> SourceDocument::recreate() {
    if (!editor_file_ || !editor_file_->readable || editor_file_->unwritable || !editor_file_->gone)
        return false;
    finish_saving();
    conflicts_ = 0;
    kept_over_emptied_ = false;
    took_emptied_writes_ = false;
    took_held_open_ = false;
    // Written even as loaded: the file is what is missing.
    SaveWork work{editor_file_->path, boundary_, editor_file_->text, std::nullopt, editor_text_, settling_, true};
    remember_own_write({work.path, work.text, clock_()});
    return saved(write_over_seen(work));
}

bool SourceDocument::save_soon(std::string_view text) {
    if (!editor_file_ || !editor_file_->readable || editor_file_->unwritable)
        return false;
    take_typed(text);
    if (!saving())
        start_saving();
    return saving();
}

void SourceDocument::start_saving() {
    std::optional<SaveWork> work = work_to_save(false);
    if (!work)
        return;
    // Told already, before the save of what it took.
    took_emptied_writes_ = false;
    took_held_open_ = false;
    // A change the watcher reports meanwhile is this write's while the file holds what it writes.
    remember_own_write({work->path, work->text, clock_()});
    // A read of the file before the write is done may be older than what the write finds.
    ++revision_;
    auto saving = std::make_shared<Saving>();
    saves_.write(
        [saving, work = std::move(*work)]() mutable -> Result<> {
            Result<SaveDone> done = write_over_seen(work);
            // Only a failed save gives the file's text back; otherwise it is freed on this thread, with the work,
            // rather than on the UI thread, where unmapping megabytes waits for the other threads' page faults.
            if (!done)
                saving->seen = std::move(work.seen);
            saving->result = std::move(done);
            return {};
        },
        [this, saving](const Result<>&) { take_saving(*saving); });
}

void SourceDocument::take_saving(Saving& saving) {
    Result<SaveDone>& done = *saving.result;
    if (!done)
        editor_file_->text = std::move(saving.seen);
    const Path path = editor_file_->path;
    const Result<bool> result = saved(std::move(done));
    if (on_saved_)
        on_saved_(path, result);
    conflicts_ = 0;
    kept_over_emptied_ = false;
    took_emptied_writes_ = false;
    took_held_open_ = false;
    // What was typed while it wrote, or what it found made over what was typed. A file someone is writing is looked
    // at again when the window asks, once they may be done; one that is gone waits for the user.
    if (result && !waiting_for_file_ && !editor_file_->gone)
        start_saving();
}

void SourceDocument::finish_saving() {
    saves_.finish();
}

Result<bool> SourceDocument::saved(Result<SaveDone> done) {
    const Path& path = editor_file_->path;
    if (!done) {
        log_error("auto-save failed error={} file={}", done.error().full_text(), display_path(path));
        save_error_ = done.error().full_text();
        return fail(done.error());
    }
    ++revision_;
    conflicts_ += done->conflicts;
    kept_over_emptied_ = kept_over_emptied_ || done->kept_over_emptied;
    took_held_open_ = took_held_open_ || (done->held_open && !done->unsettled);
    held_by_writer_ = done->unsettled && done->held_open;
    if (done->emptied)
        emptied_ = std::move(done->emptied);
    waiting_for_file_ = done->unsettled;
    editor_file_->gone = done->gone;
    editor_file_->look = done->look;
    let_go_text(std::exchange(editor_file_->text, std::move(done->file)));
    if (done->merged) {
        log_info("merged an outside change into the editor's text file={} conflicts={}", display_path(path),
                 conflicts_);
        // Keys typed since the text this save was given are made over what the file now holds, or over what is yet
        // to be written with someone else's change.
        const std::string& made = done->unwritten ? *done->unwritten : editor_file_->text;
        std::string text;
        if (editor_text_ != done->text && *editor_text_ != *done->text) {
            LineMerge merged = merge_lines(*done->text, *editor_text_, made);
            conflicts_ += merged.conflicts;
            text = std::move(merged.text);
        } else {
            text = made;
        }
        // What the editor shows, which its edits until it takes the new text are measured against.
        if (!behind_base_)
            behind_base_ = *editor_text_;
        show(std::move(text));
    }
    // What it wrote is the text it was given, unless it merged someone else's change in.
    if (done->wrote)
        remember_own_write({path, done->merged ? nullptr : done->text, clock_()});
    if (done->error) {
        log_error("auto-save failed error={} file={}", done->error->full_text(), display_path(path));
        save_error_ = done->error->full_text();
        return fail(*done->error);
    }
    save_error_.reset();
    return done->wrote;
}

namespace {

/// What `write_merged` did: what the file holds, unless it is the text it was given, and how it then looked.
struct MergedWrite {
    std::optional<std::string> remade;
    std::optional<TakenStatus> look;
    std::size_t conflicts = 0;
    bool kept_over_emptied = false;
    /// Whether the file holds a text of this save's; otherwise it holds what someone else wrote, `remade`.
    bool wrote = false;
    /// The text made over someone's change that slipped in, in no file yet.
    std::optional<std::string> unwritten;
    /// Why a write after someone's change was found failed.
    std::optional<TarvelinError> error;
};

/// What someone wrote to the open `file` since `look`, once they are done: a program writing in place may still be
/// writing. Waits for them, but no longer than the longest settling, and then takes what is there.
Result<FileSince> settled_since(const FileDescriptor& file, const Path& path, std::string_view seen,
                                const std::optional<TakenStatus>& look, const Settling& settling) {
    using namespace std::chrono;
    const steady_clock::time_point give_up =
        steady_clock::now() + milliseconds(settling.quiet_ms + settling.emptied_ms);
    // By time alone: this wait is bounded, and asking who holds the file at each of its rounds would walk every
    // process a hundred times a second.
    const Settling by_time{settling.quiet_ms, settling.emptied_ms, 0};
    for (;;) {
        Result<FileSince> since = open_file_since_seen(file, path, seen, look, by_time);
        if (!since || since->kind != FileSince::Kind::Unsettled)
            return since;
        if (steady_clock::now() >= give_up)
            return open_file_since_seen(file, path, seen, look, Settling{0, 0, 0});
        std::this_thread::sleep_for(milliseconds(10));
    }
}

/// Writes `text`, made from the editor's text and what the file held when last compared, `seen` as it looked then.
/// The text goes in place only while the file holds `seen`: what someone wrote meanwhile, found before the rename or
/// in the file it replaced, which stays on the disk until then, is merged in and written instead. So the file holds
/// either what they wrote or a text with their change, whatever fails or ends the program. Only a failure before any
/// change of theirs was found fails the save; after it, their text is in the file and what is not yet written is
/// handed back.
Result<MergedWrite> write_merged(const Path& path, const SourceDocument::SaveWork& work, std::string_view text,
                                 std::string_view seen, std::optional<TakenStatus> look) {
    MergedWrite made;
    std::string text_made;
    std::string seen_made;
    for (int write = 1;; ++write) {
        std::optional<SeenFile> theirs;
        std::optional<TarvelinError> unjudged;
        const StillAsSeen still = [&](const FileDescriptor& file, bool replaced) {
            // A file made anew replaces nothing that was seen.
            if (!look)
                return true;
            // The file replaced is judged at once: its change time is the rename's, and the text that took its place
            // lacks their change while it waits.
            Result<FileSince> since = replaced ? open_file_since_seen(file, path, seen, look, Settling{0, 0, 0})
                                               : settled_since(file, path, seen, look, work.settling);
            if (!since) {
                // What cannot be compared is not written over.
                unjudged = since.error();
                return false;
            }
            if (since->kind != FileSince::Kind::Changed)
                return true;
            theirs = std::move(since->now);
            return false;
        };
        // Recorded after the write, which the watcher reports later on the UI thread anyway: a failed attempt must
        // not make the previous, successful write look like someone else's.
        // The file replaced is told by it from one someone wrote meanwhile, should the program end before it is judged.
        const std::optional<std::uint64_t> seen_hash = look ? std::optional(wide_hash(seen)) : std::nullopt;
        FileDescriptor replaced;
        Result<bool> placed = work.replace ? work.replace(text, still, seen_hash, &replaced)
                                           : save_file_if(work.boundary, path, text, still, seen_hash, &replaced);
        // Freeing the blocks of the text before, on every keystroke, would wait on the disk.
        if (replaced)
            let_go_later(std::make_shared<const FileDescriptor>(std::move(replaced)));
        if (placed && !*placed && unjudged)
            placed = fail(*unjudged);
        if (!placed) {
            if (write == 1 && !theirs)
                return fail(placed.error());
            // The file holds what someone else wrote, as found last; the text made over it goes back to the editor.
            const Result<SeenFile> now = SourceDocument::read(path, work.boundary);
            made.unwritten = std::string(text);
            made.remade = now ? now->bytes : std::string(seen);
            made.look = now ? now->look : look;
            made.wrote = now && now->bytes == text;
            made.error = placed.error();
            return made;
        }
        if (*placed) {
            made.wrote = true;
            made.look = look_at_file(path);
            if (write > 1)
                made.remade = std::string(text);
            return made;
        }
        MadeOver over = made_over(seen, text, theirs->bytes);
        made.conflicts += over.merge.conflicts;
        made.kept_over_emptied = made.kept_over_emptied || over.kept_over_emptied;
        // The file holds it already, or someone wrote before every attempt: then the editor takes their change, and
        // its next save writes it.
        if (over.merge.text == theirs->bytes || write == kWritesAtMost) {
            if (over.merge.text != theirs->bytes)
                made.unwritten = std::move(over.merge.text);
            made.remade = std::move(theirs->bytes);
            made.look = theirs->look;
            return made;
        }
        text_made = std::move(over.merge.text);
        seen_made = std::move(theirs->bytes);
        text = text_made;
        seen = seen_made;
        look = theirs->look;
    }
}

} // namespace

Result<SourceDocument::SaveDone> SourceDocument::write_over_seen(SaveWork& work) {
    const Path& path = work.path;
    // Someone else may have written the file since it was read or written here: their text is what the editor's
    // edits are made over, so that neither is lost.
    Result<FileSince> since = file_since_seen(path, work.seen, work.look, work.settling);
    if (!since)
        return fail(since.error().with_context(fmt::format("failed to save {}", display_path(path))));
    SaveDone done{work.text};
    // Someone still writing the file is not written over, nor a file that is gone made again unasked: the editor
    // keeps its text, and the file stays as it was seen.
    done.unsettled = since->kind == FileSince::Kind::Unsettled;
    done.held_open = since->held_open;
    done.gone = since->kind == FileSince::Kind::Gone && !work.create;
    if (done.unsettled || done.gone) {
        done.file = std::move(work.seen);
        done.look = work.look;
        return done;
    }
    const bool changed = since->kind == FileSince::Kind::Changed;
    std::string_view to_write = *done.text;
    std::string merged_text;
    if (changed) {
        MadeOver over = made_over(work.seen, *done.text, since->now.bytes);
        done.conflicts = over.merge.conflicts;
        done.kept_over_emptied = over.kept_over_emptied;
        // What a writer that still holds the file writes into it later is taken as what an emptied file's writer
        // writes: the name leads to this save's file by then.
        if (over.kept_over_emptied)
            done.emptied = keep_emptied(path, work.boundary, work.seen, since->now.look);
        else if (done.held_open)
            done.emptied = keep_emptied(path, work.boundary, since->now.bytes, since->now.look);
        if (over.merge.text == since->now.bytes) {
            // The file holds it already: as when the editor had nothing to add to someone else's change.
            done.merged = since->now.bytes != *done.text;
            done.file = std::move(since->now.bytes);
            done.look = since->now.look;
            return done;
        }
        merged_text = std::move(over.merge.text);
        to_write = merged_text;
    }
    const std::string_view on_disk = changed ? std::string_view(since->now.bytes) : std::string_view(work.seen);
    const std::optional<TakenStatus> look = since->kind == FileSince::Kind::Gone ? std::nullopt : since->now.look;
    TRY_ASSIGN(MergedWrite made, write_merged(path, work, to_write, on_disk, look));
    done.conflicts += made.conflicts;
    done.kept_over_emptied = done.kept_over_emptied || made.kept_over_emptied;
    done.look = made.look;
    done.wrote = made.wrote;
    done.error = std::move(made.error);
    const std::string_view written = made.remade ? std::string_view(*made.remade) : to_write;
    done.merged = written != *done.text || made.unwritten;
    done.unwritten = std::move(made.unwritten);
    // In the buffer of what the file held before, which it replaces: a fresh one of megabytes at each keystroke would
    // be held beside it until the save is done.
    done.file = std::move(work.seen);
    assign_in_place(done.file, written);
    return done;
}

bool SourceDocument::take_emptied_writes() {
    if (!emptied_ || !editor_file_)
        return false;
    // While it is still the file at its name, the watcher tells of what they write, and a load takes it.
    if (const std::optional<TakenStatus> named = look_at_file(editor_file_->path);
        named && named->status.device == emptied_->look->status.device &&
        named->status.inode == emptied_->look->status.inode)
        return false;
    Result<FileSince> since = open_file_since_seen(*emptied_->file, editor_file_->path, "", emptied_->look, settling_);
    if (!since || since->kind != FileSince::Kind::Changed)
        return false;
    MadeOver over = made_over(emptied_->before, *editor_text_, since->now.bytes);
    emptied_->before = std::move(since->now.bytes);
    emptied_->look = since->now.look;
    if (over.merge.text == *editor_text_)
        return false;
    conflicts_ += over.merge.conflicts;
    log_info("took what another program wrote into the file it emptied file={} conflicts={}",
             display_path(editor_file_->path), over.merge.conflicts);
    // What the editor shows, which its edits until it takes the new text are measured against.
    if (!behind_base_)
        behind_base_ = *editor_text_;
    show(std::move(over.merge.text));
    took_emptied_writes_ = true;
    return true;
}

bool SourceDocument::unsaved(const std::optional<Path>& root) const {
    const bool in_no_file =
        save_error_ || waiting_for_file_ || (editor_file_ && editor_file_->readable && editor_file_->gone);
    return in_no_file && editor_file_ && (!root || path_starts_with(editor_file_->path, *root));
}

std::string SourceDocument::why_unsaved() const {
    if (save_error_)
        return *save_error_;
    return t(editor_file_ && editor_file_->gone ? "editor-unsaved-gone" : "editor-unsaved-being-written");
}

bool SourceDocument::is_own_write(const Path& path) const {
    const std::shared_ptr<const std::string> written = own_write_to_compare(path);
    if (!written)
        return false;
    // A piece at a time: a file of megabytes read whole is as large a buffer again, at each change reported.
    return file_holds(path, *written);
}

std::shared_ptr<const std::string> SourceDocument::own_write_to_compare(const Path& path) const {
    if (!last_own_write_ || !same_path(last_own_write_->path, path))
        return nullptr;
    if (clock_() - last_own_write_->at_millis >= kOwnWriteWindowMillis)
        return nullptr;
    return last_own_write_->text ? last_own_write_->text : shared_copy(editor_file_->text);
}

void SourceDocument::record_own_write(const Path& path, std::string_view text) {
    remember_own_write({path, std::make_shared<const std::string>(text), clock_()});
}

void SourceDocument::remember_own_write(OwnWrite write) {
    // The text before may be the last copy of megabytes, freed on the pool as the file's text is.
    if (last_own_write_ && last_own_write_->text)
        background::let_go(std::move(last_own_write_->text));
    last_own_write_ = std::move(write);
}

void SourceDocument::keep_own_write_text() {
    if (last_own_write_ && !last_own_write_->text && editor_file_)
        last_own_write_->text = shared_copy(editor_file_->text);
}

void SourceDocument::clear() {
    finish_saving();
    keep_own_write_text();
    ++revision_;
    ++loads_;
    editor_file_.reset();
    editor_text_ = with_spare_buffers({});
    behind_base_.reset();
    save_error_.reset();
    waiting_for_file_ = false;
    emptied_.reset();
}

} // namespace tarvelin
