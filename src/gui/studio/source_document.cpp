#include "gui/studio/source_document.h"

#include "base/files.h"
#include "base/log.h"
#include "base/parallel.h"
#include "gui/i18n/i18n.h"
#include "gui/model/project_files.h"

#include <fmt/format.h>

namespace tarvelin {
namespace {

constexpr std::int64_t kOwnWriteWindowMillis = 600;

} // namespace

const EditorFile& SourceDocument::load(const Path& path, std::optional<ProjectBoundary> boundary) {
    keep_own_write_text();
    ++loads_;
    save_error_.reset();
    boundary_ = std::move(boundary);
    if (Result<std::string> text = boundary_ ? boundary_->read_text(path) : read_text_file(path)) {
        editor_file_ = EditorFile{path, std::move(*text), true};
        if (const Result<> writable = check_replaceable(path); !writable)
            editor_file_->unwritable = writable.error().full_text();
        else if (const Landing landing =
                     boundary_ ? boundary_->land(path, Access::Write) : Landing{path, Landing::Verdict::Inside};
                 !landing.allowed())
            editor_file_->unwritable = fmt::format("{} {}", display_path(path), landing.reason());
    } else {
        editor_file_ = EditorFile{
            path, tf("editor-read-error", {{"path", display_path(path)}, {"error", text.error().full_text()}}), false};
    }
    return *editor_file_;
}

bool SourceDocument::holds(const Path& path) const {
    return editor_file_ && same_path(editor_file_->path, path);
}

Result<bool> SourceDocument::save(std::string_view text) {
    if (!editor_file_ || !editor_file_->readable || editor_file_->unwritable || editor_file_->text == text)
        return false;
    // Recorded after the write, which the watcher reports later on this thread anyway: a failed attempt must not
    // make the previous, successful write look like someone else's.
    FileDescriptor replaced;
    const Result<> saved = boundary_ ? save_file(*boundary_, editor_file_->path, text, Durability::Cached, &replaced)
                                     : save_file(editor_file_->path, text, Durability::Cached, &replaced);
    // Freeing the blocks of the text before, on every keystroke, would wait on the disk.
    if (replaced)
        let_go_later(std::make_shared<const FileDescriptor>(std::move(replaced)));
    if (!saved) {
        log_error("auto-save failed error={} file={}", saved.error().full_text(), display_path(editor_file_->path));
        save_error_ = saved.error().full_text();
        return fail(saved.error());
    }
    editor_file_->text = text;
    save_error_.reset();
    last_own_write_ = OwnWrite{editor_file_->path, std::nullopt, clock_()};
    return true;
}

bool SourceDocument::unsaved(const std::optional<Path>& root) const {
    return save_error_ && editor_file_ && (!root || path_starts_with(editor_file_->path, *root));
}

bool SourceDocument::is_own_write(const Path& path) const {
    if (!last_own_write_ || !same_path(last_own_write_->path, path))
        return false;
    if (clock_() - last_own_write_->at_millis >= kOwnWriteWindowMillis)
        return false;
    const std::string& written = last_own_write_->text ? *last_own_write_->text : editor_file_->text;
    const Result<std::string> now_on_disk = read_file(path);
    return now_on_disk && *now_on_disk == written;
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
    ++loads_;
    editor_file_.reset();
    save_error_.reset();
}

} // namespace tarvelin
