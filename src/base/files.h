#pragma once

#include "base/file_descriptor.h"
#include "base/file_status.h"
#include "base/paths.h"
#include "base/result.h"
#include "base/wide_hash.h"

#include <sys/types.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// Takes a text piece by piece, in order.
using TextSink = std::function<void(std::string_view piece)>;
/// Gives a text to a sink piece by piece: for a file of some hundreds of megabytes, printing it where it goes rather
/// than holding it whole first.
using TextPrinter = std::function<void(const TextSink& sink)>;

/// Raises the soft limit of open files to the hard one, once at start: a desktop login's soft limit of 1,024 is a
/// remnant of `select`, which nothing here uses, and the hard limit is what the system grants.
void raise_open_file_limit();

Result<std::string> read_file(const Path& path);
/// Keeps the buffer of a large file's text that is no longer needed for the next read of a file of about its size, as
/// the next sync reads a file that an edit changed: a fresh buffer's pages took most of such a read. The last two
/// given are kept, one for each of an edit's two reads of the file, the sync's and the compile's.
void give_back_read_buffer(std::string&& text);
/// While one lives on a thread, its reads of large files take buffers of their own rather than those given back: for a
/// read whose text is then held for long and replaces none, such as readying a file for its first edit, which would
/// otherwise leave that edit's reads to take fresh pages of the file's size.
class FreshReadBuffers {
public:
    FreshReadBuffers();
    ~FreshReadBuffers();
    FreshReadBuffers(const FreshReadBuffers&) = delete;
    FreshReadBuffers& operator=(const FreshReadBuffers&) = delete;

private:
    bool was_;
};
/// The whole of a file already open, from its start. Errors name `shown`.
Result<std::string> read_open_file(const FileDescriptor& file, const Path& shown);
/// Reads a file already open from its start a piece at a time, into one buffer of the thread's, and hands each piece to
/// `take`, which stops the reading by giving false: whether the file was read and taken to its end.
bool read_in_pieces(const FileDescriptor& file, const std::function<bool(std::string_view piece)>& take);
/// Whether a regular file already open holds `bytes` and nothing more, read from its start a piece at a time: what
/// `read_open_file` and a comparison would tell, without a buffer of the file's size. False where it cannot be read.
bool holds_bytes(const FileDescriptor& file, std::string_view bytes);
/// The same for the file at `path`, opened for it.
bool file_holds(const Path& path, std::string_view bytes);
/// Like `read_file`, and an `Io` error if the bytes are not UTF-8.
Result<std::string> read_text_file(const Path& path);
/// Reads the file `path` as one of the folder `folder`'s own, as a project's configuration is read: links on the way
/// are followed only while they stay below the folder, and the file is then opened from the folder down without
/// following one, so that a link that leads out, or one that appears meanwhile, is refused rather than read. A link
/// out is named, and where it leads is not: that is none of the folder's business.
Result<std::string> read_file_within(const Path& folder, const Path& path);
/// Like `read_file_within`, and an `Io` error if the bytes are not UTF-8.
Result<std::string> read_text_file_within(const Path& folder, const Path& path);

/// Whether a write waits for the disk. Either way no reader and no kill ever sees half a file.
enum class Durability {
    /// For what can be generated again, the outputs: written out behind the writing and never waited for, so that a
    /// power cut may leave such a file empty or as it was, for the next build to write again.
    Cached,
    /// For the user's own text, even when it is written on every keystroke: its data reaches the disk before the rename
    /// that publishes it, and the folder's new entry right after, so that after a power cut the file holds either the
    /// text before or the text written, on any file system.
    Synced,
};

/// Gives `path` these contents in one step, through a temporary sibling that is renamed over it. A link is followed
/// and stays a link, the file's mode is kept, and a read-only file is refused. The folder must exist. With
/// `replaced`, the file it replaced is left open there, so that its blocks are freed when that closes rather than
/// during the rename, which for a file of megabytes takes milliseconds. A synced write waits for the disk twice: run it
/// off the UI thread where it is made often.
Result<> replace_file(const Path& path, std::string_view contents, Durability durability = Durability::Synced,
                      FileDescriptor* replaced = nullptr);

