#pragma once

#include "base/file_descriptor.h"
#include "base/file_status.h"
#include "base/files.h"
#include "base/paths.h"
#include "base/result.h"
#include "base/wide_hash.h"

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// What a project does in a folder: read its sources there or write its outputs.
enum class Access { Read, Write };

/// A folder outside a project that its configuration names, and what the project would do there. As the user's
/// answer, it holds the folder they were shown: a later folder under the same name is another folder.
struct OutsideFolder {
    /// As the configuration names it, made absolute, its links left as they are.
    Path folder;
    Access access = Access::Read;
    /// The folder that the name led to, opened without following a link; none while it does not exist.
    std::optional<FileIdentity> identity{};
    auto operator<=>(const OutsideFolder&) const = default;
};

/// The folder that `folder`, an absolute path without `..`, names, opened without following a link below where it
/// parts from the project's folder `root`: a link on the way gives an `Io` error that says so. With `create`, the
/// missing folders are made on the way.
Result<FileDescriptor> open_outside_folder(const Path& root, const Path& folder, bool create);

/// The outside folder as the user's click allows it: opened as the answer will be checked at each build, and made,
/// for writing outputs, when it does not exist yet.
Result<OutsideFolder> folder_as_allowed(const Path& root, OutsideFolder asked);

/// Why a path that a configuration names cannot be meant as a path: a NUL, a `~` or `$VARIABLE` that only a shell
/// expands, or a URL. None for a path.
std::optional<std::string> path_mistake(std::string_view configured);

/// Where a path really leads, and whether a project may read or write it there.
struct Landing {
    enum class Verdict {
        /// Within the project's folder or a folder its user allowed for it.
        Inside,
        /// Out of them by `..` or an absolute path.
        Outside,
        /// Out of them through a link on the way: `link` says which and where it leads.
        OutsideThroughLink,
        /// Inside a version-control folder, where hooks run.
        IntoVersionControl,
        /// Below /proc, /sys or /dev, whose files are the system's and never a project's.
        Special,
        /// The program's own store, settings or lock files.
        ProgramFile,
        /// In a folder the user allowed for the other access only.
        OtherAccess,
    };

    /// Every link on the way resolved, the file's own too, even a dangling one.
    Path path;
    Verdict verdict = Verdict::Outside;
    /// What the project asked to do there.
    Access access = Access::Read;
    /// For `OutsideThroughLink`, the link that leads out, as the path names it, and where it leads.
    Path link{};
    Path link_target{};

    bool allowed() const { return verdict == Verdict::Inside; }
    /// Where it lands, to follow a verb: "outside the project", "inside a version-control folder", and so on.
    std::string where() const;
    /// Why it is refused, to follow the path in a sentence: "lies outside the project", and so on. A link out is named,
    /// and where it leads unless `with_target` is false, as for a model, which is shown nothing outside the project.
    std::string reason(bool with_target = true) const;
};

/// A path that a project's configuration led to and that was not used.
struct Refusal {
    /// As the configuration leads to it, its links unresolved.
    Path path;
    Landing landing;
    /// The folder whose allowing would admit it; none when no answer could.
    std::optional<OutsideFolder> folder_to_allow{};
};

/// What a file written as parts may take from the file it replaces, a file of every locale after an edit: the parts
/// whose bytes are those of the same part there, as the build before wrote it, are copied from it rather than printed
/// again, while it still lies as written.
struct ReplacedParts {
    /// The file replaced, as it was looked at once written, and the sizes of the parts it was written as.
    TakenStatus look{};
    std::vector<std::uint64_t> sizes{};
    /// Per part of the new file, whether its bytes are those of the same part of that file.
    std::vector<bool> same{};
    /// Prints the new file's part of the given place alone; called for several parts side by side.
    std::function<void(std::size_t part, const TextSink& sink)> print_part{};
};

