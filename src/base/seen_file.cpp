#include "base/seen_file.h"

#include "base/files.h"
#include "base/utf8.h"

#include <sys/stat.h>

#include <cerrno>

namespace tarvelin {
namespace {

bool same_status(const std::optional<TakenStatus>& now, const SeenFile& seen) {
    return now && seen.look && seen.look->settled() && now->status == seen.look->status;
}

Result<FileSince> compared(std::optional<TakenStatus> look, Result<std::string> bytes, const Path& shown,
                           const SeenFile& seen) {
    if (!bytes)
        return fail(bytes.error());
    if (!is_valid_utf8(*bytes))
        return fail(TarvelinError::io(shown, "stream did not contain valid UTF-8"));
    const FileSince::Kind kind = *bytes == seen.bytes ? FileSince::Kind::Same : FileSince::Kind::Changed;
    return FileSince{kind, {std::move(*bytes), look}};
}

} // namespace

Result<SeenFile> read_seen(const Path& path) {
    std::optional<TakenStatus> look = look_at_file(path);
    TRY_ASSIGN(std::string bytes, read_text_file(path));
    return SeenFile{std::move(bytes), look};
}

SeenFile seen_written(const Path& path, std::string bytes) {
    return {std::move(bytes), look_at_file(path)};
}

Result<FileSince> file_since_seen(const Path& path, const SeenFile& seen) {
    std::optional<TakenStatus> look = look_at_file(path);
    if (!look && errno == ENOENT)
        return FileSince{FileSince::Kind::Gone, {}};
    if (same_status(look, seen))
        return FileSince{FileSince::Kind::Same, {seen.bytes, look}};
    return compared(look, read_file(path), path, seen);
}

Result<FileSince> open_file_since_seen(const FileDescriptor& file, const Path& shown, const SeenFile& seen) {
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0)
        return FileSince{FileSince::Kind::Gone, {}};
    // The file that was there when seen, with the same times and size: no one wrote it since.
    const FileStatus now{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                         static_cast<std::int64_t>(status.st_size),
                         static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
                         static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec};
    if (seen.look && now == seen.look->status)
        return FileSince{FileSince::Kind::Same, seen};
    return compared(std::nullopt, read_open_file(file, shown), shown, seen);
}

} // namespace tarvelin
