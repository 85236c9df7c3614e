#include "base/seen_file.h"

#include "base/files.h"
#include "base/utf8.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <ctime>
#include <memory>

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
    const Writer writer = look ? writer_of(*look, settling) : Writer::Done;
    if (writer == Writer::Writing || writer == Writer::Holding) {
        give_back_read_buffer(std::move(*read));
        return FileSince{FileSince::Kind::Unsettled, {{}, look}, writer == Writer::Holding};
    }
    if (!is_valid_utf8(*read))
        return fail(TarvelinError::io(shown, "stream did not contain valid UTF-8"));
    return FileSince{FileSince::Kind::Changed, {std::move(*read), look}, writer == Writer::LongHolding};
}

struct CloseListing {
    void operator()(DIR* listing) const { ::closedir(listing); }
};
using Listing = std::unique_ptr<DIR, CloseListing>;

/// The folder `name` in the open folder `folder`, listed; none where it cannot be opened.
Listing list_folder(int folder, const char* name) {
    const int opened = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Listing listing(opened < 0 ? nullptr : ::fdopendir(opened));
    if (opened >= 0 && !listing)
        ::close(opened);
    return listing;
}

/// An entry's name as a number, as the process table names processes and descriptors; none for any other name.
std::optional<long> number_named(const char* name) {
    long number = 0;
    const std::string_view text(name);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

/// Whether the descriptor the process table's `fdinfo` entry `name` tells of is open for writing: its `flags` line
/// gives the open flags in octal.
bool open_for_writing(int process, const std::string& name) {
    const FileDescriptor info(::openat(process, name.c_str(), O_RDONLY | O_CLOEXEC));
    char text[512];
    const ssize_t got = info ? ::read(info.get(), text, sizeof text) : -1;
    if (got <= 0)
        return false;
    const std::string_view read(text, static_cast<std::size_t>(got));
    const std::size_t at = read.find("flags:");
    if (at == std::string_view::npos)
        return false;
    std::size_t from = at + 6;
    while (from < read.size() && (read[from] == '\t' || read[from] == ' '))
        ++from;
    unsigned flags = 0;
    if (std::from_chars(read.data() + from, read.data() + read.size(), flags, 8).ec != std::errc{})
        return false;
    return (flags & O_ACCMODE) != O_RDONLY;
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

std::optional<bool> held_open_for_writing(const FileStatus& status) {
    const Listing processes = list_folder(AT_FDCWD, "/proc");
    if (!processes)
        return std::nullopt;
    const int table = ::dirfd(processes.get());
    const long own = ::getpid();
    for (;;) {
        errno = 0;
        const dirent* process = ::readdir(processes.get());
        if (!process)
            return errno == 0 ? std::optional(false) : std::nullopt;
        const std::optional<long> pid = number_named(process->d_name);
        if (!pid || *pid == own)
            continue;
        // Another user's descriptors are closed to us, and a process may end while it is looked at: neither writes
        // this user's file.
        const std::string folder(process->d_name);
        const Listing descriptors = list_folder(table, (folder + "/fd").c_str());
        if (!descriptors)
            continue;
        const int listed = ::dirfd(descriptors.get());
        while (const dirent* descriptor = ::readdir(descriptors.get())) {
            struct stat opened {};
            if (!number_named(descriptor->d_name) || ::fstatat(listed, descriptor->d_name, &opened, 0) != 0 ||
                static_cast<std::uint64_t>(opened.st_ino) != status.inode ||
                static_cast<std::uint64_t>(opened.st_dev) != status.device)
                continue;
            if (open_for_writing(table, folder + "/fdinfo/" + descriptor->d_name))
                return true;
        }
    }
}

Writer writer_of(const TakenStatus& look, const Settling& settling) {
    if (being_written(look, settling))
        return Writer::Writing;
    if (settling.held_ms <= 0)
        return Writer::Done;
    // A look that fails knows nothing, and leaves the file to be judged by time, as one no one holds.
    const std::optional<bool> held = held_open_for_writing(look.status);
    if (!held || !*held)
        return Writer::Done;
    return look.taken_ns - look.status.ctime_ns < settling.held_ms * 1'000'000 ? Writer::Holding : Writer::LongHolding;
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
