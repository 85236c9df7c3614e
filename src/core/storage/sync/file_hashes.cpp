#include "core/storage/sync/file_hashes.h"

#include "base/file_descriptor.h"
#include "base/file_status.h"
#include "base/files.h"
#include "base/ordered_map.h"
#include "base/parallel.h"
#include "core/storage/sync/source_files.h"

#include <fcntl.h>

#include <algorithm>
#include <mutex>
#include <optional>

namespace tarvelin {
namespace {

struct KnownFile {
    /// The hash of a file changed shortly before the look is not kept.
    TakenStatus look;
    /// None until the sync that took the status has read the file.
    std::optional<std::uint64_t> hash;
};

/// Files whose status changed are read by the sync's scan where their bytes are new, one after another. A few, as
/// after an edit, are left to it rather than read here too; more, as after a checkout, are read here side by side.
constexpr std::size_t kLeftToTheScanAtMost = 8;

/// The bound only keeps a long session from growing: the large project has 8,000 files.
constexpr std::size_t kKnownFilesAtMost = 200'000;

/// Statuses taken in one step of the pool: a step for each of 8,000 files made the threads wait for each other at
/// the pool's lock longer than the system calls took.
constexpr std::size_t kLooksAStep = 64;

std::mutex& known_mutex() {
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

StringMap<KnownFile>& known_files() {
    // Never destroyed, as their mutex: a sync on a pool thread may still use them while the program exits.
    static StringMap<KnownFile>& known = *new StringMap<KnownFile>;
    return known;
}

} // namespace

std::vector<std::optional<HashedFile>> hash_files(const std::vector<const Path*>& paths) {
    std::vector<std::optional<KnownFile>> found(paths.size());
    // One sync hashes at a time: the known hashes are only looked up while the files are read.
    const std::lock_guard lock(known_mutex());
    StringMap<KnownFile>& known = known_files();
    parallel_for((paths.size() + kLooksAStep - 1) / kLooksAStep, [&](std::size_t step) {
        // The files of a folder come one after another: the folder is opened once for them.
        std::string_view open_parent;
        FileDescriptor parent;
        for (std::size_t i = step * kLooksAStep; i < std::min(paths.size(), (step + 1) * kLooksAStep); ++i) {
            const std::string& path = paths[i]->native();
            const std::size_t slash = path.rfind('/');
            if (slash != std::string::npos && slash > 0 && std::string_view(path).substr(0, slash) != open_parent) {
                open_parent = std::string_view(path).substr(0, slash);
                parent = FileDescriptor(::open(std::string(open_parent).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            }
            const std::optional<TakenStatus> look = slash != std::string::npos && slash > 0 && parent
                                                        ? look_at_file_in(parent.get(), path.c_str() + slash + 1)
                                                        : look_at_file(*paths[i]);
            if (!look)
                continue;
            const auto kept = known.find(paths[i]->native());
            const bool same = kept != known.end() && kept->second.hash && kept->second.look.status == look->status;
            found[i] = KnownFile{*look, same ? kept->second.hash : std::nullopt};
        }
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
    std::vector<std::optional<HashedFile>> hashed(paths.size());
    if (known.size() + changed.size() > kKnownFilesAtMost)
        known.clear();
    for (const std::size_t i : changed) {
        if (found[i] && (!found[i]->hash || found[i]->look.settled()))
            known.insert_or_assign(paths[i]->native(), *found[i]);
        else
            known.erase(paths[i]->native());
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (found[i])
            hashed[i] = HashedFile{found[i]->look.status.mtime_ms(), found[i]->hash, found[i]->look.taken_ns};
    }
    return hashed;
}

void remember_file_hash(const Path& path, const HashedFile& left, std::uint64_t hash) {
    const std::lock_guard lock(known_mutex());
    StringMap<KnownFile>& known = known_files();
    const auto found = known.find(path.native());
    if (found == known.end() || found->second.hash || found->second.look.taken_ns != left.looked_at)
        return;
    if (found->second.look.settled())
        found->second.hash = hash;
    else
        known.erase(found);
}

} // namespace tarvelin
