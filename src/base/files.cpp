#include "base/files.h"

#include "base/file_descriptor.h"
#include "base/heap.h"
#include "base/utf8.h"

#include <fmt/format.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace tarvelin {
namespace {

// The bool functions here answer false with `errno` set, so that their callers name the user's path in the error.

/// The most that one call writes. A single write of a few megabytes into a new file, as of a large locale's text that
/// each keystroke saves, took three times as long as the same bytes a megabyte at a time (docs/performance.md).
constexpr std::size_t kWrittenAtOnce = 1 << 20;

/// Pieces smaller than this are gathered before they are written.
constexpr std::size_t kGatheredAtOnce = 256 << 10;

bool write_all(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), std::min(bytes.size(), kWrittenAtOnce));
        if (written < 0 && errno != EINTR)
            return false;
        bytes.remove_prefix(std::max<ssize_t>(written, 0));
    }
    return true;
}

bool rename_exclusively(int from_folder, const Path& from, int to_folder, const Path& to) {
    if (::renameat2(from_folder, from.c_str(), to_folder, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // Some network and FUSE file systems lack the flag; looking first is the best they allow.
    if (struct stat existing{}; ::fstatat(to_folder, to.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(from_folder, from.c_str(), to_folder, to.c_str()) == 0;
}

/// Starts writing out a file's data as it is written. A rename over another file waits for that, lest a crash leave
/// the new file empty: started once the last piece of a large file was written, it took more than half as long again
/// as writing it. Started a stretch behind the writing, on a thread of its own, it ends soon after the last piece;
/// a small file's is started at the end, in one call. Only a hint: it fails on some file systems.
class WriteOutBehind {
public:
    explicit WriteOutBehind(int descriptor) : descriptor_(descriptor) {}
    WriteOutBehind(const WriteOutBehind&) = delete;
    ~WriteOutBehind() { finish(); }

    /// Tells that `bytes` more were written at the file's end.
    void written(std::size_t bytes) {
        if ((unsent_ += bytes) < kStretch || alone_)
            return;
        if (!thread_.joinable()) {
            try {
                written_ = unsent_;
                thread_ = std::thread([this] { write_out(); });
                unsent_ = 0;
            } catch (const std::system_error&) {
                // With no thread to spare, the write-out starts at the end, as a small file's does.
                alone_ = true;
            }
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            written_ += std::exchange(unsent_, 0);
        }
        more_.notify_one();
    }

    /// Starts writing out what is left and waits until the write-out of every stretch has been started.
    void finish() {
        if (!thread_.joinable()) {
            if (std::exchange(unsent_, 0) != 0)
                ::sync_file_range(descriptor_, 0, 0, SYNC_FILE_RANGE_WRITE);
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            written_ += std::exchange(unsent_, 0);
            finished_ = true;
        }
        more_.notify_one();
        thread_.join();
    }

private:
    static constexpr std::size_t kStretch = 8 << 20;

    void write_out() {
        std::size_t started = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            more_.wait(lock, [&] { return finished_ || written_ - started >= kStretch; });
            const std::size_t end = written_;
            const bool last = finished_;
            lock.unlock();
            ::sync_file_range(descriptor_, static_cast<off_t>(started), static_cast<off_t>(end - started),
                              SYNC_FILE_RANGE_WRITE);
            started = end;
            if (last)
                return;
            lock.lock();
        }
    }

    int descriptor_;
    /// Written by the writing thread but not yet told to the write-out's.
    std::size_t unsent_ = 0;
    /// No thread could be started for the write-out.
    bool alone_ = false;
    std::mutex mutex_;
    std::condition_variable more_;
    std::size_t written_ = 0;
    bool finished_ = false;
    std::thread thread_;
};

/// A temporary sibling of a file, gone again when this is destroyed, be it by renaming or by removal. It is made in
/// an open folder, so that it lands beside the file whatever links change meanwhile.
class TemporaryFile {
public:
    TemporaryFile(int folder, const Path& destination)
        : folder_(folder), name_(temp_output_path(destination).filename()) {}
    TemporaryFile(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (created_)
            ::unlinkat(folder_, name_.c_str(), 0);
    }

    const Path& name() const { return name_; }
    /// Leaves the file in place when this goes.
    void keep() { created_ = false; }

    /// Creates the file, with the owner and mode of `model` if there is one, adding what it writes to `hash` if given.
    bool write(const TextPrinter& print, const struct stat* model, Durability durability, WideHasher* hash = nullptr) {
        // O_EXCL never follows a link that somebody planted under this predictable name.
        FileDescriptor file(::openat(folder_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                     model ? 0600 : 0666));
        created_ = static_cast<bool>(file);
        if (!file)
            return false;
        if (model) {
            // Best effort: only root may give a file away, and some file systems have no modes.
            std::ignore = ::fchown(file.get(), model->st_uid, model->st_gid);
            ::fchmod(file.get(), model->st_mode & 07777);
        }
        // A file that replaces another and is not synced is written out as it is written, which spares its rename the
        // wait for that.
        std::optional<WriteOutBehind> write_out;
        if (model && durability == Durability::Cached)
            write_out.emplace(file.get());
        // The pieces that come after a failed write are let go unwritten.
        bool written = true;
        // Hashed a chunk at a time rather than a piece at a time, as the pieces of a locale's file are some tens of
        // bytes each: that took three times as long.
        const auto put = [&](std::string_view bytes) {
            if (hash)
                hash->add(bytes);
            written = written && write_all(file.get(), bytes);
            if (written && write_out)
                write_out->written(bytes.size());
        };
        // A file printed where it is written comes an entry at a time: its pieces are gathered into chunks, lest a
        // locale of a hundred thousand entries take as many calls.
        std::string chunk;
        print([&](std::string_view piece) {
            if (!written)
                return;
            if (chunk.size() + piece.size() > kGatheredAtOnce && !chunk.empty()) {
                put(chunk);
                chunk.clear();
            }
            if (piece.size() >= kGatheredAtOnce) {
                put(piece);
                return;
            }
            if (chunk.capacity() < kGatheredAtOnce)
                chunk.reserve(kGatheredAtOnce);
            chunk.append(piece);
        });
        if (!chunk.empty())
            put(chunk);
        if (write_out)
            write_out->finish();
        // The data alone: a new file's size goes with it, and its name is the folder's, synced after the rename.
        return written && (durability == Durability::Cached || ::fdatasync(file.get()) == 0) &&
               ::close(file.release()) == 0;
    }

private:
    int folder_;
    Path name_;
    bool created_ = false;
};

/// Below this a buffer's fresh pages cost little beside reading the file into them.
constexpr std::size_t kBufferKeptAtLeast = 1 << 20;
/// A buffer more than twice the size that a read needs would hold memory for nothing.
constexpr std::size_t kBufferLargerAtMost = 2;

/// The buffers given back lately, the newest last: two, so that both reads of an edited file, the sync's and the
/// compile's, find one where the texts they replace are still held.
struct KeptBuffers {
    std::mutex mutex;
    std::array<std::string, 2> buffers;
};

KeptBuffers& kept_buffers() {
    // Never destroyed: pool threads may still read while the program ends.
    static KeptBuffers& kept = *new KeptBuffers;
    return kept;
}

/// Whether the thread's reads take buffers of their own (`FreshReadBuffers`).
thread_local bool fresh_reads = false;

/// The smallest kept buffer that fits `size` bytes without wasting many, else a new one; its bytes are left as they
/// were.
std::string take_read_buffer(std::size_t size) {
    if (size < kBufferKeptAtLeast || fresh_reads)
        return {};
    KeptBuffers& kept = kept_buffers();
    const std::lock_guard lock(kept.mutex);
    std::string* best = nullptr;
    for (std::string& buffer : kept.buffers) {
        if (buffer.capacity() >= size && buffer.capacity() <= kBufferLargerAtMost * size &&
            (!best || buffer.capacity() < best->capacity()))
            best = &buffer;
    }
    return best ? std::exchange(*best, std::string()) : std::string();
}

/// The whole of an open file, which must be a regular file (or a folder, which reads as an error from `read`).
Result<std::string> read_all(const FileDescriptor& file, const Path& shown) {
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0)
        return fail(TarvelinError::io_from_errno(shown));
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))
        return fail(TarvelinError::io(shown, "not a regular file"));

    // One byte more than expected, so that the usual case ends without growing the buffer.
    const std::size_t expected = S_ISREG(status.st_mode) ? static_cast<std::size_t>(status.st_size) + 1 : 1;
    std::string bytes = take_read_buffer(expected);
    // A large file's fresh buffer has room for the file to grow a little, so that it serves the next read of the file
    // once given back, as after each keystroke's save. The room is never written, so it costs no pages.
    if (bytes.capacity() < expected && expected >= kBufferKeptAtLeast)
        bytes.reserve(expected + room_to_grow(expected));
    bytes.resize(expected);
    for (std::size_t filled = 0;;) {
        if (filled == bytes.size())
            bytes.resize(2 * filled);
        const ssize_t count = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (count == 0) {
            bytes.resize(filled);
            return bytes;
        }
        if (count < 0 && errno != EINTR)
            return fail(TarvelinError::io_from_errno(shown));
        filled += std::max<ssize_t>(count, 0);
    }
}

} // namespace

