#include "core/build/boundary.h"

#include "base/utf8.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace tarvelin {
namespace {

bool inside_git_folder(const Path& path) {
    return std::ranges::any_of(path, [](const Path& component) { return component == ".git"; });
}

bool is_special(const Path& resolved) {
    static const std::array<Path, 3> kSystem{"/proc", "/sys", "/dev"};
    return std::ranges::any_of(kSystem, [&](const Path& folder) { return path_starts_with(resolved, folder); });
}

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

ProjectBoundary ProjectBoundary::of_project(const Path& root, std::span<const Path> allowed) {
    ProjectBoundary boundary;
    boundary.root_ = resolved_path(root);
    boundary.given_root_ = absolute_or_given(root).lexically_normal();
    for (const Path& folder : allowed)
        boundary.allowed_.push_back(resolved_path(folder));
    return boundary;
}

bool ProjectBoundary::lexically_inside(const Path& path) const {
    const Path lexical = absolute_or_given(path).lexically_normal();
    return path_starts_with(lexical, given_root_) || path_starts_with(lexical, root_) ||
           std::ranges::any_of(allowed_, [&](const Path& folder) { return path_starts_with(lexical, folder); });
}

Landing ProjectBoundary::land(const Path& path) const {
    Landing landing{resolved_path(path)};
    using enum Landing::Verdict;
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
    if (refused.verdict != Outside && refused.verdict != OutsideThroughLink)
        return std::nullopt;
    const Landing folder = land(configured);
    if (folder.verdict == Outside || folder.verdict == OutsideThroughLink)
        return OutsideFolder{folder.path, access};
    return OutsideFolder{refused.path.parent_path(), access};
}

Refusal ProjectBoundary::refusal(const Path& path, const Path& configured, Landing landing, Access access) const {
    std::optional<OutsideFolder> folder = folder_to_allow(configured, landing, access);
    return {path, std::move(landing), std::move(folder)};
}

Result<std::string> ProjectBoundary::read(const Path& path) const {
    const Landing landing = land(path);
    if (!landing.allowed())
        return fail(refused(path, landing));
    const auto [folder, below] = holder(landing);
    TRY_ASSIGN(const FileDescriptor opened, open_folder_beneath(*folder, below.parent_path(), false));
    return read_file_at(opened.get(), below.filename(), path);
}

Result<std::string> ProjectBoundary::read_text(const Path& path) const {
    TRY_ASSIGN(std::string text, read(path));
    if (!is_valid_utf8(text))
        return fail(TarvelinError::io(path, "stream did not contain valid UTF-8"));
    return text;
}

Result<> ProjectBoundary::replace(const Path& path, std::string_view contents, Durability durability) const {
    const Landing landing = land(path);
    if (!landing.allowed())
        return fail(refused(path, landing));
    const auto [folder, below] = holder(landing);
    if (below.empty())
        return fail(TarvelinError::io(path, "is the boundary's folder itself"));
    // An allowed folder outside the project may not exist before its first output.
    if (folder != &root_ && !path_exists(*folder))
        TRY(create_folders(*folder));
    TRY_ASSIGN(const FileDescriptor opened, open_folder_beneath(*folder, below.parent_path(), true));
    return replace_file_at(opened.get(), below.filename(), contents, durability, path);
}

} // namespace tarvelin