/// A file's new contents written beside it, to be put in its place in one step by `commit`; removed when it goes
/// uncommitted. Its folder is opened again for each step as the boundary opens it, so that many may wait at once.
class StagedFile {
public:
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;
    ~StagedFile();

    /// Puts the file in its place, once. Given `replaced`, that holds the file it replaced open, if there was one:
    /// freeing a file of many megabytes is most of the time its replacement takes, and waits then until it is closed.
    Result<> commit(FileDescriptor* replaced = nullptr);
    /// The contents written.
    Result<std::string> read();
    /// The digest of the contents written, taken as they were written.
    const TextDigest& digest() const { return digest_; }
    /// Whether it was staged in the background, and no step has waited for its write yet.
    bool writing() const { return writing_.valid(); }

private:
    friend class ProjectBoundary;
    StagedFile(std::shared_ptr<const FileDescriptor> folder, Path below, Path temporary, Path shown, TextDigest digest);
    /// One still being written, whose `writing` gives its temporary's name.
    StagedFile(std::shared_ptr<const FileDescriptor> folder, Path below, std::future<Result<Path>> writing, Path shown,
               TextDigest digest);
    /// Waits for a write still under way, and tells how it ended.
    Result<> written();
    void remove();

    /// The boundary's folder, the file's path below it, and the temporary's name beside the file.
    std::shared_ptr<const FileDescriptor> folder_;
    Path below_;
    Path temporary_;
    Path shown_;
    TextDigest digest_{};
    bool pending_ = false;
    std::future<Result<Path>> writing_{};
    std::optional<TarvelinError> failed_{};
};

/// The folders a project reads its sources from and writes its outputs to: its own folder, and those outside it that
/// its user allowed for it. A repository that someone else wrote decides where its sources and outputs are, so every
/// path is judged where it really leads, and then used as judged: each folder is opened from the boundary's folder
/// down without following a link, so that a link that appears after the check is refused rather than followed.
class ProjectBoundary {
public:
    /// The most bytes of sources that the program reads: a file's parse, rows and document take some thirty times its
    /// size in memory.
    struct SourceLimits {
        /// Some 500,000 messages of six words. A locale of a million keys in one file did not finish its first sync in
        /// ten minutes; one of 300,000 keys, some 20 MB, syncs and builds as the large project does, in proportion.
        std::size_t file_bytes = std::size_t{32} << 20;
        /// One locale's files together: a sync parses and edits a locale's document whole and holds its operations
        /// until the locale is stored, and it holds no more than this much source text under way, one locale at
        /// least. A million keys in files of 100 messages, 65 MB, peaked at 6.9 GB with its one locale under way,
        /// where twenty locales of 100,000 keys peaked at 3.8 GB in all; 400,000 keys, 27 MB, sync.
        std::size_t locale_bytes = std::size_t{48} << 20;
        /// Every locale's files together, which a build holds at once: twenty locales of 300,000 keys, 400 MB, took
        /// 13 GB.
        std::size_t project_bytes = std::size_t{512} << 20;
    };

    /// The project's folder and the outside folders its user allowed for it. An answer counts only while its name
    /// still leads, without a link, to the folder the user allowed; the program's own files are kept out whatever
    /// is allowed.
    static ProjectBoundary of_project(const Path& root, std::span<const OutsideFolder> allowed);

    const SourceLimits& source_limits() const { return source_limits_; }
    /// Lowers the limits, for a test that meets them with small files.
    void limit_sources(const SourceLimits& limits) { source_limits_ = limits; }
    /// Refuses, with their size, the limit and what to do, sources that hold `bytes` together, as the files of the
    /// source folder `folder` do.
    Result<> sources_fit(const Path& folder, std::uint64_t bytes) const;
    /// The same for the files of one locale, `locale`, of that folder, which hold `bytes` together.
    Result<> locale_sources_fit(const Path& folder, std::string_view locale, std::uint64_t bytes) const;
    /// Refuses, with its size, the limit and what to do, a source file of `bytes`, beyond what the program can serve.
    Result<> source_file_fits(const Path& path, std::uint64_t bytes) const;