void raise_open_file_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    // Refused, the soft limit stays as it was, which the build's bounded descriptors fit in too.
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

Result<std::string> read_file(const Path& path) {
    // O_NONBLOCK: opening a named pipe would otherwise wait for a writer for ever.
    return read_all(FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)), path);
}

Result<std::string> read_open_file(const FileDescriptor& file, const Path& shown) {
    if (file && ::lseek(file.get(), 0, SEEK_SET) != 0)
        return fail(TarvelinError::io_from_errno(shown));
    return read_all(file, shown);
}

bool read_in_pieces(const FileDescriptor& file, const std::function<bool(std::string_view piece)>& take) {
    if (!file)
        return false;
    constexpr std::size_t kPiece = 256 * 1024;
    thread_local const std::unique_ptr<char[]> buffer(new char[kPiece]);
    for (off_t at = 0;;) {
        const ssize_t count = ::pread(file.get(), buffer.get(), kPiece, at);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return count == 0;
        if (!take(std::string_view(buffer.get(), static_cast<std::size_t>(count))))
            return false;
        at += count;
    }
}

bool holds_bytes(const FileDescriptor& file, std::string_view bytes) {
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uint64_t>(status.st_size) != bytes.size())
        return false;
    std::size_t at = 0;
    const bool read = read_in_pieces(file, [&](std::string_view piece) {
        if (piece.size() > bytes.size() - at || std::memcmp(piece.data(), bytes.data() + at, piece.size()) != 0)
            return false;
        at += piece.size();
        return true;
    });
    return read && at == bytes.size();
}