/// Whether `replace_file` could write `path` now: the error it would give for the file or its folder, without writing.
Result<> check_replaceable(const Path& path);

/// Opens `folder`, then each folder of the relative path `below` in turn without following a link, so that a link
/// that appears on the way is refused rather than followed. With `create`, missing folders are made on the way.
/// Errors name `folder / below`.
Result<FileDescriptor> open_folder_beneath(const Path& folder, const Path& below, bool create);
/// The same from the open folder `base`, which stays open. Errors name `shown`.
Result<FileDescriptor> open_folder_beneath_at(int base, const Path& below, bool create, const Path& shown);

/// The device and inode of an open file; none if it cannot be told.
std::optional<FileIdentity> identity_of(int descriptor);
/// The same for the entry `name` of an open folder, itself if it is a link.
std::optional<FileIdentity> identity_at(int folder, const Path& name);

/// `create_new_file` for the file `name` of an open folder, synced as `Durability::Synced` is. Errors name `shown`.
Result<> create_new_file_at(int folder, const Path& name, std::string_view contents, const Path& shown);

/// Removes the file `name` of an open folder; a link is removed, not what it leads to, and a missing file is no error.
/// Errors name `shown`.
Result<> remove_file_at(int folder, const Path& name, const Path& shown);

/// Reads the regular file `name` of an open folder without following a link: a link, a named pipe, a socket, a device
/// or a file of /proc or /sys is refused, and so is a file of `refused`, under whatever name. Errors name `shown`.
Result<std::string> read_file_at(int folder, const Path& name, const Path& shown,
                                 std::span<const FileIdentity> refused = {});

/// `replace_file` for the file `name` of an open folder: the temporary is created and renamed inside that folder, and a
/// link at `name` is refused rather than followed. Errors name `shown`.
Result<> replace_file_at(int folder, const Path& name, std::string_view contents, Durability durability,
                         const Path& shown, FileDescriptor* replaced = nullptr);

/// Asked by `replace_file_if_at` whether a file, open, still holds what the text that is to replace it was made over:
/// with `replaced` false for the file at the name before the text is put in place, and true for the file the text
/// replaced, just after, while that file is still on the disk under the temporary's name.
using StillAsSeen = std::function<bool(const FileDescriptor& file, bool replaced)>;

/// `replace_file_at` for a file that another program may be writing meanwhile: the text is put in place only when
/// `still` says that the file there holds what it was made over, asked once the text is written beside it and again
/// right after the rename. The rename exchanges the two names, so that the file replaced stays on the disk, under the
/// temporary's, until it is judged; one that no longer holds what was seen is put back in its place. Whether the text
/// is in place: when not, the file holds what `still` found, and the caller makes its text over that. Should putting it
/// back fail, the error is given and the file replaced stays under the temporary's name. `seen`, the `wide_hash` of
/// what `still` compares with, lets the sweep of a program that ended before the file replaced was judged tell it from
/// one someone wrote meanwhile (`remove_orphaned_temporaries`); without it, such a file is swept away.
Result<bool> replace_file_if_at(int folder, const Path& name, std::string_view contents, Durability durability,
                                const Path& shown, const StillAsSeen& still, std::optional<std::uint64_t> seen,
                                FileDescriptor* replaced = nullptr);
/// The same for `path`, its link followed as `replace_file` follows it.
Result<bool> replace_file_if(const Path& path, std::string_view contents, Durability durability,
                             const StillAsSeen& still, std::optional<std::uint64_t> seen,
                             FileDescriptor* replaced = nullptr);

/// The first half of `replace_file_at`: writes `contents` to a new temporary sibling of `name` and gives its name, to
/// be put in place by `rename_into_place_at` or removed.
Result<Path> write_beside_at(int folder, const Path& name, std::string_view contents, Durability durability,
                             const Path& shown);

