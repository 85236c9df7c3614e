/*
 * Keeps the lists of open projects and workspaces and which of them are active. A workspace holds
 * only the keys of its members, while the projects themselves live in one shared list, so members
 * are opened before their workspace is recorded, and closing a project also takes its key out of
 * the workspaces. Opening something already open replaces it in place. Pointers and indexes into
 * the lists hold only until an entry is added or removed, which is why keys are what gets passed
 * around. The labels of projects are worked out on demand and cached.
 */
#include "gui/model/workspace_model.h"

#include "base/files.h"
#include "base/text.h"
#include "core/compile/boundary.h"
#include "core/config/workspace.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>

namespace tarvelin {
namespace {

template <class Entries, class Key>
auto* find_by_key(Entries& entries, const Key& key) {
    // The projection names its return type to hand out a reference; without it, each key compared
    // would be copied.
    const auto found = std::ranges::find(entries, key, [](const auto& entry) -> const Key& { return entry.key; });
    return found == entries.end() ? nullptr : &*found;
}

bool lists(const std::vector<ProjectKey>& members, const ProjectKey& key) {
    return std::ranges::find(members, key) != members.end();
}

/// Carries what the user was looking at over to a project that was loaded afresh.
void keep_view_state(const LoadedProject& old, LoadedProject& fresh) {
    fresh.status_summary = old.status_summary;
    fresh.last_output = old.last_output;
    // The first branch that applies wins. A shown source that has since been deleted falls through
    // to the last source path, and if that is gone too, the fresh project keeps the view it was
    // loaded with.
    if (old.shown<SummaryDocument>()) {
        fresh.set_active_project_summary();
    } else if (const auto* output = old.shown<OutputDocument>()) {
        fresh.set_active_output(*output);
    } else if (const auto* source = old.shown<SourceFileDocument>(); source && path_exists(source->path)) {
        fresh.set_active_source(source->path);
    } else if (old.last_source_path && path_exists(*old.last_source_path)) {
        fresh.set_active_source(*old.last_source_path);
    }
}

bool has_workspace_header(std::string_view text) {
    // Works on the raw lines because it is asked about text that did not parse. The character
    // after the prefix decides: "[workspace]" and "[workspace.x]" match, "[workspaces]" does not,
    // and neither does a line that ends right after the prefix.
    return std::ranges::any_of(split_lines(text), [](std::string_view line) {
        const auto rest = strip_prefix(trim(line), "[workspace");
        return rest && !rest->empty() && contains("] .", rest->front());
    });
}

Result<ResolvedWorkspace> load_workspace_manifest(const Path& path) {
    TRY_ASSIGN(TarvelinManifest manifest, TarvelinManifest::load(path));
    if (auto* workspace = std::get_if<ResolvedWorkspace>(&manifest))
        return std::move(*workspace);
    return fail(TarvelinError::message(display_path(path) + " is a project manifest, expected [workspace]"));
}

} // namespace

LoadedProject* WorkspaceModel::find(const ProjectKey& key) {
    return find_by_key(projects_, key);
}

const LoadedProject* WorkspaceModel::find(const ProjectKey& key) const {
    return find_by_key(projects_, key);
}

const LoadedWorkspace* WorkspaceModel::find(const WorkspaceKey& key) const {
    return find_by_key(workspaces_, key);
}

std::optional<std::size_t> WorkspaceModel::project_index(const ProjectKey& key) const {
    const LoadedProject* project = find(key);
    if (!project)
        return std::nullopt;
    // Subtracting the start of the list gives the index, which is good until the next insertion or
    // erasure.
    return project - projects_.data();
}

bool WorkspaceModel::is_viewing_project_summary() const {
    return !active_workspace() && active_project() && active_project()->shown<SummaryDocument>();
}

Result<OpenedPath> WorkspaceModel::open_path(const Path& path) {
    const auto [root, manifest_path] = resolve_config_path(absolute_or_given(path));
    const Result<TarvelinManifest> manifest = TarvelinManifest::load(manifest_path);
    LoadedWorkspace workspace{.key = WorkspaceKey::of(manifest_path), .root = root, .manifest_path = manifest_path};

    if (const auto* resolved = manifest ? std::get_if<ResolvedWorkspace>(&*manifest) : nullptr) {
        workspace.name = resolved->name;
        // If a member fails, this returns before the workspace is recorded.
        TRY_ASSIGN(workspace.members, open_members(workspace, resolved->member_config_paths));
        // `open_project` makes each project it opens the active one, so after members A, B and C
        // it would be C. This puts it back to A.
        if (!workspace.members.empty())
            active_project_ = workspace.members.front();
        return upsert_workspace(std::move(workspace));
    }
    // A broken workspace manifest is still recorded, with its error and no members, so that
    // `reload_workspace` can find it by its key once the text is mended. A broken manifest without
    // such a header is left to the project loader below.
    if (const auto text = read_config_text(manifest_path); !manifest && text && has_workspace_header(*text)) {
        workspace.name = extract_raw_name(*text, root);
        workspace.load_error = manifest.error().text();
        return upsert_workspace(std::move(workspace));
    }
    TRY_ASSIGN(ProjectKey key, open_project(manifest_path));
    return OpenedPath{.projects = {std::move(key)}};
}

Result<ProjectKey> WorkspaceModel::open_project(const Path& path) {
    // Loading comes first, so a failure leaves the model as it was.
    TRY_ASSIGN(LoadedProject project, LoadedProject::load(path, allowed_outside_));
    active_project_ = project.key;
    if (LoadedProject* open = find(project.key)) {
        // The view is carried over while the old project still exists; the assignment below
        // overwrites it. The count of reads goes on from the old project's, so 3 becomes 4 even
        // though the project is new.
        keep_view_state(*open, project);
        project.config_reads = open->config_reads + 1;
        *open = std::move(project);
    } else {
        projects_.push_back(std::move(project));
    }
    // The key is taken from here because `project` has been moved from by now.
    return *active_project_;
}

Result<std::vector<ProjectKey>> WorkspaceModel::reload_workspace(WorkspaceKey key) {
    LoadedWorkspace* workspace = find_by_key(workspaces_, key);
    if (!workspace)
        return fail(TarvelinError::message("workspace index out of range"));

    const Result<ResolvedWorkspace> resolved = load_workspace_manifest(workspace->manifest_path);
    // The members stay open when the manifest cannot be read; only the error is noted.
    if (!resolved) {
        workspace->load_error = resolved.error().text();
        return fail(resolved.error());
    }
    // `workspace` stays valid through this call, since opening projects grows `projects_` and not
    // `workspaces_`.
    TRY_ASSIGN(std::vector<ProjectKey> gained, open_members(*workspace, resolved->member_config_paths));
    // The new list is in place before anything is closed, so the loop below also sees what this
    // workspace still lists. With former members A and B and new ones B and C, A is closed unless
    // another workspace lists it, B is kept, and C alone is returned.
    const std::vector<ProjectKey> former = std::exchange(workspace->members, gained);
    workspace->name = resolved->name;
    workspace->load_error.reset();

    // `close_project` may erase from `workspaces_`, so `workspace` must not be used from here on;
    // the rest works on the copies.
    for (const ProjectKey& member : former) {
        const auto lists_member = [&](const LoadedWorkspace& open) { return lists(open.members, member); };
        if (std::ranges::none_of(workspaces_, lists_member))
            close_project(member);
    }
    std::erase_if(gained, [&](const ProjectKey& member) { return lists(former, member); });
    return gained;
}

// The key is taken by value: a reference to the key inside the project would be left pointing at
// another entry, or at none, after the erasure.
void WorkspaceModel::close_project(ProjectKey key) {
    const std::optional<std::size_t> index = project_index(key);
    if (!index)
        return;
    projects_.erase(projects_.begin() + static_cast<std::ptrdiff_t>(*index));
    if (projects_.empty()) {
        active_project_.reset();
    } else if (active_project_ == key) {
        // The next project has moved into the freed place and becomes active. With A, B and C
        // open, closing B gives C; closing C gives min(2, 1), which is B.
        active_project_ = projects_[std::min(*index, projects_.size() - 1)].key;
    }

    for (LoadedWorkspace& workspace : workspaces_)
        std::erase(workspace.members, key);
    // A workspace left without members goes too, unless it holds a load error: that one may have
    // had no members to begin with and is kept for a reload.
    std::erase_if(workspaces_, [](const LoadedWorkspace& open) { return open.members.empty() && !open.load_error; });
    forget_closed_workspace();
}

void WorkspaceModel::close_workspace(WorkspaceKey key) {
    const LoadedWorkspace* workspace = find(key);
    if (!workspace)
        return;
    // Copied because the workspace is erased before its members are closed. Unlike in a reload,
    // members that another workspace lists are closed as well.
    const std::vector<ProjectKey> members = workspace->members;
    std::erase_if(workspaces_, [&](const LoadedWorkspace& open) { return open.key == key; });
    forget_closed_workspace();
    for (const ProjectKey& member : members)
        close_project(member);
}

Result<std::vector<ProjectKey>> WorkspaceModel::open_members(LoadedWorkspace& workspace,
                                                             const std::vector<Path>& paths) {
    // A member outside the workspace's folder is a folder outside it like any other: the workspace, which someone
    // else may have written, would have the program read and write there.
    const ProjectBoundary boundary = ProjectBoundary::of_project(
        workspace.root, allowed_outside_ ? allowed_outside_(workspace.root) : std::vector<OutsideFolder>());
    std::vector<ProjectKey> members;
    workspace.outside_members.clear();
    for (const Path& path : paths) {
        const Path folder = resolve_config_path(path).root;
        bool allowed = true;
        // A member needs both kinds of access. A refusal that the user could lift is collected in
        // `outside_members` and the member is skipped, while the others still open.
        for (const Access access : {Access::Read, Access::Write}) {
            const Landing landing = boundary.land(path, access);
            if (landing.allowed())
                continue;
            // With no folder that could be allowed, there is nothing to ask the user, so the whole
            // call fails with the reason.
            const std::optional<OutsideFolder> ask = boundary.folder_to_allow(folder, landing);
            if (!ask)
                return fail(TarvelinError::io(path, fmt::format("refused: it {}", landing.reason())));
            workspace.outside_members.push_back(*ask);
            allowed = false;
        }
        if (!allowed)
            continue;
        // Links are resolved on both sides, so a folder linked into the workspace from elsewhere
        // counts as outside and gets the further check.
        if (!path_starts_with(canonical_or_given(path), canonical_or_given(workspace.root)))
            TRY(check_workspace_member(path));
        TRY_ASSIGN(ProjectKey key, open_project(path));
        members.push_back(std::move(key));
    }
    return members;
}

OpenedPath WorkspaceModel::upsert_workspace(LoadedWorkspace workspace) {
    // Taken before the workspace is moved into the list, which may leave its key and members
    // empty.
    OpenedPath opened{workspace.key, workspace.members};
    if (LoadedWorkspace* open = find_by_key(workspaces_, workspace.key)) {
        *open = std::move(workspace);
    } else {
        workspaces_.push_back(std::move(workspace));
    }
    return opened;
}

void WorkspaceModel::forget_closed_workspace() {
    if (!active_workspace())
        active_workspace_.reset();
}

namespace {

std::string plain_label(const LoadedProject& project) {
    return !is_blank(project.name()) ? project.name() : name_from_folder(project.root, display_path(project.root));
}

/// The last `count` names of the folder's path.
std::string folder_tail(const Path& folder, std::size_t count) {
    std::vector<std::string> names;
    for (const Path& part : folder)
        if (!part.empty() && part != "/")
            names.push_back(part.string());
    // For /work/red/app, a count of 2 gives "red/app", and a count of 9 gives all the names,
    // "work/red/app".
    const std::size_t from = names.size() > count ? names.size() - count : 0;
    return join(std::vector<std::string>(names.begin() + static_cast<std::ptrdiff_t>(from), names.end()), "/");
}

} // namespace

std::string WorkspaceModel::project_label(const LoadedProject& project) const {
    const std::vector<std::string>& labels = project_labels();
    // The project's address gives its place in `projects_`, and the labels are kept in the same
    // order.
    const auto place = static_cast<std::size_t>(&project - projects_.data());
    return place < labels.size() ? labels[place] : plain_label(project);
}

const std::vector<std::string>& WorkspaceModel::project_labels() const {
    // Compared in place: the sidebar asks each project's label in turn, and a copy of every name and folder for each
    // was most of a refresh of 100 projects.
    const auto as_labelled = [&] {
        for (std::size_t i = 0; i < projects_.size(); ++i) {
            if (projects_[i].root.native() != labelled_[i].second.native() ||
                plain_label(projects_[i]) != labelled_[i].first)
                return false;
        }
        return true;
    };
    // The sizes are compared first because `as_labelled` indexes `labelled_` by the places of
    // `projects_`.
    if (labelled_.size() == projects_.size() && labels_.size() == projects_.size() && as_labelled())
        return labels_;
    std::vector<std::pair<std::string, Path>> named;
    named.reserve(projects_.size());
    for (const LoadedProject& project : projects_)
        named.emplace_back(plain_label(project), project.root);
    // The projects of each name, so that each is told only from those that share it.
    std::unordered_map<std::string_view, std::vector<std::size_t>> alike;
    // The map's keys are views of the names in `named`, so `named` must not grow or change while
    // the map is in use.
    for (std::size_t i = 0; i < named.size(); ++i)
        alike[named[i].first].push_back(i);
    std::vector<std::string> labels(named.size());
    for (std::size_t i = 0; i < named.size(); ++i) {
        const auto& [label, root] = named[i];
        const std::vector<std::size_t>& others = alike.at(label);
        if (others.size() == 1) {
            labels[i] = label;
            continue;
        }
        // As few of the folders' last names as tell this one from every other of the name.
        const std::size_t depth = std::distance(root.begin(), root.end());
        // Each project gets its own shortest tail. Three projects named app in /work/red/app,
        // /work/blue/app and /work/red/lib become "app (red/app)", "app (blue/app)" and "app
        // (lib)".
        for (std::size_t count = 1; count <= depth && labels[i].empty(); ++count) {
            const std::string tail = folder_tail(root, count);
            if (std::ranges::none_of(others, [&](std::size_t other) {
                    return other != i && folder_tail(named[other].second, count) == tail;
                }))
                labels[i] = fmt::format("{} ({})", label, tail);
        }
        // Reached when no tail told the project apart, as with two projects of one name that share
        // a root.
        if (labels[i].empty())
            labels[i] = fmt::format("{} ({})", label, display_path(root));
    }
    // Stored together: `labelled_` holds the names and roots these labels were made from, and the
    // next call compares against it.
    labels_ = std::move(labels);
    labelled_ = std::move(named);
    return labels_;
}

} // namespace tarvelin
