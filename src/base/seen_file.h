#pragma once

#include "base/file_descriptor.h"
#include "base/file_status.h"
#include "base/paths.h"
#include "base/result.h"

#include <optional>
#include <string>

// Whether a file is still what this program last read or wrote, before it writes the file again: a write must never
// replace bytes that no one here has seen.

namespace tarvelin {

/// A file's bytes as last read or written here, with its status looked at no later than that.
struct SeenFile {
    std::string bytes;
    /// None when the file could not be looked at.
    std::optional<TakenStatus> look;
};

/// How long a file someone else changed must be left alone before what it holds is taken as their change: a program
/// that writes a file in place empties it first and may write it in pieces, with pauses between.
struct Settling {
    /// For a file that holds something.
    std::int64_t quiet_ms = 1000;
    /// For an emptied file, which its writer may still be about to fill.
    std::int64_t emptied_ms = 3000;
    /// For a file another process holds open for writing, as `cmd > file` does until the command ends, however long it
    /// pauses: it is waited for until it has been left alone this long, so that a program that never closes it does not
    /// hold back what was typed for ever. With 0 only the times above count.
    std::int64_t held_ms = 60'000;
};

/// Whether the file that looked so may still be in the middle of someone's write, by the time since it was written.
bool being_written(const TakenStatus& look, const Settling& settling);

/// Whether a process other than this one holds the file that looked so open for writing. Only the user's own
/// processes can be looked into, which are those that write the user's files. None when it cannot be known, as when
/// the process table cannot be read: the file is then judged by time alone. It walks every descriptor of every
/// process, so it is asked only about a change that would be made over text of one's own.
std::optional<bool> held_open_for_writing(const FileStatus& status);

/// How the writer of a change stands, as judged before the change is made over text of one's own.
enum class Writer {
    /// Done, as far as can be known.
    Done,
    /// It wrote the file too short a while ago, by `being_written`.
    Writing,
    /// It has left the file alone, but still holds it open for writing.
    Holding,
    /// It still holds the file open, but has left it alone for longer than `Settling::held_ms`: its change is taken as
    /// it is.
    LongHolding,
};
/// `being_written`, and for a file left alone for long enough, whether another process still holds it open for
/// writing.
Writer writer_of(const TakenStatus& look, const Settling& settling);

/// How a file stands against what was seen of it.
struct FileSince {
    enum class Kind {
        /// Its bytes are those seen.
        Same,
        /// Someone else wrote it: `now` holds its bytes.
        Changed,
        /// There is no file there any more.
        Gone,
        /// Someone else is writing it, or was a moment ago: what it holds may be half of what they write, and is
        /// looked at again once they have left it alone. `now` holds its look only.
        Unsettled,
    };
    Kind kind = Kind::Same;
    /// The file as it is now, as seen by this comparison, what the next one compares with: its bytes only when they
    /// changed, for otherwise they are those seen.
    SeenFile now;
    /// Whether another process holds the file open for writing, as asked of a change to be made over text of one's own:
    /// `Unsettled` until it has left the file alone for `Settling::held_ms`, `Changed` after.
    bool held_open = false;
};

/// Reads a file, looking at it first: a write during the read then shows as a change at the next comparison.
Result<SeenFile> read_seen(const Path& path);
/// Whether the file at `path` still looks as it did when `seen` was read from it. A read that is no longer so was
/// overtaken, or torn, by someone's write, and may hold what the file never held whole: a program that writes a file
/// in place empties it first.
bool still_as_read(const Path& path, const SeenFile& seen);
/// The regular file at `path`, not a link, opened to be compared later with `open_file_since_seen`, as one someone is
/// still writing into; none where it cannot be.
std::optional<FileDescriptor> open_seen(const Path& path);
/// What is seen of a file just written with `bytes`.
SeenFile seen_written(const Path& path, std::string bytes);

/// Compares the file at `path` with what was seen of it, its `bytes` and its `look`. An unchanged status spares the
/// read only when the look it is compared with was settled; otherwise the bytes are read and compared. The bytes
/// must be UTF-8 text. A change not yet left alone for as long as `settling` asks is `Unsettled`.
Result<FileSince> file_since_seen(const Path& path, std::string_view bytes, const std::optional<TakenStatus>& look,
                                  const Settling& settling = {});

/// The same for a file that is open, as one just replaced: whether someone wrote it after `look` was taken, and then
/// what it holds.
Result<FileSince> open_file_since_seen(const FileDescriptor& file, const Path& shown, std::string_view bytes,
                                       const std::optional<TakenStatus>& look, const Settling& settling = {});

} // namespace tarvelin