bool file_holds(const Path& path, std::string_view bytes) {
    return holds_bytes(FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)), bytes);
}

void give_back_read_buffer(std::string&& text) {
    if (text.capacity() < kBufferKeptAtLeast)
        return;
    std::string given = std::move(text);
    KeptBuffers& kept = kept_buffers();
    const std::lock_guard lock(kept.mutex);
    // The ones given last, which are likeliest the size of the files read next; the oldest is freed out of the lock.
    const auto empty =
        std::ranges::find_if(kept.buffers, [](const std::string& buffer) { return buffer.capacity() == 0; });
    const auto at = empty != kept.buffers.end() ? empty : kept.buffers.begin();
    std::rotate(at, at + 1, kept.buffers.end());
    std::swap(kept.buffers.back(), given);
}

FreshReadBuffers::FreshReadBuffers() : was_(std::exchange(fresh_reads, true)) {}

FreshReadBuffers::~FreshReadBuffers() {
    fresh_reads = was_;
}

namespace {

Result<std::string> checked_text(Result<std::string> text, const Path& path) {
    if (text && !is_valid_utf8(*text))
        return fail(TarvelinError::io(path, "stream did not contain valid UTF-8"));
    return text;
}

} // namespace

Result<std::string> read_text_file(const Path& path) {
    return checked_text(read_file(path), path);
}

namespace {

/// The first link of `path` below where it parts from `folder`, both as given.
std::optional<Path> first_link_below(const Path& folder, const Path& path) {
    const Path base = absolute_or_given(folder).lexically_normal();
    const Path written = absolute_or_given(path).lexically_normal();
    Path prefix = base;
    for (const Path& component : path_below(written, base).value_or(written.relative_path())) {
        prefix /= component;
        struct stat status {};
        if (::lstat(prefix.c_str(), &status) != 0)
            return std::nullopt;
        if (S_ISLNK(status.st_mode))
            return prefix;
    }
    return std::nullopt;
}

} // namespace

Result<std::string> read_file_within(const Path& folder, const Path& path) {
    const Path root = resolved_path(folder);
    const std::optional<Path> below = path_below(resolved_path(path), root);
    if (!below || below->empty()) {
        const std::optional<Path> link = first_link_below(folder, path);
        return fail(TarvelinError::io(
            path, link ? fmt::format("refused: it leads out of {} through the link {}, which is not followed",
                                     display_path(folder), display_path(*link))
                       : fmt::format("refused: it lies outside {}", display_path(folder))));
    }
    const FileDescriptor base(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!base)
        return fail(TarvelinError::io_from_errno(path));
    TRY_ASSIGN(const FileDescriptor opened, open_folder_beneath_at(base.get(), below->parent_path(), false, path));
    return read_file_at(opened.get(), below->filename(), path);
}

Result<std::string> read_text_file_within(const Path& folder, const Path& path) {
    return checked_text(read_file_within(folder, path), path);
}

namespace {

/// How every name that `temp_output_path` makes ends.
constexpr std::string_view kTemporaryEnd = ".tarvelin.tmp";

/// The name a temporary of `replace_file_if_at` takes before it is exchanged with the file: its own with the hash of
/// the text seen in the file and its own inode, ".NAME.PID.SEQUENCE.SEEN-INODE.tarvelin.tmp", both in 16 hex digits.
/// Older versions take such a name for no temporary of theirs and leave it alone.
Path exchanged_temporary_name(const Path& temporary, std::uint64_t seen, std::uint64_t inode) {
    std::string_view plain = temporary.native();
    plain.remove_suffix(kTemporaryEnd.size());
    return Path(fmt::format("{}.{:016x}-{:016x}{}", plain, seen, inode, kTemporaryEnd));
}

/// Whether the file `name` of an open folder may be replaced, as a write would find it: its status when it exists.
/// A link is refused rather than followed; renaming needs only the folder's permission, and would ignore the file's.
Result<std::optional<struct stat>> replaceable_at(int folder, const Path& name, const Path& shown) {
    struct stat existing {};
    if (::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0)
        return std::optional<struct stat>();
    if (S_ISLNK(existing.st_mode))
        return fail(TarvelinError::io(shown, "a link appeared where a file was expected"));
    if (!S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode))
        return fail(TarvelinError::io(shown, "not a regular file"));
    if (::faccessat(folder, name.c_str(), W_OK, 0) != 0)
        return fail(TarvelinError::io_from_errno(shown));
    return std::optional(existing);
}

/// The folder of the link-resolved `path`, opened, and the name of its file there.
Result<std::pair<FileDescriptor, Path>> open_destination_folder(const Path& path) {
    const Path destination = resolved_path(path);
    const Path parent = destination.has_parent_path() ? destination.parent_path() : Path(".");
    FileDescriptor folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return fail(TarvelinError::io_from_errno(path));
    return std::pair(std::move(folder), destination.filename());
}

