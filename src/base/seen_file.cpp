#include "base/seen_file.h"

#include "base/files.h"
#include "base/utf8.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

namespace tarvelin {
namespace {

Result<FileSince> compared(std::optional<TakenStatus> look, Result<std::string> read, const Path& shown,
                           std::string_view bytes, const Settling& settling) {
    if (!read)
        return fail(read.error());
    // Bytes equal to those seen are text already: checked again, they took as long as their read at each keystroke's
    // save of a large file, which compares the file twice.
    if (*read == bytes) {
        // The buffer serves the next read of a file of its size, as the next keystroke's.
        give_back_read_buffer(std::move(*read));
        return FileSince{FileSince::Kind::Same, {{}, look}};
    }
    // Half a write is neither taken nor told as bytes that are not text: its writer is not done.
    if (look && being_written(*look, settling)) {
        give_back_read_buffer(std::move(*read));
        return FileSince{FileSince::Kind::Unsettled, {{}, look}};
    }
    if (!is_valid_utf8(*read))
        return fail(TarvelinError::io(shown, "stream did not contain valid UTF-8"));
    return FileSince{FileSince::Kind::Changed, {std::move(*read), look}};
}

std::int64_t now_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

bool being_written(const TakenStatus& look, const Settling& settling) {
    // The change time, which every write stamps and no one can set, tells how long ago the last write was.
    const std::int64_t quiet_ms = look.status.size == 0 ? settling.emptied_ms : settling.quiet_ms;
    return look.taken_ns - look.status.ctime_ns < quiet_ms * 1'000'000;
}

Result<SeenFile> read_seen(const Path& path) {
    std::optional<TakenStatus> look = look_at_file(path);
    TRY_ASSIGN(std::string bytes, read_text_file(path));
    return SeenFile{std::move(bytes), look};
}

bool still_as_read(const Path& path, const SeenFile& seen) {
    const std::optional<TakenStatus> now = look_at_file(path);
    return now && seen.look && now->status == seen.look->status;
}

std::optional<FileDescriptor> open_seen(const Path& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return file;
}

SeenFile seen_written(const Path& path, std::string bytes) {
    return {std::move(bytes), look_at_file(path)};
}

Result<FileSince> file_since_seen(const Path& path, std::string_view bytes, const std::optional<TakenStatus>& look,
                                  const Settling& settling) {
    std::optional<TakenStatus> now = look_at_file(path);
    if (!now && errno == ENOENT)
        return FileSince{FileSince::Kind::Gone, {}};
    if (now && look && look->settled() && now->status == look->status)
        return FileSince{FileSince::Kind::Same, {{}, now}};
    // Most often the file holds what this program wrote there a keystroke before: told a piece at a time, as reading a
    // file of megabytes whole into a buffer of its size took about as long as writing it.
    if (file_holds(path, bytes))
        return FileSince{FileSince::Kind::Same, {{}, now}};
    return compared(now, read_file(path), path, bytes, settling);
}

Result<FileSince> open_file_since_seen(const FileDescriptor& file, const Path& shown, std::string_view bytes,
                                       const std::optional<TakenStatus>& look, const Settling& settling) {
    const std::int64_t taken_ns = now_ns();
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0)
        return FileSince{FileSince::Kind::Gone, {}};
    // The file that was there when seen, with the same times and size: no one wrote it since.
    const FileStatus now{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                         static_cast<std::int64_t>(status.st_size),
                         static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
                         static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec};
    if (look && now == look->status)
        return FileSince{FileSince::Kind::Same, {{}, look}};
    if (holds_bytes(file, bytes))
        return FileSince{FileSince::Kind::Same, {}};
    return compared(TakenStatus{now, taken_ns}, read_open_file(file, shown), shown, bytes, settling);
}

} // namespace tarvelin
