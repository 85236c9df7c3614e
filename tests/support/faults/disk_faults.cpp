/*
 * Stands in for the C library's calls that change the disk, so that a test can number them, record
 * them and make a chosen one fail. An `extern "C"` function passes its arguments to a helper,
 * which goes straight to the real call unless `counting()` holds. Otherwise the helper describes
 * the call in a `DiskEvent`, makes a `Step`, asks `fails()`, makes the real call and hands the
 * result to `done()`. `DiskFaults` arms all this through one shared recorder, so one such object
 * may be alive at a time. `unflushed_publication` then judges the recorded order of events.
 */
#include "support/faults/disk_faults.h"

#include <fmt/format.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

// The C library's calls that change the disk are defined here again, in the test program itself, which the dynamic
// linker then binds every caller to: the program's own code and the libraries it loads alike. Each hands the call on to
// the C library's, unless a fault says otherwise.

namespace tarvelin::test {
namespace {

// `mutex` guards the fields below it. Calls are numbered from 1, so `at` 0 means that none of them
// fails.
struct Recorder {
    std::mutex mutex;
    std::vector<DiskEvent> events;
    std::size_t at = 0;
    Fault fault = Fault::Eio;
    SlipIn slip_in;
};

// Kept apart from the recorder, so a call made while nothing is armed takes no lock.
std::atomic<bool> armed = false;
std::atomic<bool> exchange_unsupported = false;
std::atomic<std::size_t> counted = 0;
/// Set while a slip-in runs on this thread: its calls are another program's.
thread_local bool passing_through = false;

bool counting() {
    return armed.load() && !passing_through;
}

// Created on first use and never destroyed, so calls made by other threads or by destructors while
// the program exits still find it.
Recorder& recorder() {
    static Recorder& instance = *new Recorder;
    return instance;
}

// Device and inode together name a file whatever its path, so an event recorded before a rename
// can be matched with one after it.
FileIdentity identity(const struct stat& status) {
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// If the descriptor cannot be examined, the identity is empty and `*folder` keeps its value.
FileIdentity of_descriptor(int descriptor, bool* folder = nullptr) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return {};
    if (folder)
        *folder = S_ISDIR(status.st_mode);
    return identity(status);
}

FileIdentity of_name(int folder, const char* name) {
    struct stat status {};
    // Links are not followed, because renaming or removing a name acts on the link itself.
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    return identity(status);
}

/// The folder that holds `name`, seen from `folder`.
FileIdentity folder_of(int folder, const char* name) {
    // "a/b" gives "a", and "/b" gives "/" rather than an empty path. A bare "b" gives `folder`
    // itself, where AT_FDCWD has to be looked up as "." because it is not an open descriptor.
    std::string path(name);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return folder == AT_FDCWD ? of_name(AT_FDCWD, ".") : of_descriptor(folder);
    path.resize(slash == 0 ? 1 : slash);
    return of_name(folder, path.c_str());
}

// SIGKILL cannot be caught, so no handler, destructor or buffered write runs, as when a program is
// killed from outside.
[[noreturn]] void die() {
    ::kill(::getpid(), SIGKILL);
    // Waits for the signal to take effect, since a caller must never get control back.
    for (;;)
        ::pause();
}

/// One counted call under way: whether it is to fail, and how.
class Step {
public:
    /// Made only while armed.
    explicit Step(DiskEvent event) : event_(std::move(event)) {
        // The atomic increment gives each call its own number even when threads make calls at
        // once.
        number_ = ++counted;
        event_.thread = std::this_thread::get_id();
        std::size_t at = 0;
        Fault fault = Fault::Eio;
        std::function<void()> slip_in;
        {
            // Read under the lock: the faults are set and cleared while other threads make their calls.
            Recorder& faults = recorder();
            const std::lock_guard lock(faults.mutex);
            at = faults.at;
            fault = faults.fault;
            // The action is copied here and run after the lock is released. Under the lock, an
            // action that waits for another thread's disk call would never end, because that call
            // needs the same lock.
            if (number_ == faults.slip_in.before)
                slip_in = faults.slip_in.action;
        }
        if (slip_in) {
            // The action's own disk calls go straight through: they get no number and cannot
            // trigger a fault or a further slip-in.
            passing_through = true;
            slip_in();
            passing_through = false;
        }
        if (number_ != at)
            return;
        // A short write has an effect on a write alone; any other call with that number goes ahead
        // as usual. `KillBefore` ends the process here, before the call is made, and `KillAfter`
        // waits for `done()`.
        switch (fault) {
        case Fault::Eio: error_ = EIO; break;
        case Fault::NoSpace: error_ = ENOSPC; break;
        case Fault::ShortWrite: halve_ = event_.call == DiskCall::Write; break;
        case Fault::KillBefore: die(); break;
        case Fault::KillAfter: kill_after_ = true; break;
        case Fault::Unsupported: error_ = EINVAL; break;
        }
    }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