/// Writes a new temporary sibling of `name` with the owner and mode of `model` if there is one, and gives its name.
Result<Path> write_temporary_at(int folder, const Path& name, const TextPrinter& print, const struct stat* model,
                                Durability durability, const Path& shown, WideHasher* hash = nullptr) {
    TemporaryFile temporary(folder, name);
    if (!temporary.write(print, model, durability, hash))
        return fail(TarvelinError::io_from_errno(shown));
    temporary.keep();
    return temporary.name();
}

/// `replace_file_at`, the new file taking the owner and mode of `owner` when given, else those of the file replaced.
Result<> replace_as_at(int folder, const Path& name, std::string_view contents, Durability durability,
                       const Path& shown, FileDescriptor* replaced, const std::optional<struct stat>& owner) {
    TRY_ASSIGN(const std::optional<struct stat> existing, replaceable_at(folder, name, shown));
    const std::optional<struct stat>& model = owner ? owner : existing;
    TRY_ASSIGN(const Path temporary, write_temporary_at(
                                         folder, name, [contents](const TextSink& sink) { sink(contents); },
                                         model ? &*model : nullptr, durability, shown));
    const Result<> renamed = rename_into_place_at(folder, temporary, name, shown, replaced);
    if (!renamed) {
        ::unlinkat(folder, temporary.c_str(), 0);
        return renamed;
    }
    // Until the folder is on the disk, a power cut may leave the name on the file replaced, or on none.
    return durability == Durability::Synced ? sync_folder(folder, shown) : Result<>();
}

/// Not a link, nor anything whose opening could wait: the file at `name` as it is now, to be judged.
FileDescriptor open_to_judge(int folder, const Path& name) {
    return FileDescriptor(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

/// What the name of a temporary about to be exchanged with its file carries: the hash of the text seen in the file,
/// and the temporary's own inode.
struct ExchangeMark {
    std::uint64_t seen = 0;
    std::uint64_t inode = 0;
};

/// The end of `replace_file_if_at` where the file system cannot exchange two names: the file replaced is gone from
/// the folder once judged, and a change found in it is written back in its place from what it held. With `mark`, it
/// keeps a second name until then, marked as the temporary was, which the next sweep tells as the exchanged file's,
/// should the program end before what someone wrote into it is back in place.
Result<bool> renamed_over_if(int folder, const Path& temporary, const Path& name, Durability durability,
                             const Path& shown, const StillAsSeen& still, std::optional<ExchangeMark> mark,
                             FileDescriptor* replaced) {
    FileDescriptor was = open_to_judge(folder, name);
    std::optional<Path> kept;
    if (mark && was) {
        Path link = exchanged_temporary_name(temp_output_path(name), mark->seen, mark->inode);
        // A file system without links keeps it nowhere, as before.
        if (::linkat(folder, name.c_str(), folder, link.c_str(), 0) == 0)
            kept = std::move(link);
    }
    const auto let_go = [&] {
        if (kept)
            ::unlinkat(folder, kept->c_str(), 0);
    };
    if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(folder, temporary.c_str(), 0);
        let_go();
        return fail(TarvelinError::io(shown, std::error_code(error, std::generic_category())));
    }
    if (!still(was, true)) {
        // Should writing it back fail, the second name keeps their text for the next sweep.
        TRY_ASSIGN(const std::string theirs, read_open_file(was, shown));
        TRY(replace_as_at(folder, name, theirs, durability, shown, nullptr, std::nullopt));
        let_go();
        return false;
    }
    let_go();
    if (replaced)
        *replaced = std::move(was);
    return durability == Durability::Synced ? sync_folder(folder, shown).transform([] { return true; })
                                            : Result<bool>(true);
}

/// The second half of `replace_file_if_at`: puts the temporary in place if `still` allows, and removes it otherwise.
/// With `seen`, the temporary takes a name that carries `seen` and its own inode just before it is exchanged with the
/// file, so that the file replaced, which then has that name until it is judged, is told by the next sweep from the
/// temporary itself and from the file as it was seen, should the program end meanwhile: one that is neither was written
/// by someone else, and is kept. Its own inode costs a keystroke's save nothing, where a hash of the text made would
/// cost a pass over it.
Result<bool> put_in_place_if(int folder, Path temporary, const Path& name, Durability durability, const Path& shown,
                             const StillAsSeen& still, std::optional<std::uint64_t> seen, FileDescriptor* replaced) {
    const auto synced = [&](bool placed) -> Result<bool> {
        if (durability == Durability::Synced)
            TRY(sync_folder(folder, shown));
        return placed;
    };
    const auto dropped = [&](Result<bool> result) {
        const int error = errno;
        ::unlinkat(folder, temporary.c_str(), 0);
        errno = error;
        return result;
    };
    std::optional<ExchangeMark> mark;
    for (bool made_meanwhile = false;;) {
        const FileDescriptor there = open_to_judge(folder, name);
        const bool absent = !there && errno == ENOENT;
        if (!still(there, false))
            return dropped(false);
        if (absent) {
            if (rename_exclusively(folder, temporary, folder, name))
                return synced(true);
            // Someone made it since it was looked at: it is judged as any file found there.
            if (errno != EEXIST || std::exchange(made_meanwhile, true))
                return dropped(fail(TarvelinError::io_from_errno(shown)));
            continue;
        }
        if (Result<std::optional<struct stat>> judged = replaceable_at(folder, name, shown); !judged)
            return dropped(fail(judged.error()));
        // Only once it is whole: a temporary cut short under that name would hold neither text, and be kept.
        if (const std::optional<FileIdentity> own = seen && !mark ? identity_at(folder, temporary) : std::nullopt) {
            Path marked = exchanged_temporary_name(temporary, *seen, own->inode);
            if (::renameat(folder, temporary.c_str(), folder, marked.c_str()) != 0)
                return dropped(fail(TarvelinError::io_from_errno(shown)));
            temporary = std::move(marked);
            mark = ExchangeMark{*seen, own->inode};
        }
        if (::renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_EXCHANGE) != 0) {
            if (errno == EINVAL || errno == ENOSYS)
                return renamed_over_if(folder, temporary, name, durability, shown, still, mark, replaced);
            return dropped(fail(TarvelinError::io_from_errno(shown)));
        }
        // The file replaced now has the temporary's name: what someone wrote into it up to the rename is still on the
        // disk, and goes back in place if the text lacks it.
        FileDescriptor was = open_to_judge(folder, temporary);
        if (!still(was, true)) {
            if (::renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_EXCHANGE) != 0)
                return fail(TarvelinError::io_from_errno(shown));
            ::unlinkat(folder, temporary.c_str(), 0);
            // Until the folder is on the disk, a power cut may leave the text in place without their change.
            return synced(false);
        }
        if (replaced)
            *replaced = std::move(was);
        ::unlinkat(folder, temporary.c_str(), 0);
        return synced(true);
    }
}

} // namespace

