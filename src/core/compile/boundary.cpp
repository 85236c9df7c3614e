#include "core/compile/boundary.h"

#include "base/file_status.h"
#include "base/files.h"
#include "base/log.h"
#include "base/parallel.h"
#include "base/utf8.h"
#include "base/wide_hash.h"
#include "core/compile/lock.h"
#include "core/compile/program_files.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace tarvelin {
namespace {

/// The folders where a version-control system keeps its own files, hooks and configuration among them.
constexpr std::array<std::string_view, 5> kVersionControl{".git", ".hg", ".svn", ".bzr", "_darcs"};

bool is_version_control(const Path& component) {
    return std::ranges::find(kVersionControl, component.native()) != kVersionControl.end();
}

std::optional<std::string> version_control_folder(const Path& path) {
    for (const Path& component : path) {
        if (is_version_control(component))
            return component.native();
    }
    return std::nullopt;
}

bool is_special(const Path& resolved) {
    // Never destroyed: the builds that sync threads run may still look here while the program exits.
    static const std::array<Path, 3>& kSystem = *new std::array<Path, 3>{"/proc", "/sys", "/dev"};
    return std::ranges::any_of(kSystem, [&](const Path& folder) { return path_starts_with(resolved, folder); });
}

Path lexical(const Path& path) {
    return absolute_or_given(path).lexically_normal();
}

/// The longest folder that both absolute paths start with.
Path common_folder(const Path& a, const Path& b) {
    Path common;
    for (auto i = a.begin(), j = b.begin(); i != a.end() && j != b.end() && *i == *j; ++i, ++j)
        common /= *i;
    return common;
}

TarvelinError refused(const Path& path, const Landing& landing) {
    if (landing.verdict == Landing::Verdict::OutsideThroughLink)
        return TarvelinError::io(path, fmt::format("refused: it {}", landing.reason()));
    return TarvelinError::io(path, fmt::format("refused: it {} ({})", landing.reason(), display_path(landing.path)));
}

} // namespace

