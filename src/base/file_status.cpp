#include "base/file_status.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

namespace tarvelin {
namespace {

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::int64_t now_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

TakenStatus look_of(const struct stat& status, std::int64_t taken_ns) {
    return {{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
             static_cast<std::int64_t>(status.st_size), nanoseconds(status.st_mtim), nanoseconds(status.st_ctim)},
            taken_ns};
}

/// A file's times come from a clock that lags the real one by up to a tick (a few milliseconds), and some file systems
/// keep them coarser still (FAT to two seconds), so a write after the read may stamp the file with the time it had. A
/// file stamped longer than that before the look cannot be. Three seconds cover both, and a file server's clock a
/// little ahead of ours.
constexpr std::int64_t kSettledNs = 3'000'000'000;

/// The status of `name` in `folder`, taken with the flags of `fstatat`; with `regular_only`, none for anything but a
/// regular file.
std::optional<TakenStatus> look_in(int folder, const char* name, int flags, bool regular_only) {
    const std::int64_t before = now_ns();
    struct stat status {};
    if (::fstatat(folder, name, &status, flags) != 0 || (regular_only && !S_ISREG(status.st_mode)))
        return std::nullopt;
    return look_of(status, before);
}

} // namespace

bool TakenStatus::settled() const {
    return status.ctime_ns < taken_ns - kSettledNs;
}

std::optional<TakenStatus> look_at_file(const Path& path) {
    return look_in(AT_FDCWD, path.c_str(), 0, false);
}

std::optional<TakenStatus> look_at_file_in(int folder, const char* name) {
    return look_in(folder, name, 0, false);
}

std::optional<TakenStatus> look_at_file_at(int folder, const Path& name) {
    return look_in(folder, name.c_str(), AT_SYMLINK_NOFOLLOW, true);
}

std::optional<TakenStatus> look_at_open_file(int descriptor) {
    const std::int64_t before = now_ns();
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return std::nullopt;
    return look_of(status, before);
}

} // namespace tarvelin
