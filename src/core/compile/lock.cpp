#include "core/compile/lock.h"

#include "base/environment.h"
#include "base/files.h"
#include "base/fnv.h"
#include "base/text.h"
#include "base/utf8.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

namespace tarvelin {
namespace {

constexpr std::size_t kSlugLength = 32;
/// A blocking `flock` cannot be cancelled and would hold up quitting, so a waiter asks again and again.
constexpr std::chrono::milliseconds kRetryInterval{10};

std::string slug_of(const Path& root) {
    const std::string name = root.filename();
    if (name.empty() || !is_valid_utf8(name))
        return "project";
    std::string slug;
    for (const char32_t c : CodePoints(take_chars(name, kSlugLength)))
        slug += is_ascii_alnum(c) || c == '-' ? static_cast<char>(c) : '_';
    return slug;
}

/// Every build must arrive at the same name, so the sum stays wider than a byte.
std::uint64_t second_hash(std::string_view bytes) {
    std::uint64_t hash = 0x84222325cbf29ce4;
    for (const unsigned char byte : bytes)
        hash = fnv1a_step(hash, byte + 158);
    return hash;
}

/// The lock folder of a user without a home or cache folder, in the temporary folder that every user shares.
Path shared_lock_dir() {
    return Path(env_value("TMPDIR").value_or("/tmp")) / "tarvelin-locks";
}

/// Whether a lock folder in the shared temporary folder is the user's own: anyone may make one there first, or put a
/// link in its place, and see or empty the lock files made in it.
Result<> check_own_lock_folder(const Path& folder) {
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0)
        return fail(TarvelinError::io_from_errno(folder));
    if (S_ISLNK(status.st_mode))
        return fail(TarvelinError::io(folder, "refused: the lock folder is a link, which is not followed"));
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return fail(TarvelinError::io(folder, "refused: the lock folder belongs to another user"));
    // One that an earlier version made readable by all.
    if ((status.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return fail(TarvelinError::io_from_errno(folder));
    return {};
}

} // namespace

Path default_lock_dir() {
    if (const auto folder = env_value("TARVELIN_LOCK_DIR"))
        return *folder;
    if (const auto cache = env_value("XDG_CACHE_HOME"))
        return Path(*cache) / "tarvelin/locks";
    if (const auto home = env_value("HOME"))
        return Path(*home) / ".cache/tarvelin/locks";
    return shared_lock_dir();
}

Path canonical_project_root(const Path& root) {
    if (const auto canonical = canonical_path(root))
        return *canonical;
    std::error_code error;
    const Path absolute = std::filesystem::absolute(root, error);
    return error ? root : tidy_path(absolute);
}

Path lock_file_path_in(const Path& lock_dir, const Path& canonical_root) {
    const std::string& bytes = canonical_root.native();
    return lock_dir / fmt::format("{}-{:016x}{:016x}.lock", slug_of(canonical_root), fnv1a(bytes), second_hash(bytes));
}

Result<std::optional<ProjectBuildLock>> ProjectBuildLock::try_acquire(const Path& root,
                                                                      const std::optional<Path>& lock_dir) {
    TRY_ASSIGN(ProjectBuildLock lock, open_lock_file(root, lock_dir));
    TRY_ASSIGN(const bool granted, lock.try_lock());
    return granted ? std::optional(std::move(lock)) : std::nullopt;
}

Result<ProjectBuildLock> ProjectBuildLock::acquire(const Path& root, const std::function<void(const Path&)>& on_wait,
                                                   const std::stop_token& stop) {
    TRY_ASSIGN(ProjectBuildLock lock, open_lock_file(root));
    TRY_ASSIGN(bool granted, lock.try_lock());
    if (!granted && on_wait)
        on_wait(lock.path());
    while (!granted) {
        if (stop.stop_requested())
            return fail(TarvelinError::io(root, "build lock task failed: cancelled"));
        std::this_thread::sleep_for(kRetryInterval);
        TRY_ASSIGN(granted, lock.try_lock());
    }
    return lock;
}

namespace {

/// Taken as a build lock is let go and again once it is granted. The kernel's lock orders one holder's work before the
/// next's, but a thread sanitizer sees no order in a system call: this mutex shows it the one the lock gives.
std::mutex& holders_in_turn() {
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

} // namespace

ProjectBuildLock::~ProjectBuildLock() {
    // Closing alone would leave the lock with a child that was forked and has not started its program yet.
    if (file_) {
        { const std::scoped_lock in_turn(holders_in_turn()); }
        ::flock(file_.get(), LOCK_UN);
    }
}

Result<ProjectBuildLock> ProjectBuildLock::open_lock_file(const Path& root, const std::optional<Path>& lock_dir) {
    const Path folder = lock_dir ? *lock_dir : default_lock_dir();
    TRY(create_folders(folder, kPrivateFolderMode));
    if (same_path(folder, shared_lock_dir()))
        TRY(check_own_lock_folder(folder));
    ProjectBuildLock lock;
    lock.canonical_root_ = canonical_project_root(root);
    lock.path_ = lock_file_path_in(folder, lock.canonical_root_);
    // The folder may be shared, and the holder empties the file: a planted link must not be followed.
    lock.file_ = FileDescriptor(::open(lock.path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!lock.file_)
        return fail(TarvelinError::io_from_errno(lock.path_));
    return lock;
}

Result<bool> ProjectBuildLock::try_lock() {
    // flock, not fcntl: two windows of one process must exclude each other too.
    while (::flock(file_.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return false;
        if (errno != EINTR)
            return fail(TarvelinError::io_from_errno(path_));
    }
    { const std::scoped_lock in_turn(holders_in_turn()); }
    write_lock_metadata();
    return true;
}

void ProjectBuildLock::write_lock_metadata() const {
    // The lines are only for people who wonder who holds the lock, so failing to write them is no error.
    const std::string lines = fmt::format("pid={}\nproject={}\n", ::getpid(), display_path(canonical_root_));
    [[maybe_unused]] const bool written =
        ::ftruncate(file_.get(), 0) == 0 && ::pwrite(file_.get(), lines.data(), lines.size(), 0) >= 0;
}

} // namespace tarvelin
