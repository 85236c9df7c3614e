#include "gui/studio/source_document.h"

#include "base/files.h"
#include "base/line_merge.h"
#include "base/log.h"
#include "base/parallel.h"
#include "gui/i18n/i18n.h"
#include "gui/model/project_files.h"

#include <fmt/format.h>

namespace tarvelin {
namespace {

constexpr std::int64_t kOwnWriteWindowMillis = 600;
/// Writes that someone else's write slipped in before are merged and made again this many times at most.
constexpr int kWritesAtMost = 4;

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
    keep_own_write_text();
    ++revision_;
    conflicts_ = 0;
    // What was typed and could not be saved is kept, made over the file's new text.
    const bool typed_unsaved = editor_file_ && editor_file_->readable && same_path(editor_file_->path, path) &&
                               editor_text_ != editor_file_->text;
    if (typed_unsaved && !seen)
        return *editor_file_;
    if (typed_unsaved) {
        LineMerge merged = merge_lines(behind_base_ ? *behind_base_ : editor_file_->text, editor_text_, seen->bytes);
        conflicts_ = merged.conflicts;
        editor_file_->text = std::move(seen->bytes);
        editor_file_->look = seen->look;
        behind_base_.reset();
        show(std::move(merged.text));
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
    show(editor_file_->text);
    return *editor_file_;
}

void SourceDocument::show(std::string text) {
    editor_text_ = std::move(text);
    ++loads_;
}

void SourceDocument::taken() {
    if (editor_file_ && editor_text_ == editor_file_->text)
        behind_base_.reset();
}

bool SourceDocument::holds(const Path& path) const {
    return editor_file_ && same_path(editor_file_->path, path);
}

Result<bool> SourceDocument::save(std::string_view text) {
    if (!editor_file_ || !editor_file_->readable || editor_file_->unwritable)
        return false;
    // Assigned rather than copied: the buffer of the text before serves again.
    editor_text_.assign(text);
    if (editor_file_->text == text)
        return false;
    conflicts_ = 0;
    const Path& path = editor_file_->path;
    const auto failed = [&](const TarvelinError& error) -> Result<bool> {
        log_error("auto-save failed error={} file={}", error.full_text(), display_path(path));
        save_error_ = error.full_text();
        return fail(error);
    };
    // Someone else may have written the file since it was read or written here: their text is what the editor's
    // edits are made over, so that neither is lost.
    Result<FileSince> since = file_since_seen(path, editor_file_->text, editor_file_->look);
    if (!since)
        return failed(since.error().with_context(fmt::format("failed to save {}", display_path(path))));
    const bool changed = since->kind == FileSince::Kind::Changed;
    const std::string& on_disk = changed ? since->now.bytes : editor_file_->text;
    std::optional<LineMerge> merged;
    if (changed || behind_base_) {
        merged = merge_lines(behind_base_ ? *behind_base_ : editor_file_->text, text, on_disk);
        conflicts_ = merged->conflicts;
    }
    const std::string_view to_write = merged ? std::string_view(merged->text) : text;
    const std::optional<TakenStatus> look = since->kind == FileSince::Kind::Gone ? std::nullopt : since->now.look;
    Result<std::optional<std::string>> remade = write_merged(to_write, on_disk, look);
    if (!remade)
        return failed(remade.error());
    const std::string_view written = *remade ? std::string_view(**remade) : to_write;
    ++revision_;
    if (written == text) {
        behind_base_.reset();
        editor_file_->text.assign(text);
    } else {
        log_info("merged an outside change into the editor's text file={} conflicts={}", display_path(path),
                 conflicts_);
        behind_base_ = std::string(text);
        editor_file_->text.assign(written);
        show(editor_file_->text);
    }
    save_error_.reset();
    last_own_write_ = OwnWrite{path, std::nullopt, clock_()};
    return true;
}

Result<std::optional<std::string>> SourceDocument::write_merged(std::string_view text, std::string_view seen,
                                                                std::optional<TakenStatus> look) {
    std::optional<std::string> remade;
    std::string before; // what the last write replaced, when it was a write of ours
    for (int write = 1;; ++write) {
        // Recorded after the write, which the watcher reports later on this thread anyway: a failed attempt must not
        // make the previous, successful write look like someone else's.
        FileDescriptor replaced;
        TRY(boundary_ ? save_file(*boundary_, editor_file_->path, text, Durability::Cached, &replaced)
                      : save_file(editor_file_->path, text, Durability::Cached, &replaced));
        std::optional<TakenStatus> written = look_at_file(editor_file_->path);
        // The file replaced is the one compared, unless someone wrote it in between: then theirs is merged in too.
        Result<FileSince> slipped_in =
            look ? open_file_since_seen(replaced, editor_file_->path, seen, look) : Result<FileSince>(FileSince{});
        // Freeing the blocks of the text before, on every keystroke, would wait on the disk.
        if (replaced)
            let_go_later(std::make_shared<const FileDescriptor>(std::move(replaced)));
        if (write < kWritesAtMost && slipped_in && slipped_in->kind == FileSince::Kind::Changed) {
            LineMerge merged = merge_lines(seen, text, slipped_in->now.bytes);
            conflicts_ += merged.conflicts;
            before.assign(text);
            remade = std::move(merged.text);
            text = *remade;
            seen = before;
            look = written;
            continue;
        }
        editor_file_->look = written;
        return remade;
    }
}

bool SourceDocument::unsaved(const std::optional<Path>& root) const {
    return save_error_ && editor_file_ && (!root || path_starts_with(editor_file_->path, *root));
}

bool SourceDocument::is_own_write(const Path& path) const {
    const std::optional<std::string> written = own_write_to_compare(path);
    if (!written)
        return false;
    const Result<std::string> now_on_disk = read_file(path);
    return now_on_disk && *now_on_disk == *written;
}

std::optional<std::string> SourceDocument::own_write_to_compare(const Path& path) const {
    if (!last_own_write_ || !same_path(last_own_write_->path, path))
        return std::nullopt;
    if (clock_() - last_own_write_->at_millis >= kOwnWriteWindowMillis)
        return std::nullopt;
    return last_own_write_->text ? *last_own_write_->text : editor_file_->text;
}

void SourceDocument::record_own_write(const Path& path, std::string_view text) {
    last_own_write_ = OwnWrite{path, std::string(text), clock_()};
}

void SourceDocument::keep_own_write_text() {
    if (last_own_write_ && !last_own_write_->text && editor_file_)
        last_own_write_->text = editor_file_->text;
}

void SourceDocument::clear() {
    keep_own_write_text();
    ++revision_;
    ++loads_;
    editor_file_.reset();
    editor_text_.clear();
    behind_base_.reset();
    save_error_.reset();
}

} // namespace tarvelin
