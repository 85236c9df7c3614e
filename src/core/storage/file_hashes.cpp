#include "core/storage/file_hashes.h"

#include "base/files.h"
#include "base/parallel.h"
#include "core/storage/source_files.h"

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <mutex>
#include <optional>

namespace tarvelin {
namespace {

/// What tells that a file is as it was: a write changes its change time, which no one can set back, and a
/// replacement its inode.
struct FileStatus {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtime_ns = 0;
    std::int64_t ctime_ns = 0;

    bool operator==(const FileStatus&) const = default;
};

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::optional<FileStatus> status_of(const Path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return FileStatus{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                      static_cast<std::int64_t>(status.st_size), nanoseconds(status.st_mtim),
                      nanoseconds(status.st_ctim)};
}

std::int64_t milliseconds(const FileStatus& status) {
    return status.mtime_ns < 0 ? 0 : status.mtime_ns / 1'000'000;
}

/// A file's times come from a clock that lags the real one by up to a tick (a few milliseconds), and some file systems
/// keep them coarser still (FAT to two seconds), so a write after the read may stamp the file with the time it had. A
/// file stamped longer than that before the read cannot be: its hash is kept. Three seconds cover both, and a file
/// server's clock a little ahead of ours.
constexpr std::int64_t kSettledNs = 3'000'000'000;

struct KnownFile {
    FileStatus status;
    /// When the status was taken: the hash of a file changed shortly before is not kept.
    std::int64_t taken_ns = 0;
    /// None until the sync that took the status has read the file.
    std::optional<std::uint64_t> hash;

    bool settled() const { return status.ctime_ns < taken_ns - kSettledNs; }
};

/// Files whose status changed are read by the sync's scan where their bytes are new, one after another. A few, as
/// after an edit, are left to it rather than read here too; more, as after a checkout, are read here side by side.
constexpr std::size_t kLeftToTheScanAtMost = 8;

/// The bound only keeps a long session from growing: the large project has 8,000 files.
constexpr std::size_t kKnownFilesAtMost = 200'000;

std::mutex& known_mutex() {
    static std::mutex mutex;
    return mutex;
}

StringMap<KnownFile>& known_files() {
    static StringMap<KnownFile> known;
    return known;
}

std::int64_t now_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

} // namespace

StringMap<HashedFile> hash_files(const std::vector<const Path*>& paths) {
    std::vector<std::optional<KnownFile>> found(paths.size());
    // One sync hashes at a time: the known hashes are only looked up while the files are read.
    const std::lock_guard lock(known_mutex());
    StringMap<KnownFile>& known = known_files();
    parallel_for(paths.size(), [&](std::size_t i) {
        // Taken before the status, so that any write after it stamps a time later than the settled bound.
        const std::int64_t before = now_ns();
        const std::optional<FileStatus> status = status_of(*paths[i]);
        if (!status)
            return;
        const auto kept = known.find(paths[i]->native());
        const bool same = kept != known.end() && kept->second.hash && kept->second.status == *status;
        found[i] = KnownFile{*status, before, same ? kept->second.hash : std::nullopt};
    });
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (found[i] && !found[i]->hash)
            changed.push_back(i);
    }
    if (changed.size() > kLeftToTheScanAtMost) {
        parallel_for(changed.size(), [&](std::size_t k) {
            const std::size_t i = changed[k];
            if (Result<std::string> bytes = read_file(*paths[i]))
                found[i]->hash = content_hash(*bytes);
            else
                found[i].reset();
        });
    }
    StringMap<HashedFile> hashed;
    hashed.reserve(paths.size());
    if (known.size() + changed.size() > kKnownFilesAtMost)
        known.clear();
    for (const std::size_t i : changed) {
        if (found[i] && (!found[i]->hash || found[i]->settled()))
            known.insert_or_assign(paths[i]->native(), *found[i]);
        else
            known.erase(paths[i]->native());
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (found[i])
            hashed.emplace(paths[i]->native(),
                           HashedFile{milliseconds(found[i]->status), found[i]->hash, found[i]->taken_ns});
    }
    return hashed;
}

void remember_file_hash(const Path& path, const HashedFile& left, std::uint64_t hash) {
    const std::lock_guard lock(known_mutex());
    StringMap<KnownFile>& known = known_files();
    const auto found = known.find(path.native());
    if (found == known.end() || found->second.hash || found->second.taken_ns != left.looked_at)
        return;
    if (found->second.settled())
        found->second.hash = hash;
    else
        known.erase(found);
}

} // namespace tarvelin