    /// Whether the call fails without being made, with `errno` set.
    bool fails() {
        if (error_ == 0)
            return false;
        // A call that is refused is recorded too, marked as failed, although the C library never
        // saw it.
        event_.failed = true;
        record();
        // Set last, because recording takes a lock and may allocate, either of which could change
        // `errno`.
        errno = error_;
        return true;
    }
    bool halves() const { return halve_; }
    DiskEvent& event() { return event_; }

    /// After the call was made: `result` is what it gave, negative when it failed.
    template <class T>
    T done(T result) {
        // Saved for the same reason: the caller must see the `errno` of the real call.
        const int error = errno;
        event_.failed = result < 0;
        record();
        if (kill_after_)
            die();
        errno = error;
        return result;
    }

private:
    // Events are added when a call ends, so with several threads their order can differ from the
    // numbering.
    void record() {
        Recorder& all = recorder();
        const std::lock_guard lock(all.mutex);
        all.events.push_back(event_);
    }

    DiskEvent event_;
    std::size_t number_ = 0;
    // Zero means that the call is to be made.
    int error_ = 0;
    bool halve_ = false;
    bool kill_after_ = false;
};

template <class Function>
Function next(const char* name) {
    // Looks for the name in the objects after this one in the search order; an ordinary lookup
    // would find the function defined here and call it without end. The callers keep the result in
    // a static, so the lookup is done once.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

int create_at(int folder, const char* name, int flags, mode_t mode, const char* real) {
    using Open = int (*)(int, const char*, int, ...);
    static const auto open_at = next<Open>("openat");
    static const auto open_at64 = next<Open>("openat64");
    const auto call = std::string_view(real) == "openat" ? open_at : open_at64;
    // Opening "/proc" changes nothing on the disk, but it is counted so that a test can fail it or
    // slip something in before it.
    const bool process_table = (flags & O_CREAT) == 0 && std::string_view(name) == "/proc";
    // Other opens that do not ask for creation pass through without a number.
    if (((flags & O_CREAT) == 0 && !process_table) || !counting())
        return call(folder, name, flags, mode);
    Step step({.call = process_table ? DiskCall::LookAtProcesses : DiskCall::Create,
               .folder = process_table ? FileIdentity{} : folder_of(folder, name),
               .name = name});
    if (step.fails())
        return -1;
    const int opened = call(folder, name, flags, mode);
    // The file has an identity only once it exists, so it is added to the event after the call.
    if (opened >= 0)
        step.event().object = of_descriptor(opened);
    return step.done(opened);
}

int flush(int descriptor, const char* real) {
    static const auto sync_all = next<int (*)(int)>("fsync");
    static const auto sync_data = next<int (*)(int)>("fdatasync");
    const auto call = std::string_view(real) == "fsync" ? sync_all : sync_data;
    if (!counting())
        return call(descriptor);
    // Both kinds of flush are recorded alike. `of_folder` tells whether names or file data were
    // flushed.
    DiskEvent event{.call = DiskCall::Flush};
    event.object = of_descriptor(descriptor, &event.of_folder);
    Step step(std::move(event));
    if (step.fails())
        return -1;
    return step.done(call(descriptor));
}

int rename_between(int from_folder, const char* from, int to_folder, const char* to, unsigned flags) {
    static const auto rename2 = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    if (!counting())
        return rename2(from_folder, from, to_folder, to, flags);
    // The identities are read before the call, since `from` no longer names the file afterwards.
    Step step({.call = DiskCall::Rename,
               .object = of_name(from_folder, from),
               .folder = folder_of(to_folder, to),
               .left = folder_of(from_folder, from),
               .name = fmt::format("{} to {}", from, to)});
    if (step.fails())
        return -1;
    // Answers as a file system does that cannot exchange two names. The call still has its number
    // and is recorded as failed.
    if ((flags & RENAME_EXCHANGE) != 0 && exchange_unsupported.load()) {
        errno = EINVAL;
        return step.done(-1);
    }
    return step.done(rename2(from_folder, from, to_folder, to, flags));
}

int make_folder_at(int folder, const char* name, mode_t mode) {
    static const auto make = next<int (*)(int, const char*, mode_t)>("mkdirat");
    if (!counting())
        return make(folder, name, mode);
    Step step({.call = DiskCall::MakeFolder, .folder = folder_of(folder, name), .name = name});
    if (step.fails())
        return -1;
    const int made = make(folder, name, mode);
    if (made == 0)
        step.event().object = of_name(folder, name);
    return step.done(made);
}

int remove_at(int folder, const char* name, int flags) {
    static const auto remove = next<int (*)(int, const char*, int)>("unlinkat");
    if (!counting())
        return remove(folder, name, flags);
    Step step({.call = DiskCall::Remove, .folder = folder_of(folder, name), .name = name});
    if (step.fails())
        return -1;
    return step.done(remove(folder, name, flags));
}

mode_t mode_of(int flags, va_list arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

} // namespace

// Has an effect only while calls are counted, as `rename_between` looks at the flag after that
// check.
ExchangeUnsupported::ExchangeUnsupported() {
    exchange_unsupported = true;
}

ExchangeUnsupported::~ExchangeUnsupported() {
    exchange_unsupported = false;
}

DiskFaults::DiskFaults(std::size_t at, Fault fault, SlipIn slip_in) {
    Recorder& all = recorder();
    {
        const std::lock_guard lock(all.mutex);
        all.events.clear();
        all.at = at;
        all.fault = fault;
        all.slip_in = std::move(slip_in);
    }
    counted = 0;
    // Armed last, so that a call on another thread cannot start counting with old settings or an
    // old number.
    armed = true;
}

DiskFaults::~DiskFaults() {
    // Disarmed before the slip-in is cleared, so new calls pass through while it goes. Clearing it
    // also releases what the action captured.
    armed = false;
    Recorder& all = recorder();
    const std::lock_guard lock(all.mutex);
    all.slip_in = {};
}

// Includes calls that were made to fail. A run with `at` 0 thus gives the highest number worth
// passing as `at`.
std::size_t DiskFaults::calls() const {
    return counted.load();
}

std::vector<DiskEvent> DiskFaults::events() const {
    Recorder& all = recorder();
    const std::lock_guard lock(all.mutex);
    return all.events;
}

// Returns the first broken rule: data must be flushed before its file is renamed, and a folder
// after its entries change. Creating "t", writing and flushing it, renaming it to "a" and flushing
// the folder gives no complaint. Without the file's flush the rename is reported; without the
// folder's, the text names "t", because `try_emplace` keeps the first name.
std::optional<std::string> unflushed_publication(std::span<const DiskEvent> events) {
    std::set<FileIdentity> unflushed_data;
    // Each folder whose entries changed since it was last flushed, with the name that changed it.
    std::map<FileIdentity, std::string> unflushed_names;
    for (const DiskEvent& event : events) {
        // A failed call changed nothing that has to be flushed, and a failed flush must not clear
        // anything.
        if (event.failed)
            continue;
        switch (event.call) {
        case DiskCall::Create:
        case DiskCall::MakeFolder: unflushed_names.try_emplace(event.folder, event.name); break;
        case DiskCall::Write: unflushed_data.insert(event.object); break;
        case DiskCall::Flush:
            if (event.of_folder)
                unflushed_names.erase(event.object);
            else
                unflushed_data.erase(event.object);
            break;
        case DiskCall::Rename:
            if (unflushed_data.contains(event.object))
                return fmt::format("renamed {} with its data not flushed", event.name);
            unflushed_names.try_emplace(event.folder, event.name);
            // A move between folders changes the entries of both, so each needs a flush of its
            // own.
            if (event.left != event.folder)
                unflushed_names.try_emplace(event.left, event.name);
            break;
        // A removal lost in a crash merely leaves the old name behind, so no flush is demanded for
        // it.
        case DiskCall::Remove:
        case DiskCall::LookAtProcesses: break;
        }
    }
    if (!unflushed_names.empty())
        return fmt::format("left the folder of {} unflushed", unflushed_names.begin()->second);
    return std::nullopt;
}

} // namespace tarvelin::test

using tarvelin::test::DiskCall;
using tarvelin::test::Step;

extern "C" {

int open(const char* name, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = tarvelin::test::mode_of(flags, arguments);
    va_end(arguments);
    // `open` is `openat` relative to the working directory, so a single helper serves all four
    // variants.
    return tarvelin::test::create_at(AT_FDCWD, name, flags, mode, "openat");
}

int open64(const char* name, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = tarvelin::test::mode_of(flags, arguments);
    va_end(arguments);
    return tarvelin::test::create_at(AT_FDCWD, name, flags, mode, "openat64");
}

int openat(int folder, const char* name, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = tarvelin::test::mode_of(flags, arguments);
    va_end(arguments);
    return tarvelin::test::create_at(folder, name, flags, mode, "openat");
}

int openat64(int folder, const char* name, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = tarvelin::test::mode_of(flags, arguments);
    va_end(arguments);
    return tarvelin::test::create_at(folder, name, flags, mode, "openat64");
}

ssize_t write(int descriptor, const void* bytes, size_t size) {
    static const auto real = tarvelin::test::next<ssize_t (*)(int, const void*, size_t)>("write");
    if (!tarvelin::test::counting())
        return real(descriptor, bytes, size);
    // A write to a pipe or an event counter, as a thread waking another makes, does not touch the disk.
    struct stat status {};
    // If `fstat` itself fails, the write is still counted, and the real call reports the bad
    // descriptor.
    if (::fstat(descriptor, &status) == 0 && !S_ISREG(status.st_mode))
        return real(descriptor, bytes, size);
    Step step({.call = DiskCall::Write, .object = tarvelin::test::of_descriptor(descriptor)});
    if (step.fails())
        return -1;
    // A short write of 10 bytes writes 5 and returns 5, so the caller has to write the rest. A
    // single byte is not halved, as that would make an empty write.
    return step.done(real(descriptor, bytes, step.halves() && size > 1 ? size / 2 : size));
}

int fsync(int descriptor) {
    return tarvelin::test::flush(descriptor, "fsync");
}

int fdatasync(int descriptor) {
    return tarvelin::test::flush(descriptor, "fdatasync");
}

int rename(const char* from, const char* to) {
    return tarvelin::test::rename_between(AT_FDCWD, from, AT_FDCWD, to, 0);
}

int renameat(int from_folder, const char* from, int to_folder, const char* to) {
    return tarvelin::test::rename_between(from_folder, from, to_folder, to, 0);
}

int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned flags) {
    return tarvelin::test::rename_between(from_folder, from, to_folder, to, flags);
}

int mkdir(const char* name, mode_t mode) {
    return tarvelin::test::make_folder_at(AT_FDCWD, name, mode);
}

int mkdirat(int folder, const char* name, mode_t mode) {
    return tarvelin::test::make_folder_at(folder, name, mode);
}

int unlink(const char* name) {
    return tarvelin::test::remove_at(AT_FDCWD, name, 0);
}

int unlinkat(int folder, const char* name, int flags) {
    return tarvelin::test::remove_at(folder, name, flags);
}

int rmdir(const char* name) {
    // With this flag `unlinkat` removes an empty folder instead of a file.
    return tarvelin::test::remove_at(AT_FDCWD, name, AT_REMOVEDIR);
}

} // extern "C"