Result<bool> replace_file_if_at(int folder, const Path& name, std::string_view contents, Durability durability,
                                const Path& shown, const StillAsSeen& still, std::optional<std::uint64_t> seen,
                                FileDescriptor* replaced) {
    TRY_ASSIGN(const std::optional<struct stat> existing, replaceable_at(folder, name, shown));
    TRY_ASSIGN(Path temporary, write_temporary_at(
                                   folder, name, [contents](const TextSink& sink) { sink(contents); },
                                   existing ? &*existing : nullptr, durability, shown));
    return put_in_place_if(folder, std::move(temporary), name, durability, shown, still, seen, replaced);
}

Result<bool> replace_file_if(const Path& path, std::string_view contents, Durability durability,
                             const StillAsSeen& still, std::optional<std::uint64_t> seen, FileDescriptor* replaced) {
    TRY_ASSIGN(const auto opened, open_destination_folder(path));
    return replace_file_if_at(opened.first.get(), opened.second, contents, durability, path, still, seen, replaced);
}

Result<> check_replaceable(const Path& path) {
    TRY_ASSIGN(const auto opened, open_destination_folder(path));
    TRY(replaceable_at(opened.first.get(), opened.second, path));
    // The temporary sibling is made in the folder, which a read-only mount refuses even to root.
    if (::faccessat(opened.first.get(), ".", W_OK | X_OK, 0) != 0)
        return fail(TarvelinError::io_from_errno(path));
    return {};
}

Result<> replace_file(const Path& path, std::string_view contents, Durability durability, FileDescriptor* replaced) {
    TRY_ASSIGN(const auto opened, open_destination_folder(path));
    return replace_file_at(opened.first.get(), opened.second, contents, durability, path, replaced);
}

Result<FileDescriptor> open_folder_beneath(const Path& folder, const Path& below, bool create) {
    const Path shown = folder / below;
    const FileDescriptor base(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!base)
        return fail(TarvelinError::io_from_errno(shown));
    return open_folder_beneath_at(base.get(), below, create, shown);
}

Result<FileDescriptor> open_folder_beneath_at(int base, const Path& below, bool create, const Path& shown) {
    FileDescriptor current(::fcntl(base, F_DUPFD_CLOEXEC, 0));
    if (!current)
        return fail(TarvelinError::io_from_errno(shown));
    for (const Path& component : below) {
        if (component.empty() || component == ".")
            continue;
        if (component == "..")
            return fail(TarvelinError::io(shown, "the path leads up and out"));
        constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        FileDescriptor next(::openat(current.get(), component.c_str(), kFlags));
        if (!next && errno == ENOENT && create) {
            if (::mkdirat(current.get(), component.c_str(), 0777) == 0) {
                // A file written into the new folder is lost with it unless the folder's own name is on the disk.
                TRY(sync_folder(current.get(), shown));
            } else if (errno != EEXIST) {
                return fail(TarvelinError::io_from_errno(shown));
            }
            next = FileDescriptor(::openat(current.get(), component.c_str(), kFlags));
        }
        // A link gives ELOOP or ENOTDIR: either way it is not followed.
        if (!next)
            return fail(TarvelinError::io_from_errno(shown));
        current = std::move(next);
    }
    return current;
}