Result<FileDescriptor> open_outside_folder(const Path& root, const Path& folder, bool create) {
    const Path wanted = lexical(folder);
    // Above where the two part, the path is the one to the user's own project, links and all.
    const Path start = common_folder(wanted, lexical(root));
    const FileDescriptor base(::open(start.empty() ? "/" : start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!base)
        return fail(TarvelinError::io_from_errno(wanted));
    const Path below = path_below(wanted, start).value_or(wanted.relative_path());
    Result<FileDescriptor> opened = open_folder_beneath_at(base.get(), below, create, wanted);
    if (!opened && (opened.error().os_error() == std::errc::too_many_symbolic_link_levels ||
                    opened.error().os_error() == std::errc::not_a_directory))
        return fail(TarvelinError::io(wanted, "a link on the way, which is not followed"));
    return opened;
}

Result<OutsideFolder> folder_as_allowed(const Path& root, OutsideFolder asked) {
    asked.folder = lexical(asked.folder);
    TRY_ASSIGN(const FileDescriptor opened, open_outside_folder(root, asked.folder, asked.access == Access::Write));
    const std::optional<FileIdentity> now = identity_of(opened.get());
    if (!now)
        return fail(TarvelinError::io_from_errno(asked.folder));
    // The folder was shown as it was when asked about; one put in its place since is not what the user saw.
    if (asked.identity && *asked.identity != *now)
        return fail(TarvelinError::io(asked.folder, "another folder took its place since the question"));
    asked.identity = now;
    return asked;
}

std::optional<std::string> path_mistake(std::string_view configured) {
    if (configured.find('\0') != std::string_view::npos)
        return "holds a NUL character, which no path can";
    if (configured.starts_with('~'))
        return "starts with '~', which only a shell expands: write the folder out";
    if (const std::size_t dollar = configured.find('$');
        dollar != std::string_view::npos && dollar + 1 < configured.size()) {
        const char next = configured[dollar + 1];
        if (next == '{' || next == '_' || (next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z'))
            return "names a variable with '$', which only a shell expands: write the folder out";
    }
    if (const std::size_t scheme = configured.find("://"); scheme != std::string_view::npos && scheme > 0) {
        const std::string_view name = configured.substr(0, scheme);
        if (std::ranges::all_of(name, [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }))
            return "is a URL, not a path";
    }
    return std::nullopt;
}

std::string Landing::where() const {
    switch (verdict) {
    case Verdict::Inside: return "inside the project";
    case Verdict::Outside: return "outside the project";
    case Verdict::OutsideThroughLink: return "outside the project through a link";
    case Verdict::IntoVersionControl:
        return fmt::format("inside a version-control folder ({})", version_control_folder(path).value_or(".git"));
    case Verdict::Special: return "among the system's files";
    case Verdict::ProgramFile: return "on one of the program's own files";
    case Verdict::OtherAccess:
        return access == Access::Write ? "in a folder allowed only for reading sources"
                                       : "in a folder allowed only for writing outputs";
    }
    return {};
}

std::string Landing::reason(bool with_target) const {
    if (verdict == Verdict::OutsideThroughLink && !with_target)
        return fmt::format("leads outside the project through the link {}", display_path(link));
    if (verdict == Verdict::OutsideThroughLink)
        return fmt::format("leads outside the project through the link {}, which leads to {}", display_path(link),
                           display_path(link_target));
    return fmt::format("{} {}", verdict == Verdict::ProgramFile ? "lands" : "lies", where());
}

ProjectBoundary ProjectBoundary::of_project(const Path& root, std::span<const OutsideFolder> allowed) {
    ProjectBoundary boundary;
    boundary.root_ = resolved_path(root);
    boundary.given_root_ = lexical(root);
    // The folder the user opened, as they reach it.
    const int root_folder = ::open(boundary.root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int failure = root_folder < 0 ? errno : 0;
    boundary.bases_.push_back(
        {boundary.root_, std::nullopt, std::make_shared<const FileDescriptor>(root_folder), failure});
    for (const OutsideFolder& answer : allowed) {
        if (!answer.identity)
            continue;
        Result<FileDescriptor> opened = open_outside_folder(boundary.given_root_, answer.folder, false);
        if (!opened || identity_of(opened->get()) != answer.identity)
            continue;
        boundary.bases_.push_back(
            {resolved_path(answer.folder), answer.access, std::make_shared<const FileDescriptor>(std::move(*opened))});
    }
    for (const Path& file : program_files()) {
        Path resolved = resolved_path(file);
        struct stat status {};
        if (::stat(resolved.c_str(), &status) == 0)
            boundary.program_identities_.push_back(
                {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)});
        boundary.program_files_.push_back(std::move(resolved));
    }
    boundary.lock_folder_ = resolved_path(default_lock_dir());
    return boundary;
}

Result<FileDescriptor> ProjectBoundary::open_below(const Base& base, const Path& below, bool create,
                                                   const Path& shown) {
    // A project's folder that could not be opened, as one that does not exist yet, fails each use as opening it would.
    if (!*base.opened)
        return fail(TarvelinError::io(shown, std::error_code(base.failure, std::generic_category())));
    return open_folder_beneath_at(base.opened->get(), below, create, shown);
}

bool ProjectBoundary::is_program_file(const Path& resolved) const {
    return std::ranges::find(program_files_, resolved) != program_files_.end() || is_lock_file(resolved, lock_folder_);
}

Landing ProjectBoundary::land(const Path& path, Access access) const {
    return judge(path, resolved_path(path), access);
}

std::vector<Landing> ProjectBoundary::land_all(std::span<const Path> paths, Access access) const {
    PathResolver resolver;
    std::vector<Landing> landings;
    landings.reserve(paths.size());
    for (const Path& path : paths)
        landings.push_back(judge(path, resolver.resolve(path), access));
    return landings;
}

std::optional<std::pair<Path, Path>> ProjectBoundary::link_on_the_way(const Path& written) const {
    const Path start = common_folder(written, given_root_);
    Path prefix = start;
    for (const Path& component : path_below(written, start).value_or(Path())) {
        prefix /= component;
        struct stat status {};
        if (::lstat(prefix.c_str(), &status) != 0)
            return std::nullopt;
        if (S_ISLNK(status.st_mode))
            return std::pair(prefix, resolved_path(prefix));
    }
    return std::nullopt;
}

Landing ProjectBoundary::judge(const Path& path, Path resolved, Access access) const {
    Landing landing{std::move(resolved)};
    landing.access = access;
    using enum Landing::Verdict;
    if (is_special(landing.path))
        landing.verdict = Special;
    else if (version_control_folder(landing.path) || version_control_folder(path))
        landing.verdict = IntoVersionControl;
    else if (is_program_file(landing.path))
        landing.verdict = ProgramFile;
    else if (holder(landing.path, access).first)
        landing.verdict = Inside;
    else if (auto link = link_on_the_way(lexical(path))) {
        landing.verdict = OutsideThroughLink;
        landing.link = std::move(link->first);
        landing.link_target = std::move(link->second);
    } else if (holder(landing.path, access == Access::Read ? Access::Write : Access::Read).first)
        landing.verdict = OtherAccess;
    else
        landing.verdict = Outside;
    return landing;
}

std::pair<const ProjectBoundary::Base*, Path> ProjectBoundary::holder(const Path& resolved, Access access) const {
    for (const Base& base : bases_) {
        if (base.access && *base.access != access)
            continue;
        if (std::optional<Path> below = path_below(resolved, base.resolved))
            return {&base, std::move(*below)};
    }
    return {nullptr, Path()};
}

std::optional<OutsideFolder> ProjectBoundary::folder_to_allow(const std::optional<Path>& configured,
                                                              const Landing& refused) const {
    using enum Landing::Verdict;
    if (!configured || (refused.verdict != Outside && refused.verdict != OtherAccess))
        return std::nullopt;
    const Path folder = lexical(*configured);
    // A folder of the project's own that leads out does so through a link, which is refused, not offered.
    if (path_starts_with(folder, given_root_) || path_starts_with(folder, root_))
        return std::nullopt;
    if (!path_starts_with(refused.path, resolved_path(folder)))
        return std::nullopt;
    Result<FileDescriptor> opened = open_outside_folder(given_root_, folder, false);
    if (!opened) {
        // A folder for outputs that does not exist yet is made when the user allows it.
        if (refused.access == Access::Write && opened.error().os_error() == std::errc::no_such_file_or_directory)
            return OutsideFolder{folder, refused.access};
        return std::nullopt;
    }
    return OutsideFolder{folder, refused.access, identity_of(opened->get())};
}

Refusal ProjectBoundary::refusal(const Path& path, const std::optional<Path>& configured, Landing landing) const {
    std::optional<OutsideFolder> folder = folder_to_allow(configured, landing);
    return {path, std::move(landing), std::move(folder)};
}

Result<std::pair<FileDescriptor, Path>> ProjectBoundary::readable_folder(const Path& path, Access access) const {
    const Landing landing = land(path, access);
    if (!landing.allowed())
        return fail(refused(path, landing));
    const auto [base, below] = holder(landing.path, access);
    TRY_ASSIGN(FileDescriptor opened, open_below(*base, below.parent_path(), false, path));
    return std::pair(std::move(opened), below.filename());
}

Result<std::string> ProjectBoundary::read(const Path& path, Access access) const {
    TRY_ASSIGN(const auto folder, readable_folder(path, access));
    return read_file_at(folder.first.get(), folder.second, path, program_identities_);
}

std::optional<FileDescriptor> ProjectBoundary::open(const Path& path) const {
    const Result<std::pair<FileDescriptor, Path>> folder = readable_folder(path, Access::Read);
    if (!folder)
        return std::nullopt;
    // Not a link, nor anything whose opening could wait.
    FileDescriptor file(
        ::openat(folder->first.get(), folder->second.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        std::ranges::find(program_identities_, FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                                                            static_cast<std::uint64_t>(status.st_ino)}) !=
            program_identities_.end())
        return std::nullopt;
    return file;
}

std::optional<TakenStatus> ProjectBoundary::look(const Path& path) const {
    const Result<std::pair<FileDescriptor, Path>> folder = readable_folder(path, Access::Read);
    return folder ? look_at_file_at(folder->first.get(), folder->second) : std::nullopt;
}

std::optional<FileDescriptor> ProjectBoundary::open_judged_folder(const Path& folder) const {
    const Landing landing = land(folder, Access::Read);
    if (!landing.allowed())
        return std::nullopt;
    const auto [base, below] = holder(landing.path, Access::Read);
    Result<FileDescriptor> opened = open_below(*base, below, false, folder);
    return opened ? std::optional(std::move(*opened)) : std::nullopt;
}

// Judging a path resolves each of its folders and opens them one below the other, some twenty system calls: for the
// thousands of files of a project in small files, most of a build's time before it parses anything. A regular file
// in a folder judged inside lands where its folder does; whatever else a path names is judged alone, as before.

void ProjectBoundary::through_folders(std::span<const Path> paths,
                                      const std::function<void(const Path&, int folder)>& visit) const {
    std::optional<Path> folder;
    std::optional<FileDescriptor> opened;
    for (const Path& path : paths) {
        if (Path parent = path.parent_path(); parent != folder) {
            opened = open_judged_folder(parent);
            folder = std::move(parent);
        }
        // A name that the boundary judges by itself is judged alone.
        visit(path, opened && !is_version_control(path.filename()) ? opened->get() : -1);
    }
}

std::vector<std::optional<TakenStatus>> ProjectBoundary::look_all(std::span<const Path> paths) const {
    std::vector<std::optional<TakenStatus>> looks;
    looks.reserve(paths.size());
    through_folders(paths, [&](const Path& path, int folder) {
        std::optional<TakenStatus> look = folder >= 0 ? look_at_file_at(folder, path.filename()) : std::nullopt;
        looks.push_back(look ? look : this->look(path));
    });
    return looks;
}

namespace {

constexpr double kMegabyte = 1 << 20;

/// Refuses a source file beyond what the program can serve, with what to do about it, before it is checked or parsed.
Result<> source_fits(const Path& path, std::size_t size, std::size_t limit) {
    if (size <= limit)
        return {};
    return fail(TarvelinError::io(
        path, fmt::format("holds {:.1f} MB, more than the {:.0f} MB a source file may hold; split its messages into "
                          "several smaller files in its locale's folder",
                          static_cast<double>(size) / kMegabyte, static_cast<double>(limit) / kMegabyte)));
}

} // namespace

Result<> ProjectBoundary::source_file_fits(const Path& path, std::uint64_t bytes) const {
    return source_fits(path, bytes, source_limits_.file_bytes);
}

Result<> ProjectBoundary::sources_fit(const Path& folder, std::uint64_t bytes) const {
    if (bytes <= source_limits_.project_bytes)
        return {};
    return fail(TarvelinError::io(
        folder, fmt::format("its sources hold {:.1f} MB, more than the {:.0f} MB a project's sources may hold "
                            "together; move some of its locales into another project of a workspace",
                            static_cast<double>(bytes) / kMegabyte,
                            static_cast<double>(source_limits_.project_bytes) / kMegabyte)));
}

Result<> ProjectBoundary::locale_sources_fit(const Path& folder, std::string_view locale, std::uint64_t bytes) const {
    if (bytes <= source_limits_.locale_bytes)
        return {};
    return fail(TarvelinError::io(
        folder, fmt::format("the files of locale {} hold {:.1f} MB, more than the {:.0f} MB one locale's sources may "
                            "hold together; move some of its messages into another project of a workspace",
                            locale, static_cast<double>(bytes) / kMegabyte,
                            static_cast<double>(source_limits_.locale_bytes) / kMegabyte)));
}

Result<std::vector<std::string>> ProjectBoundary::read_texts(std::span<const Path> paths) const {
    std::vector<std::string> texts;
    texts.reserve(paths.size());
    std::optional<TarvelinError> failed;
    through_folders(paths, [&](const Path& path, int folder) {
        if (failed)
            return;
        Result<std::string> text = fail(TarvelinError::io(path, "not judged by its folder"));
        if (folder >= 0)
            text = read_file_at(folder, path.filename(), path, program_identities_);
        if (!text)
            text = read_text(path);
        else if (Result<> fits = source_fits(path, text->size(), source_limits_.file_bytes); !fits)
            text = fail(std::move(fits.error()));
        else if (!is_valid_utf8(*text))
            text = fail(TarvelinError::io(path, "stream did not contain valid UTF-8"));
        if (text)
            texts.push_back(std::move(*text));
        else
            failed = std::move(text.error());
    });
    if (failed)
        return fail(std::move(*failed));
    return texts;
}

namespace {

/// The bytes that one step of the check takes: enough that a step costs more than handing it to a thread, few enough
/// that a file of a locale of the large project is several steps.
constexpr std::size_t kCheckedAtOnce = 256 * 1024;

} // namespace

Result<std::string> ProjectBoundary::read_text(const Path& path,
                                               const std::function<void(std::string_view)>& beside) const {
    TRY_ASSIGN(std::string text, read(path));
    TRY(source_fits(path, text.size(), source_limits_.file_bytes));
    // A large file is checked in pieces side by side, beside the caller's own work on it, which starts first: one
    // thread alone made the check a share of every edit's read.
    const std::vector<std::string_view> pieces = utf8_pieces(text, (text.size() + kCheckedAtOnce - 1) / kCheckedAtOnce);
    const std::size_t first = beside ? 1 : 0;
    std::vector<std::uint8_t> valid(pieces.size());
    parallel_for(first + pieces.size(), [&](std::size_t part) {
        if (part < first)
            beside(text);
        else
            valid[part - first] = is_valid_utf8(pieces[part - first]) ? 1 : 0;
    });
    if (std::ranges::find(valid, 0) != valid.end())
        return fail(TarvelinError::io(path, "stream did not contain valid UTF-8"));
    return text;
}

Result<ProjectBoundary::WritableFolder> ProjectBoundary::writable_folder(const Path& path) const {
    const Landing landing = land(path, Access::Write);
    if (!landing.allowed())
        return fail(refused(path, landing));
    const auto [base, below] = holder(landing.path, Access::Write);
    if (below.empty())
        return fail(TarvelinError::io(path, "is the boundary's folder itself"));
    TRY_ASSIGN(FileDescriptor opened, open_below(*base, below.parent_path(), true, path));
    return WritableFolder{base, below, std::move(opened)};
}

Result<> ProjectBoundary::replace(const Path& path, std::string_view contents, Durability durability,
                                  FileDescriptor* replaced) const {
    TRY_ASSIGN(const auto held, writable_folder(path));
    return replace_file_at(held.opened.get(), held.below.filename(), contents, durability, path, replaced);
}

Result<bool> ProjectBoundary::replace_if(const Path& path, std::string_view contents, Durability durability,
                                         const StillAsSeen& still, std::optional<std::uint64_t> seen,
                                         FileDescriptor* replaced) const {
    TRY_ASSIGN(const auto held, writable_folder(path));
    return replace_file_if_at(held.opened.get(), held.below.filename(), contents, durability, path, still, seen,
                              replaced);
}

Result<StagedFile> ProjectBoundary::stage(const Path& path, std::string_view contents, Durability durability) const {
    return stage(
        path, [contents](const TextSink& sink) { sink(contents); }, durability);
}

Result<StagedFile> ProjectBoundary::stage(const Path& path, const TextPrinter& print, Durability durability,
                                          std::span<const HashedPart> parts) const {
    TRY_ASSIGN(const auto held, writable_folder(path));
    if (!parts.empty()) {
        // Hashing the few hundred megabytes of a file of every locale again took a third of writing it, after an edit
        // that changed one of its parts.
        TRY_ASSIGN(Path temporary, write_beside_at(held.opened.get(), held.below.filename(), print, durability, path));
        return StagedFile(held.base->opened, held.below, std::move(temporary), path, TextDigest::of_parts(parts));
    }
    // Hashed as it is written: what the build records of an output it wrote, to tell later whether it is still so.
    WideHasher hash;
    TRY_ASSIGN(Path temporary,
               write_beside_at(held.opened.get(), held.below.filename(), print, durability, path, &hash));
    return StagedFile(held.base->opened, held.below, std::move(temporary), path, TextDigest{hash.finish()});
}

namespace {

/// How reading a part of the file replaced ended.
enum class PartRead { Read, NotCached, Failed };

/// Reads `size` bytes of `file` from `offset` into `into` from the kernel's cache alone, where the file system can
/// tell: a part the kernel would fetch from the disk, as once memory grew short, is printed again instead. 390 MB took
/// 109 ms to read from the disk on one thread against 27 ms from the cache, with nothing else writing, and the disk is
/// busy then with writing out the new file.
PartRead read_cached_part(int file, std::uint64_t offset, char* into, std::size_t size) {
    bool may_wait = false;
    for (std::size_t done = 0; done < size;) {
        iovec piece{into + done, size - done};
        const auto at = static_cast<off_t>(offset + done);
        const ssize_t count =
            may_wait ? ::pread(file, into + done, size - done, at) : ::preadv2(file, &piece, 1, at, RWF_NOWAIT);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && !may_wait && (errno == EOPNOTSUPP || errno == EINVAL)) {
            may_wait = true;
            continue;
        }
        if (count < 0 && errno == EAGAIN)
            return PartRead::NotCached;
        if (count <= 0)
            return PartRead::Failed;
        done += static_cast<std::size_t>(count);
    }
    return PartRead::Read;
}

/// Which of the parts laid at `offsets`, of `sizes`, of the open file `file` of `length` bytes lie whole in the
/// kernel's cache, told by one look at its pages. Where the file cannot be mapped for that look, each is taken for
/// cached, and its read tells.
std::vector<bool> parts_in_memory(int file, std::uint64_t length, std::span<const std::uint64_t> offsets,
                                  std::span<const std::uint64_t> sizes) {
    std::vector<bool> cached(offsets.size(), true);
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    if (length == 0 || page == 0)
        return cached;
    void* mapped = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, file, 0);
    if (mapped == MAP_FAILED)
        return cached;
    std::vector<unsigned char> pages((length + page - 1) / page);
    const bool looked = ::mincore(mapped, length, pages.data()) == 0;
    ::munmap(mapped, length);
    if (!looked)
        return cached;
    for (std::size_t part = 0; part < offsets.size(); ++part) {
        if (sizes[part] == 0)
            continue;
        const std::uint64_t first = offsets[part] / page;
        const std::uint64_t last = (offsets[part] + sizes[part] - 1) / page;
        for (std::uint64_t at = first; at <= last && cached[part]; ++at)
            cached[part] = (pages[at] & 1) != 0;
    }
    return cached;
}

/// Writes beside `name`, in the open folder `folder`, the file of `parts` with the parts that `replaced` marks copied
/// from the file at `name`, the others printed alone. None where that file is no longer the one the build before wrote,
/// its device, inode, size or times not those of its look, or its parts of other sizes, or where it could not be read
/// or the write failed: the whole is then printed. A write of someone else's within the clock's tick of that build's,
/// which its look cannot tell, is found when the file written now is confirmed by its digest, made of the parts as
/// printed, at the next quiet spell, and the build after that writes every output again; reading each part back to
/// compare it first cost as much as printing it.
///
/// The writing thread reads each part it copies itself, into one buffer that its core's cache holds between the read
/// and the write, while the parts to print, those changed and those no longer in memory, are printed side by side a
/// wave ahead of it. Parts read on other threads and handed over in waves of four took the 388 MB of a catalog of
/// 100,000 keys 260 to 330 ms to write at a load of 8, against some 150 ms read and written on one thread. The kernel's
/// own copy between the files took 40 ms for 100 MB on ext4, which cannot share blocks, against 33 ms for a write of
/// the same bytes from memory, and a file system that can shares none between parts that begin at other offsets in the
/// two files.
std::optional<Path> write_taking_parts(int folder, const Path& name, std::span<const HashedPart> parts,
                                       const ReplacedParts& replaced, Durability durability, const Path& shown) {
    const FileDescriptor before(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    const auto as_written = [&] {
        const std::optional<TakenStatus> now = before ? look_at_open_file(before.get()) : std::nullopt;
        return now && now->status == replaced.look.status;
    };
    if (!as_written() || replaced.sizes.size() != parts.size() || replaced.same.size() != parts.size())
        return std::nullopt;
    std::vector<std::uint64_t> offsets(parts.size());
    std::uint64_t end = 0;
    for (std::size_t part = 0; part < parts.size(); ++part) {
        offsets[part] = end;
        end += replaced.sizes[part];
    }
    if (end != static_cast<std::uint64_t>(replaced.look.status.size))
        return std::nullopt;
    for (std::size_t part = 0; part < parts.size(); ++part) {
        if (replaced.same[part] && replaced.sizes[part] != parts[part].size)
            return std::nullopt;
    }
    const std::vector<bool> cached = parts_in_memory(before.get(), end, offsets, replaced.sizes);
    std::vector<std::size_t> printed;
    for (std::size_t part = 0; part < parts.size(); ++part) {
        if (!replaced.same[part] || !cached[part])
            printed.push_back(part);
    }
    // A wave's buffers are taken again by the wave after the next, their pages kept.
    constexpr std::size_t kMostPartsAWave = 4;
    const std::size_t wave = std::min({printed.size(), usable_cores(), kMostPartsAWave});
    const std::size_t waves = wave == 0 ? 0 : (printed.size() + wave - 1) / wave;
    std::vector<std::string> buffers(2 * wave);
    const auto wave_size = [&](std::size_t w) { return std::min(wave, printed.size() - w * wave); };
    // Grown only, never cleared, so that a part read into it is not first filled with zeros.
    std::string copied;
    std::size_t next = 0;
    std::atomic<bool> read = true;
    Result<Path> written = write_beside_at(
        folder, name,
        [&](const TextSink& sink) {
            // The parts copied from `next` up to `until`, on this thread. One that left the cache since it was looked
            // at is printed here.
            const auto copy_until = [&](std::size_t until) {
                for (; next < until && read; ++next) {
                    const std::size_t size = parts[next].size;
                    if (copied.size() < size)
                        copied.resize(size);
                    const PartRead outcome = read_cached_part(before.get(), offsets[next], copied.data(), size);
                    if (outcome == PartRead::Read)
                        sink(std::string_view(copied).substr(0, size));
                    else if (outcome == PartRead::NotCached)
                        replaced.print_part(next, sink);
                    else
                        read = false;
                }
            };
            // The first step prints nothing, so that the parts before the first printed one are copied while it is
            // printed; each step after writes the wave printed for it, and copies up to the next wave's first part.
            produce_while_consuming(
                waves + 1,
                [&](std::size_t step) {
                    if (step == 0)
                        return;
                    const std::size_t w = step - 1;
                    parallel_for(wave_size(w), [&](std::size_t j) {
                        std::string& buffer = buffers[w % 2 * wave + j];
                        buffer.clear();
                        replaced.print_part(printed[w * wave + j],
                                            [&](std::string_view piece) { buffer.append(piece); });
                    });
                },
                [&](std::size_t step) {
                    if (step > 0) {
                        const std::size_t w = step - 1;
                        for (std::size_t j = 0; j < wave_size(w) && read; ++j) {
                            copy_until(printed[w * wave + j]);
                            sink(buffers[w % 2 * wave + j]);
                            next = printed[w * wave + j] + 1;
                        }
                    }
                    copy_until(step < waves ? printed[step * wave] : parts.size());
                },
                2);
        },
        durability, shown);
    if (written && !read) {
        ::unlinkat(folder, written->c_str(), 0);
        return std::nullopt;
    }
    if (!written)
        return std::nullopt;
    // Written into since it was looked at: what was copied may be theirs.
    if (!as_written()) {
        ::unlinkat(folder, written->c_str(), 0);
        return std::nullopt;
    }
    return std::move(*written);
}

} // namespace

Result<StagedFile> ProjectBoundary::stage_in_background(const Path& path, TextPrinter print, Durability durability,
                                                        std::span<const HashedPart> parts,
                                                        std::shared_ptr<const ReplacedParts> replaced) const {
    TRY_ASSIGN(WritableFolder held, writable_folder(path));
    auto folder = std::make_shared<const FileDescriptor>(std::move(held.opened));
    std::future<Result<Path>> writing;
    try {
        writing = std::async(std::launch::async,
                             [folder, name = held.below.filename(), print, durability, path,
                              kept_parts = std::vector<HashedPart>(parts.begin(), parts.end()),
                              replaced = std::move(replaced), urgent = UrgentLoops::here()]() -> Result<Path> {
                                 const UrgentLoops marked(urgent);
                                 if (replaced) {
                                     if (std::optional<Path> written = write_taking_parts(
                                             folder->get(), name, kept_parts, *replaced, durability, path))
                                         return std::move(*written);
                                 }
                                 return write_beside_at(folder->get(), name, print, durability, path);
                             });
    } catch (const std::system_error&) {
        // With no thread to spare, it is written here, as any other file is.
        return stage(path, print, durability, parts);
    }
    return StagedFile(held.base->opened, held.below, std::move(writing), path, TextDigest::of_parts(parts));
}

Result<FileDescriptor> ProjectBoundary::open_parent_folder(const Path& path, bool create) const {
    // The file is judged where it leads, and its folder opened, for the name itself: a link there is what a new file
    // must not replace, and what a removal removes.
    if (const Landing landing = land(path, Access::Write); !landing.allowed())
        return fail(refused(path, landing));
    const Path parent = path.has_parent_path() ? path.parent_path() : Path(".");
    const Landing folder = land(parent, Access::Write);
    if (!folder.allowed())
        return fail(refused(path, folder));
    const auto [base, below] = holder(folder.path, Access::Write);
    return open_below(*base, below, create, path);
}

Result<> ProjectBoundary::create_new(const Path& path, std::string_view contents) const {
    TRY_ASSIGN(const FileDescriptor folder, open_parent_folder(path, true));
    return create_new_file_at(folder.get(), path.filename(), contents, path);
}

Result<> ProjectBoundary::make_folder(const Path& folder) const {
    const Landing landing = land(folder, Access::Write);
    if (!landing.allowed())
        return fail(refused(folder, landing));
    const auto [base, below] = holder(landing.path, Access::Write);
    TRY(open_below(*base, below, true, folder));
    return {};
}

Result<> ProjectBoundary::rename(const Path& from, const Path& to, bool replace) const {
    TRY_ASSIGN(const FileDescriptor from_folder, open_parent_folder(from, false));
    TRY_ASSIGN(const FileDescriptor to_folder, open_parent_folder(to, true));
    return rename_at(from_folder.get(), from.filename(), to_folder.get(), to.filename(), replace, replace ? from : to);
}

Result<> ProjectBoundary::remove(const Path& path) const {
    Result<FileDescriptor> folder = open_parent_folder(path, false);
    if (!folder)
        return folder.error().os_error() == std::errc::no_such_file_or_directory ? Result<>() : fail(folder.error());
    return remove_file_at(folder->get(), path.filename(), path);
}

Result<> ProjectBoundary::remove_emptied_folders(const Path& folder, const std::optional<Path>& highest) const {
    const Path written = lexical(folder);
    // Judged as written, not where it leads: what a link leads to is another folder than the one a change emptied.
    if (const auto link = link_on_the_way(written))
        return fail(TarvelinError::io(folder, fmt::format("lies through the link {}", display_path(link->first))));
    const Landing landing = land(written, Access::Write);
    if (!landing.allowed())
        return fail(refused(folder, landing));
    const auto [base, below] = holder(landing.path, Access::Write);
    const auto levels = [](const Path& path) {
        return static_cast<std::size_t>(std::distance(path.begin(), path.end()));
    };
    std::size_t kept = 0;
    if (highest) {
        const Landing top = land(lexical(*highest), Access::Write);
        const auto [top_base, top_below] = holder(top.path, Access::Write);
        if (!top.allowed() || top_base != base || !path_starts_with(below, top_below))
            return {};
        kept = top_below.empty() ? 0 : levels(top_below) - 1;
    }
    for (Path current = below; levels(current) > kept; current = current.parent_path()) {
        Result<FileDescriptor> parent = open_below(*base, current.parent_path(), false, folder);
        if (!parent)
            return parent.error().os_error() == std::errc::no_such_file_or_directory ? Result<>()
                                                                                     : fail(parent.error());
        if (::unlinkat(parent->get(), current.filename().c_str(), AT_REMOVEDIR) != 0) {
            const int error = errno;
            // Not empty, gone, or a link or file in its place: nothing above it was emptied either.
            if (error == ENOTEMPTY || error == EEXIST || error == ENOENT || error == ENOTDIR)
                return {};
            return fail(TarvelinError::io(base->resolved / current, std::error_code(error, std::generic_category())));
        }
    }
    return {};
}

std::vector<KeptText> ProjectBoundary::remove_orphaned_temporaries_beside(const Path& path) const {
    const Result<FileDescriptor> opened = open_parent_folder(path, false);
    if (!opened)
        return {};
    SweptTemporaries swept = remove_orphaned_temporaries(opened->get());
    for (const std::string& name : swept.removed)
        log_info("removed a temporary left by a process that ended file={}", display_path(path.parent_path() / name));
    for (KeptText& kept : swept.kept) {
        kept.file = path.parent_path() / kept.file;
        kept.kept = path.parent_path() / kept.kept;
        log_warning("kept another program's text that a save which ended left under its temporary's name file={} "
                    "kept={}",
                    display_path(kept.file), display_path(kept.kept));
    }
    return std::move(swept.kept);
}

StagedFile::StagedFile(std::shared_ptr<const FileDescriptor> folder, Path below, Path temporary, Path shown,
                       TextDigest digest)
    : folder_(std::move(folder)),
      below_(std::move(below)),
      temporary_(std::move(temporary)),
      shown_(std::move(shown)),
      digest_(std::move(digest)),
      pending_(true) {}

StagedFile::StagedFile(std::shared_ptr<const FileDescriptor> folder, Path below, std::future<Result<Path>> writing,
                       Path shown, TextDigest digest)
    : folder_(std::move(folder)),
      below_(std::move(below)),
      shown_(std::move(shown)),
      digest_(std::move(digest)),
      writing_(std::move(writing)) {}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : folder_(std::move(other.folder_)),
      below_(std::move(other.below_)),
      temporary_(std::move(other.temporary_)),
      shown_(std::move(other.shown_)),
      digest_(std::move(other.digest_)),
      pending_(std::exchange(other.pending_, false)),
      writing_(std::move(other.writing_)),
      failed_(std::exchange(other.failed_, std::nullopt)) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
    if (this != &other) {
        remove();
        folder_ = std::move(other.folder_);
        below_ = std::move(other.below_);
        temporary_ = std::move(other.temporary_);
        shown_ = std::move(other.shown_);
        digest_ = std::move(other.digest_);
        pending_ = std::exchange(other.pending_, false);
        writing_ = std::move(other.writing_);
        failed_ = std::exchange(other.failed_, std::nullopt);
    }
    return *this;
}

StagedFile::~StagedFile() {
    remove();
}

Result<> StagedFile::written() {
    if (writing_.valid()) {
        Result<Path> temporary = writing_.get();
        if (temporary) {
            temporary_ = std::move(*temporary);
            pending_ = true;
        } else {
            failed_ = std::move(temporary.error());
        }
    }
    if (failed_)
        return fail(*failed_);
    return {};
}

void StagedFile::remove() {
    // A write still under way ends first, so that its temporary goes too.
    (void)written();
    if (!std::exchange(pending_, false))
        return;
    if (const Result<FileDescriptor> opened =
            open_folder_beneath_at(folder_->get(), below_.parent_path(), false, shown_))
        ::unlinkat(opened->get(), temporary_.c_str(), 0);
}

Result<> StagedFile::commit(FileDescriptor* replaced) {
    TRY(written());
    if (!pending_)
        return fail(TarvelinError::io(shown_, "was put in place already"));
    TRY_ASSIGN(const FileDescriptor opened,
               open_folder_beneath_at(folder_->get(), below_.parent_path(), false, shown_));
    // One that fails stays pending, to be removed when this goes.
    const Result<> renamed = rename_into_place_at(opened.get(), temporary_, below_.filename(), shown_, replaced);
    if (renamed)
        pending_ = false;
    return renamed;
}

Result<std::string> StagedFile::read() {
    TRY(written());
    TRY_ASSIGN(const FileDescriptor opened,
               open_folder_beneath_at(folder_->get(), below_.parent_path(), false, shown_));
    return read_file_at(opened.get(), temporary_, shown_);
}

} // namespace tarvelin
