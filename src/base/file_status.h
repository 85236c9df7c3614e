#pragma once

#include "base/paths.h"

#include <compare>
#include <cstdint>
#include <optional>

// Whether a file may be taken to hold the bytes it held when it was last read, without reading it again.

namespace tarvelin {

/// Which file or folder a name leads to: every name of one file shares its device and inode.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

/// What tells that a file is as it was: a write changes its change time, which no one can set back, and a
/// replacement its inode.
struct FileStatus {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtime_ns = 0;
    std::int64_t ctime_ns = 0;

    /// The modification time in whole milliseconds, as the store keeps it; 0 for a time before 1970.
    std::int64_t mtime_ms() const { return mtime_ns < 0 ? 0 : mtime_ns / 1'000'000; }
    bool operator==(const FileStatus&) const = default;
};

/// A file's status and when it was taken.
struct TakenStatus {
    FileStatus status;
    /// Taken before the status, so that any write after it stamps a later time.
    std::int64_t taken_ns = 0;

    /// Whether the file had been written long enough before the look that no write after it can have left the same
    /// status: the kernel stamps files by a clock that advances in ticks, so a write within the tick of the one before
    /// keeps the times. Only then does an unchanged status tell unchanged bytes; a file replaced by another of the same
    /// device, inode, size and times, which only a tool setting both times back within the tick could make, is not
    /// told apart.
    bool settled() const;
    bool operator==(const TakenStatus&) const = default;
};

/// The status of the file that `path` leads to, links followed; none when there is no such file.
std::optional<TakenStatus> look_at_file(const Path& path);
/// The same for the file `name` in the open folder `folder`: the folder's path is not walked again for each of its
/// files.
std::optional<TakenStatus> look_at_file_in(int folder, const char* name);
/// The status of the regular file `name` in the open folder `folder`, not following a link; none for anything else.
std::optional<TakenStatus> look_at_file_at(int folder, const Path& name);
/// The status of a file already open; none when it cannot be told.
std::optional<TakenStatus> look_at_open_file(int descriptor);

} // namespace tarvelin