std::optional<FileIdentity> identity_of(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::optional<FileIdentity> identity_at(int folder, const Path& name) {
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

Result<> create_new_file_at(int folder, const Path& name, std::string_view contents, const Path& shown) {
    TemporaryFile temporary(folder, name);
    if (!temporary.write([contents](const TextSink& sink) { sink(contents); }, nullptr, Durability::Synced) ||
        !rename_exclusively(folder, temporary.name(), folder, name))
        return fail(TarvelinError::io_from_errno(shown));
    return sync_folder(folder, shown);
}

Result<> remove_file_at(int folder, const Path& name, const Path& shown) {
    struct stat existing {};
    if (::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Result<>() : fail(TarvelinError::io_from_errno(shown));
    if (S_ISDIR(existing.st_mode))
        return fail(TarvelinError::io(shown, "a folder where a file was expected"));
    // A link is removed itself; what it leads to is left alone.
    if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT)
        return fail(TarvelinError::io_from_errno(shown));
    return {};
}

Result<std::string> read_file_at(int folder, const Path& name, const Path& shown,
                                 std::span<const FileIdentity> refused) {
    // O_NONBLOCK: opening a named pipe would otherwise wait for a writer for ever.
    FileDescriptor file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file)
        return fail(TarvelinError::io_from_errno(shown));
    struct stat status {};
    if (::fstat(file.get(), &status) == 0 && !S_ISREG(status.st_mode))
        return fail(TarvelinError::io(shown, "not a regular file"));
    // Another name of a file kept out, as a hard link gives, is the same file.
    if (const FileIdentity identity{static_cast<std::uint64_t>(status.st_dev),
                                    static_cast<std::uint64_t>(status.st_ino)};
        std::ranges::find(refused, identity) != refused.end())
        return fail(TarvelinError::io(shown, "another name of a file that is kept out"));
    // The kernel's files pose as regular ones, wherever they are mounted.
    if (struct statfs system{};
        ::fstatfs(file.get(), &system) == 0 && (system.f_type == PROC_SUPER_MAGIC || system.f_type == SYSFS_MAGIC))
        return fail(TarvelinError::io(shown, "a file of the system"));
    return read_all(file, shown);
}

Result<Path> write_beside_at(int folder, const Path& name, std::string_view contents, Durability durability,
                             const Path& shown) {
    return write_beside_at(
        folder, name, [contents](const TextSink& sink) { sink(contents); }, durability, shown);
}

Result<Path> write_beside_at(int folder, const Path& name, const TextPrinter& print, Durability durability,
                             const Path& shown, WideHasher* hash) {
    TRY_ASSIGN(const std::optional<struct stat> existing, replaceable_at(folder, name, shown));
    return write_temporary_at(folder, name, print, existing ? &*existing : nullptr, durability, shown, hash);
}

Result<> rename_into_place_at(int folder, const Path& temporary, const Path& name, const Path& shown,
                              FileDescriptor* replaced) {
    TRY(replaceable_at(folder, name, shown));
    // Not a link, nor anything whose opening could wait; what cannot be opened is replaced all the same.
    if (replaced)
        *replaced = FileDescriptor(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0)
        return fail(TarvelinError::io_from_errno(shown));
    return {};
}

Result<> replace_file_at(int folder, const Path& name, std::string_view contents, Durability durability,
                         const Path& shown, FileDescriptor* replaced) {
    return replace_as_at(folder, name, contents, durability, shown, replaced, std::nullopt);
}

Result<> create_new_file(const Path& path, std::string_view contents) {
    const Path parent = path.has_parent_path() ? path.parent_path() : Path(".");
    const FileDescriptor folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return fail(TarvelinError::io_from_errno(path));
    return create_new_file_at(folder.get(), path.filename(), contents, path);
}

Result<> rename_at(int from_folder, const Path& from, int to_folder, const Path& to, bool replace, const Path& shown) {
    const bool renamed = replace ? ::renameat(from_folder, from.c_str(), to_folder, to.c_str()) == 0
                                 : rename_exclusively(from_folder, from, to_folder, to);
    if (!renamed)
        return fail(TarvelinError::io_from_errno(shown));
    // The new name first: should only one folder reach the disk, the file is found under both names, not under none.
    TRY(sync_folder(to_folder, shown));
    return identity_of(from_folder) == identity_of(to_folder) ? Result<>() : sync_folder(from_folder, shown);
}

Result<> rename_without_replacing(const Path& from, const Path& to) {
    if (!rename_exclusively(AT_FDCWD, from, AT_FDCWD, to))
        return fail(TarvelinError::io_from_errno(errno == EEXIST ? to : from));
    return {};
}

Result<> create_folders(const Path& folder, mode_t mode) {
    if (folder.empty())
        return {};
    Path made;
    for (const Path& component : absolute_or_given(folder).lexically_normal()) {
        made /= component;
        if (made == made.root_path() || component.empty())
            continue;
        if (::mkdir(made.c_str(), mode) == 0) {
            // A file written into a new folder is lost with it unless the folder's own name is on the disk.
            const FileDescriptor holder(::open(made.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!holder)
                return fail(TarvelinError::io_from_errno(made));
            TRY(sync_folder(holder.get(), made));
        } else if (errno != EEXIST) {
            return fail(TarvelinError::io_from_errno(made));
        }
    }
    if (!is_folder(folder))
        return fail(TarvelinError::io(folder, std::make_error_code(std::errc::not_a_directory)));
    return {};
}

Result<> sync_folder(int folder, const Path& shown) {
    // Some file systems, FUSE ones among them, cannot sync a folder and keep their entries as they can.
    if (::fsync(folder) != 0 && errno != EINVAL && errno != EROFS)
        return fail(TarvelinError::io_from_errno(shown));
    return {};
}

Result<> replace_private_file(const Path& path, std::string_view contents, Durability durability) {
    TRY_ASSIGN(const auto opened, open_destination_folder(path));
    struct stat own {};
    own.st_uid = ::geteuid();
    own.st_gid = ::getegid();
    own.st_mode = S_IFREG | 0600;
    return replace_as_at(opened.first.get(), opened.second, contents, durability, path, nullptr, own);
}

void keep_private_file(const Path& path) {
    struct stat status {};
    // Another user's file, or one that is not a file, is not the program's to change; a file system without modes
    // has nothing to change.
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
        (status.st_mode & 077) != 0)
        ::chmod(path.c_str(), status.st_mode & 0700);
}

Path temp_output_path(const Path& path) {
    // A longer name, with what is added to it, the hashes of an exchanged temporary among it, might not fit the 255
    // bytes of a file name.
    constexpr std::size_t kLongestName = 160;
    static std::atomic<std::uint64_t> sequence = 0;
    std::string name = path.filename().native();
    if (name.empty() || name.size() > kLongestName || !is_valid_utf8(name))
        name = "output";
    return path.parent_path() / fmt::format(".{}.{}.{}{}", name, ::getpid(), sequence++, kTemporaryEnd);
}

} // namespace tarvelin

