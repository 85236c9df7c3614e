/*
 * Resolves a path, judges where it lands, and reads, looks at or writes a file only if that
 * landing is allowed. `holder` splits an allowed landing into the project root or an allowed
 * folder and the path below it; the parent folder is then opened beneath that holder and the file
 * is reached by name through the descriptor. The batch calls judge a folder once for neighbouring
 * paths and fall back to judging a path alone. Writes go through `writable_holder`, and a staged
 * one ends in a `StagedFile`, which either commits its temporary or removes it.
 */
#include "core/build/boundary.h"

#include "base/files.h"
#include "base/log.h"
#include "base/parallel.h"
#include "base/utf8.h"

#include <fmt/format.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace tarvelin {
namespace {

// Compares whole components, so `.gitignore` does not match, while a `.git` at any depth does.
bool inside_git_folder(const Path& path) {
    return std::ranges::any_of(path, [](const Path& component) { return component == ".git"; });
}

bool is_special(const Path& resolved) {
    // Never destroyed: the builds that sync threads run may still look here while the program exits.
    static const std::array<Path, 3>& kSystem = *new std::array<Path, 3>{"/proc", "/sys", "/dev"};
    return std::ranges::any_of(kSystem, [&](const Path& folder) { return path_starts_with(resolved, folder); });
}

// For a link that leaves the project the text reads "refused: it leads outside the project through
// a link", followed by the resolved path in brackets.
TarvelinError refused(const Path& path, const Landing& landing) {
    return TarvelinError::io(path, fmt::format("refused: it {} ({})", landing.reason(), display_path(landing.path)));
}

} // namespace

std::string_view Landing::where() const {
    switch (verdict) {
    case Verdict::Inside: return "inside the project";
    case Verdict::Outside: return "outside the project";
    case Verdict::OutsideThroughLink: return "outside the project through a link";
    case Verdict::IntoGit: return "inside a .git folder";
    case Verdict::Special: return "among the system's files";
    }
    return {};
}

std::string Landing::reason() const {
    return fmt::format("{} {}", verdict == Verdict::OutsideThroughLink ? "leads" : "lies", where());
}

// The root is kept in two forms. `root_` is resolved and decides what is inside; `given_root_` is
// just normalised, and serves to recognise paths that were spelled as inside but land elsewhere.
ProjectBoundary ProjectBoundary::of_project(const Path& root, std::span<const Path> allowed) {
    ProjectBoundary boundary;
    boundary.root_ = resolved_path(root);
    boundary.given_root_ = absolute_or_given(root).lexically_normal();
    for (const Path& folder : allowed)
        boundary.allowed_.push_back(resolved_path(folder));
    return boundary;
}

// Looks at the spelling, not at where links lead. `judge` asks this only after the resolved path
// was found outside, to tell a link that leads out from a path that never was inside.
bool ProjectBoundary::lexically_inside(const Path& path) const {
    const Path lexical = absolute_or_given(path).lexically_normal();
    return path_starts_with(lexical, given_root_) || path_starts_with(lexical, root_) ||
           std::ranges::any_of(allowed_, [&](const Path& folder) { return path_starts_with(lexical, folder); });
}

Landing ProjectBoundary::land(const Path& path) const {
    return judge(path, resolved_path(path));
}

std::vector<Landing> ProjectBoundary::land_all(std::span<const Path> paths) const {
    PathResolver resolver;
    std::vector<Landing> landings;
    landings.reserve(paths.size());
    for (const Path& path : paths)
        landings.push_back(judge(path, resolver.resolve(path)));
    return landings;
}

Landing ProjectBoundary::judge(const Path& path, Path resolved) const {
    Landing landing{std::move(resolved)};
    using enum Landing::Verdict;
    // The order matters: a `.git` folder below the root has a holder too, so testing `holder`
    // first would make it `Inside`. For the same reason, allowing a folder does not open up system
    // files or `.git` folders within it.
    if (is_special(landing.path))
        landing.verdict = Special;
    else if (inside_git_folder(landing.path))
        landing.verdict = IntoGit;
    else if (holder(landing).first)
        landing.verdict = Inside;
    else
        landing.verdict = lexically_inside(path) ? OutsideThroughLink : Outside;
    return landing;
}

