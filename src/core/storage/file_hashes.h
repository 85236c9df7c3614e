#pragma once

#include "base/ordered_map.h"
#include "base/paths.h"

#include <cstdint>
#include <vector>

// The hashes by which a sync that checks every file's bytes tells which changed. At 40,000 keys in 20 locales the
// project's files are 56 MB, and reading and hashing them all took most of a one-key edit's sync.

namespace tarvelin {

/// A file's modification time, in the milliseconds that the store keeps, and the hash of its bytes.
struct HashedFile {
    std::int64_t mtime = 0;
    std::uint64_t hash = 0;
};

/// The files' times and hashes by their paths, found side by side; a file that cannot be read is left out. A file
/// whose status (device, inode, size, and modification and change times to the nanosecond) is as it was when this
/// process last read it is not read again, unless it had been written so shortly before that read that a write after
/// it could have left the same status: the kernel stamps files by a clock that advances in ticks.
StringMap<HashedFile> hash_files(const std::vector<const Path*>& paths);

} // namespace tarvelin