namespace tarvelin {
namespace {

/// What the name of a temporary tells.
struct TemporaryName {
    pid_t owner = 0;
    /// The name of the file it was written for, as `temp_output_path` took it.
    std::string_view file;
    /// For one that `replace_file_if_at` was about to exchange with the file: the hash of the text it saw in the file,
    /// and the temporary's own inode.
    struct Exchanged {
        std::uint64_t seen = 0;
        std::uint64_t inode = 0;
    };
    std::optional<Exchanged> exchanged;
};

/// The 16 hex digits of a hash, as `exchanged_temporary_name` writes it.
std::optional<std::uint64_t> hex_hash(std::string_view digits) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (digits.size() != 16 || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

/// A name that `temp_output_path` made, ".NAME.PID.SEQUENCE.tarvelin.tmp", or `exchanged_temporary_name` made of one.
std::optional<TemporaryName> temporary_name(std::string_view name) {
    if (!name.starts_with('.') || !name.ends_with(kTemporaryEnd))
        return std::nullopt;
    name.remove_suffix(kTemporaryEnd.size());
    TemporaryName told;
    // "SEEN-INODE", which no number is.
    if (const std::size_t dot = name.rfind('.');
        dot != std::string_view::npos && name.size() - dot == 34 && name[dot + 17] == '-') {
        const std::optional<std::uint64_t> seen = hex_hash(name.substr(dot + 1, 16));
        const std::optional<std::uint64_t> inode = hex_hash(name.substr(dot + 18));
        if (!seen || !inode)
            return std::nullopt;
        told.exchanged = TemporaryName::Exchanged{*seen, *inode};
        name = name.substr(0, dot);
    }
    const auto number_at_end = [&]() -> std::optional<std::uint64_t> {
        const std::size_t dot = name.rfind('.');
        if (dot == std::string_view::npos)
            return std::nullopt;
        const std::string_view digits = name.substr(dot + 1);
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
            return std::nullopt;
        name = name.substr(0, dot);
        return value;
    };
    const std::optional<std::uint64_t> sequence = number_at_end();
    const std::optional<std::uint64_t> pid = number_at_end();
    // What is left is the dot and the file's name, never empty.
    if (!sequence || !pid || *pid == 0 || *pid > static_cast<std::uint64_t>(INT_MAX) || name.size() < 2)
        return std::nullopt;
    told.owner = static_cast<pid_t>(*pid);
    told.file = name.substr(1);
    return told;
}

/// The `index`th field, from 1, of a line of numbers separated by spaces.
std::optional<std::int64_t> field(std::string_view line, std::size_t index) {
    for (std::size_t i = 1; i < index; ++i) {
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos)
            return std::nullopt;
        line.remove_prefix(space + 1);
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (error != std::errc() || end == line.data())
        return std::nullopt;
    return value;
}

/// When the process `pid` started, in nanoseconds since 1970, to the second; none when that cannot be told.
std::optional<std::int64_t> process_start_ns(pid_t pid) {
    const Result<std::string> stat = read_file(Path(fmt::format("/proc/{}/stat", pid)));
    const Result<std::string> system = read_file(Path("/proc/stat"));
    if (!stat || !system)
        return std::nullopt;
    // The command in parentheses may hold spaces and parentheses; the fields after it start at the state, the third.
    const std::size_t command_end = stat->rfind(')');
    const std::size_t boot_line = system->find("\nbtime ");
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (command_end == std::string::npos || command_end + 2 > stat->size() || boot_line == std::string::npos ||
        ticks <= 0)
        return std::nullopt;
    // The start is the 22nd field of the whole line, the 20th after the command.
    const std::optional<std::int64_t> started = field(std::string_view(*stat).substr(command_end + 2), 20);
    const std::optional<std::int64_t> boot = field(std::string_view(*system).substr(boot_line + 7), 1);
    if (!started || !boot)
        return std::nullopt;
    return *boot * 1'000'000'000 + *started * (1'000'000'000 / ticks);
}

} // namespace

bool is_orphaned_temporary(int folder, const char* name) {
    const std::optional<TemporaryName> told = temporary_name(name);
    if (!told || told->owner == ::getpid())
        return false;
    struct stat status {};
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)))
        return false;
    if (::kill(told->owner, 0) != 0 && errno == ESRCH)
        return true;
    // A process of that number runs: the writer, unless it started after the temporary was last written. The boot
    // time counts whole seconds, hence the second's leeway. The file an exchange gave the name to was written before,
    // maybe long before its writer started: its change time is the exchange's.
    const std::optional<std::int64_t> started = process_start_ns(told->owner);
    const timespec& stamp = told->exchanged ? status.st_ctim : status.st_mtim;
    const std::int64_t written = static_cast<std::int64_t>(stamp.tv_sec) * 1'000'000'000 + stamp.tv_nsec;
    return started && *started > written + 1'000'000'000;
}