// The pointer refers to a member of this boundary and must not outlive it. The root is tried
// first, so a path below both the root and an allowed folder counts as the root's. The pointer is
// null when neither holds the path, which `judge` takes as outside.
std::pair<const Path*, Path> ProjectBoundary::holder(const Landing& landing) const {
    if (std::optional<Path> below = path_below(landing.path, root_))
        return {&root_, std::move(*below)};
    for (const Path& folder : allowed_) {
        if (std::optional<Path> below = path_below(landing.path, folder))
            return {&folder, std::move(*below)};
    }
    return {nullptr, Path()};
}

std::optional<OutsideFolder> ProjectBoundary::folder_to_allow(const Path& configured, const Landing& refused,
                                                              Access access) const {
    using enum Landing::Verdict;
    // Allowing a folder would not help with the other refusals, since `judge` tests for system
    // files and `.git` before it looks at the allowed folders.
    if (refused.verdict != Outside && refused.verdict != OutsideThroughLink)
        return std::nullopt;
    // If the configured folder itself lies outside, that is the one to allow. If it lies inside, a
    // single file in it led out, and the folder that this file landed in is named instead.
    const Landing folder = land(configured);
    if (folder.verdict == Outside || folder.verdict == OutsideThroughLink)
        return OutsideFolder{folder.path, access};
    return OutsideFolder{refused.path.parent_path(), access};
}

Refusal ProjectBoundary::refusal(const Path& path, const Path& configured, Landing landing, Access access) const {
    // Must come before `landing` is moved from in the next statement.
    std::optional<OutsideFolder> folder = folder_to_allow(configured, landing, access);
    return {path, std::move(landing), std::move(folder)};
}

Result<std::string> ProjectBoundary::read(const Path& path) const {
    const Landing landing = land(path);
    if (!landing.allowed())
        return fail(refused(path, landing));
    // From here on the resolved parts name the file, not `path`, so its links are not walked a
    // second time.
    const auto [folder, below] = holder(landing);
    TRY_ASSIGN(const FileDescriptor opened, open_folder_beneath(*folder, below.parent_path(), false));
    return read_file_at(opened.get(), below.filename(), path);
}

std::optional<TakenStatus> ProjectBoundary::look(const Path& path) const {
    const Landing landing = land(path);
    if (!landing.allowed())
        return std::nullopt;
    const auto [folder, below] = holder(landing);
    const Result<FileDescriptor> opened = open_folder_beneath(*folder, below.parent_path(), false);
    return opened ? look_at_file_at(opened->get(), below.filename()) : std::nullopt;
}

std::optional<FileDescriptor> ProjectBoundary::open_judged_folder(const Path& folder) const {
    const Landing landing = land(folder);
    // A refused folder and one that does not open both give no descriptor. `through_folders`
    // passes that on as -1, and its callers then judge the path by itself.
    if (!landing.allowed())
        return std::nullopt;
    const auto [held_by, below] = holder(landing);
    Result<FileDescriptor> opened = open_folder_beneath(*held_by, below, false);
    return opened ? std::optional(std::move(*opened)) : std::nullopt;
}

// Judging a path resolves each of its folders and opens them one below the other, some twenty system calls: for the
// thousands of files of a project in small files, most of a build's time before it parses anything. A regular file
// in a folder judged inside lands where its folder does; whatever else a path names is judged alone, as before.

void ProjectBoundary::through_folders(std::span<const Path> paths,
                                      const std::function<void(const Path&, int folder)>& visit) const {
    // Only the latest folder is remembered, so the saving depends on the order of the paths: a/1,
    // a/2, b/1, a/3 opens `a` twice. The descriptor is replaced at the next folder, so `visit`
    // must not keep it.
    std::optional<Path> folder;
    std::optional<FileDescriptor> opened;
    for (const Path& path : paths) {
        if (Path parent = path.parent_path(); parent != folder) {
            opened = open_judged_folder(parent);
            folder = std::move(parent);
        }
        // The folder's verdict does not cover a last component of `.git`, which must be judged as
        // part of the whole path.
        visit(path, opened && path.filename() != ".git" ? opened->get() : -1);
    }
}

