#pragma once

#include "base/file_status.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace tarvelin::test {

/// The calls by which a process changes what a disk holds, as this program's writers make them through the C library,
/// and the opening of the process table, where it looks for who else holds a file open for writing.
enum class DiskCall { Create, Write, Flush, Rename, MakeFolder, Remove, LookAtProcesses };

/// What becomes of the call a fault is set for.
enum class Fault {
    /// It fails with EIO, as a disk that gives up does.
    Eio,
    /// It fails with ENOSPC.
    NoSpace,
    /// A write writes half of what it was given and says so; any other call runs as usual.
    ShortWrite,
    /// The process is killed just before it, or just after it.
    KillBefore,
    KillAfter,
    /// It fails with EINVAL, as on a file system that lacks what its flags ask for, such as exchanging two names.
    Unsupported,
};

/// One call as it was made, with what it touched named by device and inode, so that a file is followed across renames.
struct DiskEvent {
    DiskCall call;
    /// The file written, flushed or renamed, or the folder flushed or made.
    FileIdentity object{};
    /// The folder whose entries a create, rename, removal or new folder changed: for a rename, the one it lands in.
    FileIdentity folder{};
    /// For a rename between folders, the one it left.
    FileIdentity left{};
    bool of_folder = false;
    /// The name given to the call, for the messages of a test.
    std::string name;
    bool failed = false;
    /// The thread that made it.
    std::thread::id thread;
};

/// Something another program does to the disk, run just before a call.
struct SlipIn {
    /// The call it comes before, counted as `DiskFaults` counts them; none with 0.
    std::size_t before = 0;
    /// Its calls are neither counted nor recorded, nor meet the fault.
    std::function<void()> action;
};

/// While one lives, the calls above that any thread makes are counted from 1 and recorded, and the one numbered `at`
/// meets `fault` (none with `at` 0), after `slip_in` when that comes before it. A kill is meant for a forked child.
/// The program's own test binaries that link this library take these calls from the C library through it.
class DiskFaults {
public:
    explicit DiskFaults(std::size_t at = 0, Fault fault = Fault::Eio, SlipIn slip_in = {});
    ~DiskFaults();
    DiskFaults(const DiskFaults&) = delete;
    DiskFaults& operator=(const DiskFaults&) = delete;

    std::size_t calls() const;
    std::vector<DiskEvent> events() const;
};

/// While one lives, every call that exchanges two names fails with EINVAL, as on a file system that cannot, and is
/// counted and recorded as any rename: beside `DiskFaults`, whose fault then meets a later call.
class ExchangeUnsupported {
public:
    ExchangeUnsupported();
    ~ExchangeUnsupported();
    ExchangeUnsupported(const ExchangeUnsupported&) = delete;
    ExchangeUnsupported& operator=(const ExchangeUnsupported&) = delete;
};

/// How a power cut after the recorded calls could lose what they wrote: a file renamed into place before its data was
/// flushed, or a name created or renamed into a folder that was not flushed after it. None when neither happened.
std::optional<std::string> unflushed_publication(std::span<const DiskEvent> events);

} // namespace tarvelin::test