    /// The project's folder, resolved.
    const Path& root() const { return root_; }
    /// The project's folder as given, made absolute: the start of the paths that the configuration names.
    const Path& given_root() const { return given_root_; }

    /// Where `path` lands, to do `access` there.
    Landing land(const Path& path, Access access) const;
    /// `land` of each path, each folder on their way resolved once.
    std::vector<Landing> land_all(std::span<const Path> paths, Access access) const;

    /// The outside folder to ask the user about for a refused path reached through `configured`, the folder that the
    /// configuration names: that folder when it lies outside, its name leads to it without a link and the refused
    /// path lies in it. None for a path that no answer could allow, and always for a link that leads out.
    std::optional<OutsideFolder> folder_to_allow(const std::optional<Path>& configured, const Landing& refused) const;
    /// The refusal of `path`, reached through `configured`.
    Refusal refusal(const Path& path, const std::optional<Path>& configured, Landing landing) const;

    /// Reads a source file as judged: an `Io` error naming `path` when it lands outside, through a link that appeared
    /// since, or on anything but a regular file. With `Access::Write`, a file where the project writes, as an output
    /// read back.
    Result<std::string> read(const Path& path, Access access = Access::Read) const;
    /// The regular file that `read` would read, opened to be read later, as a file someone is still writing into;
    /// none where `read` would fail.
    std::optional<FileDescriptor> open(const Path& path) const;
    /// The status of the regular file that `read` would read; none where it would fail.
    std::optional<TakenStatus> look(const Path& path) const;
    /// `look` of each path, judging the folder of paths that follow each other in the same folder once.
    std::vector<std::optional<TakenStatus>> look_all(std::span<const Path> paths) const;
    /// `read_text` of each path, in order, judging folders as `look_all` does; the first failure in their order.
    Result<std::vector<std::string>> read_texts(std::span<const Path> paths) const;
    /// `read`, the text checked as `read_text_file` checks it. `beside`, if given, is called with the bytes read while
    /// they are checked, perhaps on another thread, and before any failure of the check.
    Result<std::string> read_text(const Path& path,
                                  const std::function<void(std::string_view)>& beside = nullptr) const;
    /// Replaces a file as judged, making the folders it needs; `Io` errors like `read`'s. `replaced` is as for
    /// `replace_file`.
    Result<> replace(const Path& path, std::string_view contents, Durability durability,
                     FileDescriptor* replaced = nullptr) const;
    /// `replace` as `replace_file_if_at` replaces, for a file that another program may write meanwhile: whether the
    /// contents are in place.
    Result<bool> replace_if(const Path& path, std::string_view contents, Durability durability,
                            const StillAsSeen& still, std::optional<std::uint64_t> seen,
                            FileDescriptor* replaced = nullptr) const;
    /// The first step of `replace`: the contents written beside the file, to be put in place later.
    Result<StagedFile> stage(const Path& path, std::string_view contents, Durability durability) const;
    /// `stage` for a text that `print` gives piece by piece.
    /// Where `print` gives `parts` whose hashes are known (`CompiledFile::parts`), the digest is made of theirs.
    Result<StagedFile> stage(const Path& path, const TextPrinter& print, Durability durability,
                             std::span<const HashedPart> parts = {}) const;
    /// `stage` for a file printed from `parts`, as a file of every locale is after an edit, some hundreds of megabytes
    /// in a large project: its folder is opened now, and the file is written on a thread of its own, so that the
    /// build's other files need not wait for it to be put in place. Its `commit`, `read` and end wait for that write,
    /// whose failure `commit` gives. With `replaced`, the parts it marks are copied from the file at `path` where
    /// that is still as written, else the whole is printed.
    Result<StagedFile> stage_in_background(const Path& path, TextPrinter print, Durability durability,
                                           std::span<const HashedPart> parts,
                                           std::shared_ptr<const ReplacedParts> replaced = nullptr) const;
    /// Creates a whole new file as judged, making the folders it needs; `std::errc::file_exists` when anything has
    /// its name.
    Result<> create_new(const Path& path, std::string_view contents) const;
    /// Makes a folder and the folders above it as judged.
    Result<> make_folder(const Path& folder) const;
    /// Removes a file as judged; a missing one is no error, and a link is removed, not what it leads to.
    Result<> remove(const Path& path) const;
    /// Removes the folder `folder` if a change left it empty, then each folder above it that this empties, up to
    /// `highest` at most when given: the folders that removing files left behind. A boundary's folder itself, the
    /// project's or an allowed one, always stays. A folder that holds anything, is missing or is a link stays, and
    /// so do those above it; a folder reached through a link, even one that leads inside, gives an `Io` error, as
    /// one outside does.
    Result<> remove_emptied_folders(const Path& folder, const std::optional<Path>& highest = std::nullopt) const;
    /// Renames a file as judged, both names; without `replace`, never onto another (`std::errc::file_exists`).
    Result<> rename(const Path& from, const Path& to, bool replace) const;
    /// Removes from the folder of the file `path` the temporaries that writes of processes that no longer run left
    /// there, as a kill during a build does (`is_orphaned_temporary`), and gives the texts of other programs it kept
    /// beside the files they were written to, both by their paths. A folder that cannot be opened is left alone.
    std::vector<KeptText> remove_orphaned_temporaries_beside(const Path& path) const;

private:
    /// A folder of the boundary, held open from the start, so that what its name leads to later does not matter.
    struct Base {
        Path resolved;
        /// None for the project's own folder, where both are done.
        std::optional<Access> access;
        std::shared_ptr<const FileDescriptor> opened;
        /// Why `opened` is none.
        int failure = 0;
    };
    /// `open_folder_beneath_at` below a folder of the boundary.
    static Result<FileDescriptor> open_below(const Base& base, const Path& below, bool create, const Path& shown);