std::vector<std::optional<TakenStatus>> ProjectBoundary::look_all(std::span<const Path> paths) const {
    std::vector<std::optional<TakenStatus>> looks;
    looks.reserve(paths.size());
    through_folders(paths, [&](const Path& path, int folder) {
        std::optional<TakenStatus> look = folder >= 0 ? look_at_file_at(folder, path.filename()) : std::nullopt;
        // An empty look through the folder is no final answer; the path is then judged by itself.
        // `this->` is needed because the local `look` hides the method.
        looks.push_back(look ? look : this->look(path));
    });
    return looks;
}

Result<std::vector<std::string>> ProjectBoundary::read_texts(std::span<const Path> paths) const {
    std::vector<std::string> texts;
    texts.reserve(paths.size());
    std::optional<TarvelinError> failed;
    through_folders(paths, [&](const Path& path, int folder) {
        // `through_folders` has no early exit, so after the first failure the remaining visits do
        // nothing.
        if (failed)
            return;
        // This error never reaches the caller: without a folder it remains in `text` and sends the
        // path to `read_text`, whose result replaces it.
        Result<std::string> text = fail(TarvelinError::io(path, "not judged by its folder"));
        if (folder >= 0)
            text = read_file_at(folder, path.filename(), path);
        // Any failed read is tried again with a full judgement, so the error reported is the one
        // from there. Invalid UTF-8 is not retried, as the file was read.
        if (!text)
            text = read_text(path);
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

/// The bytes that one step of the check takes, in some 100 µs: a file of a locale at 10,000 keys is three steps.
constexpr std::size_t kCheckedAtOnce = 256 * 1024;

} // namespace

Result<std::string> ProjectBoundary::read_text(const Path& path,
                                               const std::function<void(std::string_view)>& beside) const {
    TRY_ASSIGN(std::string text, read(path));
    // A large file is checked in pieces side by side, beside the caller's own work on it, which starts first: a file
    // of 2.6 MB took more than a millisecond to check on one thread.
    const std::vector<std::string_view> pieces = utf8_pieces(text, (text.size() + kCheckedAtOnce - 1) / kCheckedAtOnce);
    // Part 0 is the caller's work if there is any, and the pieces follow it. A text of 600 KiB
    // asks for 3 pieces; with `beside` these are parts 1 to 3.
    const std::size_t first = beside ? 1 : 0;
    // One byte per piece, not `std::vector<bool>`, whose packed bits could not be written from
    // several threads at once without a data race.
    std::vector<std::uint8_t> valid(pieces.size());
    parallel_for(first + pieces.size(), [&](std::size_t part) {
        // `beside` may run before or during the check, so it must cope with invalid UTF-8, and its
        // work has to be dropped if this call fails.
        if (part < first)
            beside(text);
        else
            valid[part - first] = is_valid_utf8(pieces[part - first]) ? 1 : 0;
    });
    if (std::ranges::find(valid, 0) != valid.end())
        return fail(TarvelinError::io(path, "stream did not contain valid UTF-8"));
    return text;
}

Result<std::pair<const Path*, Path>> ProjectBoundary::writable_holder(const Path& path) const {
    const Landing landing = land(path);
    if (!landing.allowed())
        return fail(refused(path, landing));
    auto held = holder(landing);
    // An empty rest means that the path resolves to the holder itself, which leaves no file name
    // to write to.
    if (held.second.empty())
        return fail(TarvelinError::io(path, "is the boundary's folder itself"));
    // An allowed folder outside the project may not exist before its first output.
    if (held.first != &root_ && !path_exists(*held.first))
        TRY(create_folders(*held.first));
    return held;
}

Result<> ProjectBoundary::replace(const Path& path, std::string_view contents, Durability durability) const {
    TRY_ASSIGN(const auto held, writable_holder(path));
    const auto& [folder, below] = held;
    TRY_ASSIGN(const FileDescriptor opened, open_folder_beneath(*folder, below.parent_path(), true));
    return replace_file_at(opened.get(), below.filename(), contents, durability, path);
}

Result<StagedFile> ProjectBoundary::stage(const Path& path, std::string_view contents, Durability durability) const {
    // Wraps the text in a printer that makes one call to its sink, so both overloads share the
    // same steps.
    return stage(
        path, [contents](const TextSink& sink) { sink(contents); }, durability);
}

Result<StagedFile> ProjectBoundary::stage(const Path& path, const TextPrinter& print, Durability durability) const {
    TRY_ASSIGN(const auto held, writable_holder(path));
    const auto& [folder, below] = held;
    TRY_ASSIGN(const FileDescriptor opened, open_folder_beneath(*folder, below.parent_path(), true));
    TRY_ASSIGN(Path temporary, write_beside_at(opened.get(), below.filename(), print, durability, path));
    // The staged file gets its own copies of the folder and the path below it, since `folder`
    // points into this boundary.
    return StagedFile(*folder, below, std::move(temporary), path);
}

void ProjectBoundary::remove_orphaned_temporaries_beside(const Path& path) const {
    const Result<std::pair<const Path*, Path>> held = writable_holder(path);
    // The cleanup is best effort: a path that may not be written, or a folder that does not open,
    // ends it without an error.
    if (!held)
        return;
    const auto& [folder, below] = *held;
    const Result<FileDescriptor> opened = open_folder_beneath(*folder, below.parent_path(), false);
    // The listing takes a descriptor of its own, and closes it.
    const int copy = opened ? ::dup(opened->get()) : -1;
    DIR* const listing = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!listing) {
        // A failed `fdopendir` does not take over the descriptor, so it has to be closed here;
        // after a success `closedir` does that.
        if (copy >= 0)
            ::close(copy);
        return;
    }
    // Names are copied first and unlinked after the listing ends, because `readdir` may overwrite
    // its entry on the next call and need not give a stable view of a folder that changes
    // meanwhile.
    std::vector<std::string> orphaned;
    while (const dirent* entry = ::readdir(listing)) {
        if (is_orphaned_temporary(opened->get(), entry->d_name))
            orphaned.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    for (const std::string& name : orphaned) {
        // A file that is already gone, perhaps removed by another process, is passed over without
        // a log line.
        if (::unlinkat(opened->get(), name.c_str(), 0) == 0)
            log_info("removed a temporary left by a process that ended file={}",
                     display_path(path.parent_path() / name));
    }
}

StagedFile::StagedFile(Path folder, Path below, Path temporary, Path shown)
    : folder_(std::move(folder)),
      below_(std::move(below)),
      temporary_(std::move(temporary)),
      shown_(std::move(shown)),
      pending_(true) {}

// Takes over the duty to remove the temporary. Were `other` left pending, its destructor would
// delete the file that this object still has to commit.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : folder_(std::move(other.folder_)),
      below_(std::move(other.below_)),
      temporary_(std::move(other.temporary_)),
      shown_(std::move(other.shown_)),
      pending_(std::exchange(other.pending_, false)) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
    // On self-assignment `remove()` would delete the very file being kept. Otherwise it has to run
    // before the names are overwritten, or the old temporary would stay behind.
    if (this != &other) {
        remove();
        folder_ = std::move(other.folder_);
        below_ = std::move(other.below_);
        temporary_ = std::move(other.temporary_);
        shown_ = std::move(other.shown_);
        pending_ = std::exchange(other.pending_, false);
    }
    return *this;
}

StagedFile::~StagedFile() {
    remove();
}

void StagedFile::remove() {
    // Clears the flag before trying, so a second call does nothing, and neither does one after a
    // commit. Failures are ignored, since the destructor has nobody to report them to.
    if (!std::exchange(pending_, false))
        return;
    if (const Result<FileDescriptor> opened = open_folder_beneath(folder_, below_.parent_path(), false))
        ::unlinkat(opened->get(), temporary_.c_str(), 0);
}

// Works once: a second call fails, as does one on an object that was moved from. The folder is
// opened anew from the stored names, because no descriptor is held between staging and commit.
Result<> StagedFile::commit(FileDescriptor* replaced) {
    if (!pending_)
        return fail(TarvelinError::io(shown_, "was put in place already"));
    TRY_ASSIGN(const FileDescriptor opened, open_folder_beneath(folder_, below_.parent_path(), false));
    // One that fails stays pending, to be removed when this goes.
    const Result<> renamed = rename_into_place_at(opened.get(), temporary_, below_.filename(), shown_, replaced);
    if (renamed)
        pending_ = false;
    return renamed;
}

// Reads under the temporary name, which a successful commit renames away, so this is for use
// before `commit`.
Result<std::string> StagedFile::read() const {
    TRY_ASSIGN(const FileDescriptor opened, open_folder_beneath(folder_, below_.parent_path(), false));
    return read_file_at(opened.get(), temporary_, shown_);
}

} // namespace tarvelin