/// `write_beside_at` for a text that `print` gives piece by piece. With `hash`, what is written is added to it.
Result<Path> write_beside_at(int folder, const Path& name, const TextPrinter& print, Durability durability,
                             const Path& shown, WideHasher* hash = nullptr);

/// The second half: renames the temporary over `name`, refusing a link at `name` as `replace_file_at` does. With
/// `replaced`, the file it replaced is left open there, as for `replace_file`. The folder is not synced: a synced
/// write's caller does that with `sync_folder` once its renames are made.
Result<> rename_into_place_at(int folder, const Path& temporary, const Path& name, const Path& shown,
                              FileDescriptor* replaced = nullptr);

/// Creates a whole new file, synced as `Durability::Synced` is. If anything has that name, even a dangling link, it
/// fails with `std::errc::file_exists`.
Result<> create_new_file(const Path& path, std::string_view contents);

/// Renames a file, failing with `std::errc::file_exists` rather than replacing another.
Result<> rename_without_replacing(const Path& from, const Path& to);

/// Renames the entry `from` of an open folder to `to` in another, or the same; a link is renamed, not followed. Without
/// `replace` it fails with `std::errc::file_exists` rather than replace another. Both folders are synced after it.
/// Errors name `shown`.
Result<> rename_at(int from_folder, const Path& from, int to_folder, const Path& to, bool replace, const Path& shown);

/// Creates a folder and its missing ancestors with `mode` (less the umask), each synced into the folder that holds it.
Result<> create_folders(const Path& folder, mode_t mode = 0777);

// The program's own files, its settings, the answers they hold and its store, are of the user alone: folders it makes
// for them are 0700 and the files 0600, since what they hold (every text, every project, every answer) is nobody
// else's business on a machine shared with others.

/// The mode of the folders the program makes for its own files, given to `create_folders`.
inline constexpr mode_t kPrivateFolderMode = 0700;
/// `replace_file` for a file of the program's own: written 0600 whatever mode it had, as older versions left 0644.
Result<> replace_private_file(const Path& path, std::string_view contents, Durability durability);
/// Makes the program's own file at `path` its user's alone: one of theirs that others could read becomes 0600. It is
/// changed by its path, never opened: closing any descriptor of a database file lets go of the locks that every
/// connection of the process holds on it.
void keep_private_file(const Path& path);

/// Waits until the entries of an open folder, the names that creating, renaming and removing changed, are on the disk.
/// Errors name `shown`; a file system that cannot sync a folder is no error.
Result<> sync_folder(int folder, const Path& shown);

/// A sibling of `path` whose name no other call in any running process gets.
Path temp_output_path(const Path& path);
/// Whether `name`, in the open folder `folder`, is a temporary file or folder that `temp_output_path` named for a
/// process that no longer runs: its process id names no process, or one started after the temporary was last written,
/// which is another that took the number over. Nothing else, however alike its name, counts.
bool is_orphaned_temporary(int folder, const char* name);
/// What another program wrote into a file while a save of this one was putting its text in place, found by a sweep
/// under the name of a temporary whose save ended before it could take their change in, and kept beside the file.
struct KeptText {
    /// The file's name, and the name beside it of the file that now holds what the other program wrote.
    Path file;
    Path kept;
};
/// What `remove_orphaned_temporaries` did: the names removed, and the texts of others kept.
struct SweptTemporaries {
    std::vector<std::string> removed;
    std::vector<KeptText> kept;
};
/// Removes from an open folder the temporaries that `is_orphaned_temporary` tells, as a kill during a write leaves
/// them, a folder with all it holds. A temporary that a save of `replace_file_if_at` had exchanged with its file, and
/// that is neither the file that save wrote nor holds the text it saw there, holds another program's: it is kept,
/// renamed "FILE.from-another-program". Errors of reading the folder, a temporary, or of a removal are passed over: the
/// next sweep tries again.
SweptTemporaries remove_orphaned_temporaries(int folder);
/// Removes the folder `name` of an open folder and all it holds, a few levels deep at most, following no link: whether
/// it is gone.
bool remove_folder_at(int folder, const Path& name);

} // namespace tarvelin