    /// Where `path` lands, resolved to `resolved`.
    Landing judge(const Path& path, Path resolved, Access access) const;
    /// The folder `folder` opened where it lands, if it lands inside: a regular file in it lands where it seems to.
    std::optional<FileDescriptor> open_judged_folder(const Path& folder) const;
    /// Calls `visit(path, folder)` for each path in turn, with its folder opened by `open_judged_folder`, or -1 where
    /// the path must be judged alone: the paths of a folder, one after another, share its opening.
    void through_folders(std::span<const Path> paths, const std::function<void(const Path&, int folder)>& visit) const;
    /// The boundary's folder that holds a landing for its access, and the landing below it.
    std::pair<const Base*, Path> holder(const Path& resolved, Access access) const;
    struct WritableFolder {
        const Base* base;
        Path below;
        /// The folder of the file, made if it was missing.
        FileDescriptor opened;
    };
    /// The holder of a path that may be written, and its folder opened.
    Result<WritableFolder> writable_folder(const Path& path) const;
    /// The folder of a file that may be read, opened, with the file's name in it.
    Result<std::pair<FileDescriptor, Path>> readable_folder(const Path& path, Access access) const;
    /// The folder that holds the name `path`, opened, for a file that may be written there.
    Result<FileDescriptor> open_parent_folder(const Path& path, bool create) const;
    bool is_program_file(const Path& resolved) const;
    /// The first link below where `lexical` parts from the project's folder, and where it leads.
    std::optional<std::pair<Path, Path>> link_on_the_way(const Path& lexical) const;

    Path root_;
    /// The root as given, made absolute, its links unresolved: what a path written below it starts with.
    Path given_root_;
    /// The project's folder first, then the answers that still hold.
    std::vector<Base> bases_;
    std::vector<Path> program_files_;
    std::vector<FileIdentity> program_identities_;
    Path lock_folder_;
    SourceLimits source_limits_{};
};

} // namespace tarvelin