namespace {

/// Whether an exchanged temporary is its save's own, as before the exchange or once put back, or holds the text that
/// save saw in the file, as the file replaced does until someone writes it, or what the file holds now, as once their
/// text was written back in its place: none when it cannot be read, to be looked at by the next sweep.
std::optional<bool> holds_own_text(int folder, const std::string& name, const TemporaryName& told) {
    const FileDescriptor file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    const std::optional<FileIdentity> identity = file ? identity_of(file.get()) : std::nullopt;
    if (!identity)
        return std::nullopt;
    if (identity->inode == told.exchanged->inode)
        return true;
    const Result<std::string> text = read_open_file(file, name);
    if (!text)
        return std::nullopt;
    if (wide_hash(*text) == told.exchanged->seen)
        return true;
    const Path in_place(told.file);
    const FileDescriptor now = open_to_judge(folder, in_place);
    const Result<std::string> now_text = now ? read_open_file(now, in_place) : Result<std::string>(std::string());
    return now && now_text && *now_text == *text;
}

/// Gives an exchanged temporary that holds another program's text a name beside the file that says so, one that no
/// other file has: the name, or none when every one tried is taken or the rename fails.
std::optional<Path> keep_beside(int folder, const std::string& name, std::string_view file) {
    constexpr int kNamesTried = 100;
    for (int tried = 1; tried <= kNamesTried; ++tried) {
        const Path kept = tried == 1 ? fmt::format("{}.from-another-program", file)
                                     : fmt::format("{}.from-another-program-{}", file, tried);
        if (rename_exclusively(folder, name, folder, kept))
            return kept;
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

SweptTemporaries remove_orphaned_temporaries(int folder) {
    // The listing takes a descriptor of its own, and closes it.
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* const listing = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!listing) {
        if (copy >= 0)
            ::close(copy);
        return {};
    }
    std::vector<std::string> orphaned;
    while (const dirent* entry = ::readdir(listing)) {
        if (is_orphaned_temporary(folder, entry->d_name))
            orphaned.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    SweptTemporaries swept;
    for (std::string& name : orphaned) {
        // A save that ended between exchanging its text with the file and judging the file it replaced left that file
        // under the temporary's name: what someone else wrote into it just before is nowhere else.
        if (const std::optional<TemporaryName> told = temporary_name(name); told && told->exchanged) {
            const std::optional<bool> own = holds_own_text(folder, name, *told);
            if (!own)
                continue;
            if (!*own) {
                if (std::optional<Path> kept = keep_beside(folder, name, told->file))
                    swept.kept.push_back({Path(told->file), std::move(*kept)});
                continue;
            }
        }
        if (::unlinkat(folder, name.c_str(), 0) == 0 || (errno == EISDIR && remove_folder_at(folder, name)))
            swept.removed.push_back(std::move(name));
    }
    return swept;
}

namespace {

bool remove_folder_below(int folder, const char* name, int levels) {
    if (levels == 0)
        return false;
    const int opened = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* const listing = opened >= 0 ? ::fdopendir(opened) : nullptr;
    if (!listing) {
        if (opened >= 0)
            ::close(opened);
        return false;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view entry_name = entry->d_name;
        if (entry_name != "." && entry_name != ".." && ::unlinkat(::dirfd(listing), entry->d_name, 0) != 0 &&
            errno == EISDIR)
            remove_folder_below(::dirfd(listing), entry->d_name, levels - 1);
    }
    ::closedir(listing);
    return ::unlinkat(folder, name, AT_REMOVEDIR) == 0;
}

} // namespace

bool remove_folder_at(int folder, const Path& name) {
    // Deep enough for a project's folders; a deeper tree under a temporary's name is none of ours.
    constexpr int kLevels = 8;
    return remove_folder_below(folder, name.c_str(), kLevels);
}

} // namespace tarvelin
