#include "base/files.h"

#include "base/file_descriptor.h"
#include "base/utf8.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace tarvelin {
namespace {

// The bool functions here answer false with `errno` set, so that their callers name the user's path in the error.

bool write_all(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno != EINTR)
            return false;
        bytes.remove_prefix(std::max<ssize_t>(written, 0));
    }
    return true;
}

bool rename_exclusively(const Path& from, const Path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // Some network and FUSE file systems lack the flag; looking first is the best they allow.
    if (struct stat existing{}; ::lstat(to.c_str(), &existing) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

/// A temporary sibling of a file, gone again when this is destroyed, be it by renaming or by removal.
class TemporaryFile {
public:
    explicit TemporaryFile(const Path& destination) : path_(temp_output_path(destination)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (created_)
            ::unlink(path_.c_str());
    }

    const Path& path() const { return path_; }

    /// Creates the file, with the owner and mode of `model` if there is one.
    bool write(std::string_view contents, const struct stat* model, Durability durability) {
        // O_EXCL never follows a link that somebody planted under this predictable name.
        FileDescriptor file(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, model ? 0600 : 0666));
        created_ = static_cast<bool>(file);
        if (!file)
            return false;
        if (model) {
            // Best effort: only root may give a file away, and some file systems have no modes.
            std::ignore = ::fchown(file.get(), model->st_uid, model->st_gid);
            ::fchmod(file.get(), model->st_mode & 07777);
        }
        return write_all(file.get(), contents) && (durability == Durability::Cached || ::fsync(file.get()) == 0) &&
               ::close(file.release()) == 0;
    }

private:
    Path path_;
    bool created_ = false;
};

} // namespace

Result<std::string> read_file(const Path& path) {
    // O_NONBLOCK: opening a named pipe would otherwise wait for a writer for ever.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0)
        return fail(TarvelinError::io_from_errno(path));
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))
        return fail(TarvelinError::io(path, "not a regular file"));

    // One byte more than expected, so that the usual case ends without growing the buffer.
    std::string bytes(S_ISREG(status.st_mode) ? status.st_size + 1 : 1, '\0');
    for (std::size_t filled = 0;;) {
        if (filled == bytes.size())
            bytes.resize(2 * filled);
        const ssize_t count = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (count == 0) {
            bytes.resize(filled);
            return bytes;
        }
        if (count < 0 && errno != EINTR)
            return fail(TarvelinError::io_from_errno(path));
        filled += std::max<ssize_t>(count, 0);
    }
}

Result<std::string> read_text_file(const Path& path) {
    Result<std::string> text = read_file(path);
    if (text && !is_valid_utf8(*text))
        return fail(TarvelinError::io(path, "stream did not contain valid UTF-8"));
    return text;
}

namespace {

Result<> check_destination(const Path& path, const Path& destination, const struct stat* existing) {
    if (existing && !S_ISREG(existing->st_mode) && !S_ISDIR(existing->st_mode))
        return fail(TarvelinError::io(path, "not a regular file"));
    // Renaming needs only the folder's permission, and would ignore the file's.
    if (existing && ::access(destination.c_str(), W_OK) != 0)
        return fail(TarvelinError::io_from_errno(path));
    return {};
}

} // namespace

Result<> check_replaceable(const Path& path) {
    const Path destination = resolved_path(path);
    struct stat existing {};
    const bool exists = ::stat(destination.c_str(), &existing) == 0;
    TRY(check_destination(path, destination, exists ? &existing : nullptr));
    // The temporary sibling is made in the folder, which a read-only mount refuses even to root.
    const Path folder = destination.has_parent_path() ? destination.parent_path() : Path(".");
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return fail(TarvelinError::io_from_errno(path));
    return {};
}

Result<> replace_file(const Path& path, std::string_view contents, Durability durability) {
    const Path destination = resolved_path(path);
    struct stat existing {};
    const bool exists = ::stat(destination.c_str(), &existing) == 0;
    TRY(check_destination(path, destination, exists ? &existing : nullptr));

    TemporaryFile temporary(destination);
    if (!temporary.write(contents, exists ? &existing : nullptr, durability) ||
        ::rename(temporary.path().c_str(), destination.c_str()) != 0)
        return fail(TarvelinError::io_from_errno(path));
    return {};
}

Result<> create_new_file(const Path& path, std::string_view contents) {
    TemporaryFile temporary(path);
    if (!temporary.write(contents, nullptr, Durability::Synced) || !rename_exclusively(temporary.path(), path))
        return fail(TarvelinError::io_from_errno(path));
    return {};
}

Result<> rename_without_replacing(const Path& from, const Path& to) {
    if (!rename_exclusively(from, to))
        return fail(TarvelinError::io_from_errno(errno == EEXIST ? to : from));
    return {};
}

Result<> create_folders(const Path& folder) {
    std::error_code error;
    if (!folder.empty())
        std::filesystem::create_directories(folder, error);
    if (error)
        return fail(TarvelinError::io(folder, error));
    return {};
}

Path temp_output_path(const Path& path) {
    // A longer name, with what is added to it, might not fit the 255 bytes of a file name.
    constexpr std::size_t kLongestName = 200;
    static std::atomic<std::uint64_t> sequence = 0;
    std::string name = path.filename().native();
    if (name.empty() || name.size() > kLongestName || !is_valid_utf8(name))
        name = "output";
    return path.parent_path() / fmt::format(".{}.{}.{}.tarvelin.tmp", name, ::getpid(), sequence++);
}

} // namespace tarvelin
