#pragma once

#include "base/paths.h"

#include <cstdint>
#include <optional>
#include <vector>

// The hashes by which a sync that checks every file's bytes tells which changed. At 40,000 keys in 20 locales the
// project's files are 56 MB, and reading and hashing them all took most of a one-key edit's sync.

namespace tarvelin {

/// A file's modification time, in the milliseconds that the store keeps, and the hash of its bytes.
struct HashedFile {
    std::int64_t mtime = 0;
    /// None for a file left to the caller to read, which then gives its hash to `remember_file_hash`.
    std::optional<std::uint64_t> hash;
    /// Which look at the file's status the hash is to be kept for.
    std::int64_t looked_at = 0;
};

/// The files' times and hashes, in the order of their paths, found side by side; none for a file that cannot be read. A
/// file whose status (device, inode, size, and modification and change times to the nanosecond) is as it was when this
/// process last read it is not read again, unless it had been written so shortly before that read that a write after
/// it could have left the same status: the kernel stamps files by a clock that advances in ticks. Where only a few
/// files' status changed, they are left without a hash, for the caller to read.
std::vector<std::optional<HashedFile>> hash_files(const std::vector<const Path*>& paths);

/// The hash of a file that `hash_files` left without one, once the caller has read it; kept unless another sync looked
/// at the file since.
void remember_file_hash(const Path& path, const HashedFile& left, std::uint64_t hash);

} // namespace tarvelin
