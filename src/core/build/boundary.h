#pragma once

#include "base/file_descriptor.h"
#include "base/file_status.h"
#include "base/files.h"
#include "base/paths.h"
#include "base/result.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// What a project does in a folder: read its sources there or write its outputs.
enum class Access { Read, Write };

/// A folder outside a project that its configuration reaches, as resolved.
struct OutsideFolder {
    Path folder;
    Access access = Access::Read;
    auto operator<=>(const OutsideFolder&) const = default;
};

/// Where a path really leads, and whether a project may read or write it there.
struct Landing {
    enum class Verdict {
        /// Within the project's folder or a folder its user allowed for it.
        Inside,
        /// Out of them by `..` or an absolute path.
        Outside,
        /// Out of them, although the path as written stays in: a link on the way leads out.
        OutsideThroughLink,
        /// Inside a `.git` folder, where hooks run.
        IntoGit,
        /// Below /proc, /sys or /dev, whose files are the system's and never a project's.
        Special,
    };

    /// Every link on the way resolved, the file's own too, even a dangling one.
    Path path;
    Verdict verdict = Verdict::Outside;

    bool allowed() const { return verdict == Verdict::Inside; }
    /// Where it lands, to follow a verb: "outside the project", "inside a .git folder", and so on.
    std::string_view where() const;
    /// Why it is refused, to follow the path in a sentence: "lies outside the project", and so on.
    std::string reason() const;
};

/// A path that a project's configuration led to and that was not used.
struct Refusal {
    /// As the configuration leads to it, its links unresolved.
    Path path;
    Landing landing;
    /// The folder whose allowing would admit it; none when no answer could.
    std::optional<OutsideFolder> folder_to_allow{};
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
    Result<std::string> read() const;

private:
    friend class ProjectBoundary;
    StagedFile(Path folder, Path below, Path temporary, Path shown);
    void remove();

    /// The boundary's folder, the file's path below it, and the temporary's name beside the file.
    Path folder_;
    Path below_;
    Path temporary_;
    Path shown_;
    bool pending_ = false;
};

/// The folders a project reads its sources from and writes its outputs to: its own folder, and those outside it that
/// its user allowed for it. A repository that someone else wrote decides where its sources and outputs are, so every
/// path is judged where it really leads, and then used as judged: each folder is opened from the boundary's folder
/// down without following a link, so that a link that appears after the check is refused rather than followed.
class ProjectBoundary {
public:
    /// The project's folder and the outside folders its user allowed for it. All are resolved here.
    static ProjectBoundary of_project(const Path& root, std::span<const Path> allowed);

    /// The project's folder, resolved.
    const Path& root() const { return root_; }
    /// The project's folder as given, made absolute: the start of the paths that the configuration names.
    const Path& given_root() const { return given_root_; }
    const std::vector<Path>& allowed_folders() const { return allowed_; }

    Landing land(const Path& path) const;
    /// `land` of each path, each folder on their way resolved once.
    std::vector<Landing> land_all(std::span<const Path> paths) const;

    /// The outside folder to ask the user about for a refused path reached through `configured`, the folder that the
    /// configuration names: that folder if it leads out itself, else the refused path's own folder. None for a path
    /// that no answer could allow.
    std::optional<OutsideFolder> folder_to_allow(const Path& configured, const Landing& refused, Access access) const;
    /// The refusal of `path`, reached through `configured`.
    Refusal refusal(const Path& path, const Path& configured, Landing landing, Access access) const;

    /// Reads a source file as judged: an `Io` error naming `path` when it lands outside, through a link that appeared
    /// since, or on anything but a regular file.
    Result<std::string> read(const Path& path) const;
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
    /// Replaces a file as judged, making the folders it needs; `Io` errors like `read`'s.
    Result<> replace(const Path& path, std::string_view contents, Durability durability) const;
    /// The first step of `replace`: the contents written beside the file, to be put in place later.
    Result<StagedFile> stage(const Path& path, std::string_view contents, Durability durability) const;
    /// `stage` for a text that `print` gives piece by piece.
    Result<StagedFile> stage(const Path& path, const TextPrinter& print, Durability durability) const;
    /// Removes from the folder of the file `path` the temporaries that writes of processes that no longer run left
    /// there, as a kill during a build does (`is_orphaned_temporary`). A folder that cannot be opened is left alone.
    void remove_orphaned_temporaries_beside(const Path& path) const;

private:
    /// Where `path` lands, resolved to `resolved`.
    Landing judge(const Path& path, Path resolved) const;
    /// The folder `folder` opened where it lands, if it lands inside: a regular file in it lands where it seems to.
    std::optional<FileDescriptor> open_judged_folder(const Path& folder) const;
    /// Calls `visit(path, folder)` for each path in turn, with its folder opened by `open_judged_folder`, or -1 where
    /// the path must be judged alone: the paths of a folder, one after another, share its opening.
    void through_folders(std::span<const Path> paths, const std::function<void(const Path&, int folder)>& visit) const;
    /// The boundary's folder that holds a landing, and the landing below it.
    std::pair<const Path*, Path> holder(const Landing& landing) const;
    /// The holder of a path that may be written, its outside folder made if it is missing.
    Result<std::pair<const Path*, Path>> writable_holder(const Path& path) const;
    bool lexically_inside(const Path& path) const;

    Path root_;
    /// The root as given, made absolute, its links unresolved: what a path written below it starts with.
    Path given_root_;
    std::vector<Path> allowed_;
};

} // namespace tarvelin
