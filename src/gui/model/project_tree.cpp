/*
 * Turns the workspace model and the glossary lists into the rows of the project tree.
 * `TreeBuilder` places workspaces first, then the projects not yet placed, and has `ProjectRows`
 * make each project's rows. `ProjectTreeRows::build` runs the same builder over what the last
 * build kept: it moves the old rows back beside their inputs, so that a project with equal inputs
 * is moved into the new tree instead of made again. It then records which projects' rows differ
 * and whether anything outside them did. The builder holds references into the model, which must
 * not change during a build.
 */
#include "gui/model/project_tree.h"

#include "base/text.h"
#include "gui/i18n/i18n.h"

#include <fmt/format.h>

#include <algorithm>
#include <compare>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tarvelin {
namespace {

using enum TreeNodeKind;
using Descriptors = std::vector<TreeDescriptor>;

/// The label of the family of formats under which a target's files are listed.
std::string output_group_label(TargetFormat format) {
    // Formats of one family get the same label and so share a group in the tree.
    return t(fmt::format("output-group-{}", format_info(format).family));
}

/// The run of digits at the front of `text`, taken off it.
std::string_view take_number(std::string_view& text) {
    const std::size_t length = std::ranges::find_if_not(text, [](char c) { return is_ascii_digit(c); }) - text.begin();
    const std::string_view number = text.substr(0, length);
    text.remove_prefix(length);
    return number;
}

/// The order in which people count: "app2" before "app10", and letters whatever their case.
std::weak_ordering natural_order(std::string_view a, std::string_view b) {
    while (!a.empty() && !b.empty()) {
        if (is_ascii_digit(a.front()) && is_ascii_digit(b.front())) {
            std::string_view left = take_number(a);
            std::string_view right = take_number(b);
            // Leading zeros go, down to one digit, so that the longer run is the larger number:
            // "007" and "10" become "7" and "10", and one digit sorts before two. No value is
            // computed, so a long run cannot overflow.
            while (left.size() > 1 && left.front() == '0')
                left.remove_prefix(1);
            while (right.size() > 1 && right.front() == '0')
                right.remove_prefix(1);
            if (const auto by_size = left.size() <=> right.size(); by_size != 0)
                return by_size;
            if (const auto by_digits = left <=> right; by_digits != 0)
                return by_digits;
            continue;
        }
        if (const auto by_letter = ascii_lower(a.front()) <=> ascii_lower(b.front()); by_letter != 0)
            return by_letter;
        a.remove_prefix(1);
        b.remove_prefix(1);
    }
    // One side has run out, so the shorter text comes first: "app" before "app2".
    return a.size() <=> b.size();
}

void sort_by_label(Descriptors& rows) {
    std::ranges::stable_sort(rows, [](const TreeDescriptor& a, const TreeDescriptor& b) {
        const auto order = natural_order(a.label, b.label);
        // Labels that tie, such as "app02" and "app2" or "App" and "app", are told apart by their
        // bytes, so their order does not depend on how the rows came in. Identical labels keep
        // their incoming order.
        return order != 0 ? order < 0 : a.label < b.label;
    });
}

// The list for a key, or an empty span when it has none. The span points into `lists`, which must
// outlive it.
template <class Key>
std::span<const TreeGlossary> glossaries_of(const std::map<Key, std::vector<TreeGlossary>>& lists, const Key& key) {
    const auto found = lists.find(key);
    return found == lists.end() ? std::span<const TreeGlossary>() : found->second;
}

/// Makes the rows of one project.
class ProjectRows {
public:
    ProjectRows(const LoadedProject& project, std::string label, std::size_t position, bool active)
        : project_(project), label_(std::move(label)), position_(position), active_(active) {}

    // The snapshot that `made_of` checks at the next build. A new input of `build` has to be added
    // to both, or rows are reused after it changes. The glossaries are copied, since the span does
    // not own them.
    ProjectTreeRows::Inputs inputs(std::span<const TreeGlossary> glossaries, bool in_workspace) const {
        return {.label = label_,
                .position = position_,
                .active = active_,
                .in_workspace = in_workspace,
                .glossaries = {glossaries.begin(), glossaries.end()},
                .revision = project_.revision,
                .shown_target = shown_target()};
    }

    /// Whether rows made of `kept` are those `build` would make now.
    bool made_of(const ProjectTreeRows::Inputs& kept, std::span<const TreeGlossary> glossaries,
                 bool in_workspace) const {
        // What `build` reads from the project itself, such as its sources and build report, is
        // covered by `revision` alone. The shown target is compared separately, as it decides
        // which output group is open.
        return kept.revision == project_.revision && kept.label == label_ && kept.position == position_ &&
               kept.active == active_ && kept.in_workspace == in_workspace &&
               std::ranges::equal(kept.glossaries, glossaries) && kept.shown_target == shown_target();
    }

    TreeDescriptor build(std::span<const TreeGlossary> glossaries, bool in_workspace) const {
        TreeDescriptor row = folder(Project, "proj", label_);
        if (project_.missing || project_.load_error)
            return row;

        row.expanded = active_;
        for (const LocaleSources& sources : project_.sources)
            row.children.push_back(locale_row(sources));
        if (project_.config_loaded)
            row.children.push_back(glossaries_row(glossaries, in_workspace));
        // Without a loaded configuration the glossaries row is left out, and the outputs row stays
        // only if a build report gives it something to list.
        TreeDescriptor outputs = outputs_row();
        if (project_.config_loaded || !outputs.children.empty())
            row.children.push_back(std::move(outputs));
        return row;
    }

private:
    TreeDescriptor leaf(TreeNodeKind kind, std::string_view prefix, std::string label, std::string_view suffix) const {
        // `key` holds the project's position in the model, so it changes when projects are
        // reordered: the first file of locale "de" in the project at position 2 has the key
        // "ftl:2:de:0".
        return {.key = fmt::format("{}:{}{}", prefix, position_, suffix),
                .label = std::move(label),
                .node = {.kind = kind, .project = project_.key}};
    }

    TreeDescriptor folder(TreeNodeKind kind, std::string_view prefix, std::string label,
                          std::string_view suffix = {}) const {
        TreeDescriptor row = leaf(kind, prefix, std::move(label), suffix);
        // Spelled with the project's path instead of its position, so a folder keeps this key when
        // projects before it open or close.
        row.stable_key = fmt::format("{}:{}{}", prefix, project_.key.path().native(), suffix);
        return row;
    }

    TreeDescriptor locale_row(const LocaleSources& sources) const {
        const std::string& locale = sources.locale;
        const std::string label =
            project_.is_source_locale(locale) ? tf("tree-locale-source", {{"locale", locale}}) : locale;
        TreeDescriptor row = folder(Locale, "loc", label, ":" + locale);
        row.node.locale = locale;
        row.expanded = true;
        for (const Path& path : sources.files) {
            // The number is the file's index in `sources.files`, taken before the sort below, so
            // it need not match the row's place on screen.
            const std::string suffix = fmt::format(":{}:{}", locale, row.children.size());
            TreeNode& file =
                row.children.emplace_back(leaf(SourceFile, "ftl", display_path(path.filename()), suffix)).node;
            file.locale = locale;
            file.path = path;
        }
        sort_by_label(row.children);
        return row;
    }

    TreeDescriptor glossaries_row(std::span<const TreeGlossary> glossaries, bool in_workspace) const {
        TreeDescriptor row = folder(GlossariesRoot, "glossaries-root", t("tree-glossaries-root"));
        for (const TreeGlossary& glossary : glossaries) {
            if (in_workspace && glossary.workspace_scoped)
                continue;
            row.children.push_back(leaf(Glossary, "glossary", glossary.name, ":" + glossary.id));
            row.children.back().node.glossary_id = glossary.id;
        }
        row.expanded = !row.children.empty();
        return row;
    }

    TreeDescriptor outputs_row() const {
        std::map<std::string, std::vector<std::size_t>> targets_by_group;
        // The condition tests the report first, so without one the loop does not run. Targets are
        // gathered by their index in the report, which the file rows need for their keys and
        // nodes; a target with no files gets no row.
        for (std::size_t i = 0; project_.build_report && i < project_.build_report->targets.size(); ++i) {
            if (!target(i).files.empty())
                targets_by_group[output_group_label(target(i).format)].push_back(i);
        }
        TreeDescriptor row = folder(OutputRoot, "out-root", t("tree-output-heading"));
        for (const auto& [label, targets] : targets_by_group)
            row.children.push_back(group_row(label, targets));
        sort_by_label(row.children);
        row.expanded = !row.children.empty();
        return row;
    }

    TreeDescriptor group_row(const std::string& label, const std::vector<std::size_t>& targets) const {
        TreeDescriptor row = folder(OutputGroup, "out-group", label, ":" + label);
        const auto* shown = project_.shown<OutputDocument>();
        // Opens just the group that holds the output on show, and only in the active project.
        row.expanded = active_ && shown && std::ranges::count(targets, shown->target_index) > 0;
        for (const std::size_t index : targets)
            row.node.target_ids.push_back(target(index).target_id);
        row.children = build_output_group_files(targets);
        return row;
    }

    Descriptors build_output_group_files(const std::vector<std::size_t>& targets) const {
        Descriptors rows;
        std::set<std::string> labels;
        for (const std::size_t index : targets) {
            for (std::size_t file = 0; file < target(index).files.size(); ++file) {
                const std::string label = display_path(target(index).files[file].path);
                labels.insert(label);
                rows.push_back(leaf(OutputFile, "out", label, fmt::format(":{}:{}", index, file)));
                rows.back().node.output = {index, file};
            }
        }
        // Two targets "a" and "b" that each list "strings.xml" give two rows but one label, so the
        // rows become "a/strings.xml" and "b/strings.xml". Rows of the group that did not clash
        // are prefixed too. A single target is left alone, as its id would be the same on each row
        // and tell nothing apart.
        if (targets.size() > 1 && labels.size() < rows.size()) {
            for (TreeDescriptor& row : rows)
                row.label = target(row.node.output.target_index).target_id + "/" + row.label;
        }
        sort_by_label(rows);
        return rows;
    }

    const TargetCompileResult& target(std::size_t index) const { return project_.build_report->targets[index]; }

    std::optional<std::size_t> shown_target() const {
        const auto* shown = project_.shown<OutputDocument>();
        return shown ? std::optional(shown->target_index) : std::nullopt;
    }

    const LoadedProject& project_;
    /// Its name, told apart from another open project's of the same name by its folder.
    std::string label_;
    std::size_t position_;
    bool active_;
};

/// Makes the top-level rows, showing each project once. With `kept`, a project's rows are moved from there where its
/// inputs are as they were, and the inputs of the rows made afresh are kept there.
class TreeBuilder {
public:
    using Kept = std::unordered_map<ProjectKey, ProjectTreeRows::Kept, BySpelling, BySpelling>;

    TreeBuilder(const WorkspaceModel& model, const TreeGlossaries& glossaries, Kept* kept = nullptr)
        : model_(model),
          glossaries_(glossaries),
          kept_(kept),
          labels_(model.project_labels()),
          active_(model.active_project()) {
        // Each project's position and label are looked up once here: asked of the model for each project in turn,
        // every lookup walked all of them.
        for (std::size_t position = 0; position < model.projects().size(); ++position)
            positions_.emplace(model.projects()[position].key.path().native(), position);
    }

    Descriptors build() && {
        Descriptors rows;
        // Workspaces go first: a project is placed once, so a member ends up under its workspace
        // and the loop below skips it.
        for (std::size_t position = 0; position < model_.workspaces().size(); ++position)
            add_workspace(rows, position);
        for (const LoadedProject& project : model_.projects())
            add_project(rows, project, false);
        // Those of closed projects go, and those of projects the tree no longer lists.
        if (kept_)
            std::erase_if(*kept_, [&](const auto& entry) { return !placed_.contains(entry.first.path().native()); });
        return rows;
    }

    std::size_t rebuilt() const { return rebuilt_; }
    std::vector<ProjectKey> changed() && { return std::move(changed_); }

private:
    void add_project(Descriptors& rows, const ProjectKey& key, bool in_workspace) {
        // A member spelled just as the model's key is found here; another spelling is left to the
        // model's own lookup. A member that neither finds gets no row.
        if (const auto position = positions_.find(key.path().native()); position != positions_.end())
            add_project(rows, model_.projects()[position->second], in_workspace);
        else if (const LoadedProject* project = model_.find(key))
            add_project(rows, *project, in_workspace);
    }

    void add_project(Descriptors& rows, const LoadedProject& project, bool in_workspace) {
        // Claims the project: a second mention, in another workspace or in the list of all
        // projects, stops here.
        if (!placed_.insert(project.key.path().native()).second)
            return;
        // `project` must be an element of the model's own list, as its position comes from its
        // address; a copy would give a meaningless index into `labels_`.
        const auto position = static_cast<std::size_t>(&project - model_.projects().data());
        const ProjectRows made(project, labels_[position], position, active_ == &project);
        const std::span<const TreeGlossary> glossaries = glossaries_of(glossaries_.of_project, project.key);
        if (!kept_) {
            rows.push_back(made.build(glossaries, in_workspace));
            return;
        }
        const auto found = kept_->find(project.key);
        if (found != kept_->end() && made.made_of(found->second.inputs, glossaries, in_workspace)) {
            // Leaves the entry with its inputs but without its rows, until
            // `ProjectTreeRows::build` moves them back before the next build.
            rows.push_back(std::move(found->second.rows));
            return;
        }
        ++rebuilt_;
        TreeDescriptor row = made.build(glossaries, in_workspace);
        // A compile makes a new report of the same files: rows made again as they were change nothing shown.
        if (found == kept_->end() || found->second.rows != row)
            changed_.push_back(project.key);
        (*kept_)[project.key] = {made.inputs(glossaries, in_workspace), {}};
        rows.push_back(std::move(row));
    }

    void add_workspace(Descriptors& rows, std::size_t position) {
        const LoadedWorkspace& workspace = model_.workspaces()[position];
        TreeDescriptor row = workspace_folder(Workspace, "ws", workspace.name, position);
        // A workspace with a load error still shows as one closed row, and its projects are hidden
        // so that they do not turn up at the top level as if they belonged to none.
        if (workspace.load_error) {
            hide_projects_of(workspace);
            row.expanded = false;
        } else {
            for (const ProjectKey& member : workspace.members)
                add_project(row.children, member, true);
            // No member got a row here, so the workspace gets none either, not even for its
            // glossaries.
            if (row.children.empty())
                return;
            add_workspace_glossaries(row.children, position);
        }
        rows.push_back(std::move(row));
    }

    void add_workspace_glossaries(Descriptors& rows, std::size_t position) const {
        TreeDescriptor row =
            workspace_folder(WorkspaceGlossariesRoot, "ws-glossaries-root", t("tree-glossaries-root"), position);
        const WorkspaceKey& key = row.node.workspace;
        for (const TreeGlossary& glossary : glossaries_of(glossaries_.of_workspace, key)) {
            row.children.push_back({.key = fmt::format("ws-glossary:{}:{}", position, glossary.id),
                                    .label = glossary.name,
                                    .node = {.kind = WorkspaceGlossary, .workspace = key, .glossary_id = glossary.id}});
        }
        // Unlike a project's glossaries row, this one is left out when it is empty.
        if (!row.children.empty())
            rows.push_back(std::move(row));
    }

    TreeDescriptor workspace_folder(TreeNodeKind kind, std::string_view prefix, std::string label,
                                    std::size_t position) const {
        const WorkspaceKey& key = model_.workspaces()[position].key;
        return {.key = fmt::format("{}:{}", prefix, position),
                .stable_key = fmt::format("{}:{}", prefix, key.path().native()),
                .label = std::move(label),
                .node = {.kind = kind, .workspace = key},
                .expanded = true};
    }

    // Marks projects as placed without giving them a row. That also spares their entries in
    // `kept_`, so their rows can return without being made again once the workspace loads with the
    // same inputs.
    void hide_projects_of(const LoadedWorkspace& workspace) {
        for (const ProjectKey& member : workspace.members)
            placed_.insert(member.path().native());
        // Looks by folder as well, so a project under the root is hidden even when the member list
        // does not name it.
        const Path root = canonical_or_given(workspace.root);
        for (const LoadedProject& project : model_.projects()) {
            if (path_starts_with(canonical_or_given(project.root), root))
                placed_.insert(project.key.path().native());
        }
    }

    const WorkspaceModel& model_;
    const TreeGlossaries& glossaries_;
    Kept* kept_;
    const std::vector<std::string>& labels_;
    const LoadedProject* active_;
    // By the spelling of the keys the model holds while the tree is built: each key copied into an ordered set cost a
    // path's allocations for every project of every build.
    std::unordered_map<std::string_view, std::size_t> positions_;
    std::unordered_set<std::string_view> placed_;
    std::size_t rebuilt_ = 0;
    std::vector<ProjectKey> changed_;
};

/// A row as an outline keeps it: a project's by its key alone, since its own rows are told apart elsewhere.
TreeDescriptor stand_in(const TreeDescriptor& row) {
    // A project's label and expansion are dropped, so relabelling or activating one leaves the
    // outline equal, while a new position changes its key and with it the outline.
    return row.node.kind == Project ? TreeDescriptor{.key = row.key, .node = row.node}
                                    : TreeDescriptor{row.key, row.stable_key, row.label, row.node, row.expanded, {}};
}

/// The rows without those of each project, which stand there by their key alone: equal for two builds when nothing
/// but the rows of single projects changed between them.
Descriptors outline_of(const Descriptors& tree) {
    Descriptors outline;
    outline.reserve(tree.size());
    for (const TreeDescriptor& row : tree) {
        TreeDescriptor& shown = outline.emplace_back(stand_in(row));
        if (row.node.kind == Project)
            continue;
        for (const TreeDescriptor& child : row.children)
            shown.children.push_back(child.node.kind == Project ? stand_in(child) : child);
    }
    return outline;
}

/// Whether `outline_of(tree)` would be `outline`, told without making it: made for each refresh, its copies of a
/// hundred projects' keys were a fifth of the tree's work after an edit of one.
bool has_outline(const Descriptors& tree, const Descriptors& outline) {
    // Has to follow `stand_in` field by field: a field kept there but not compared here could
    // change without the tree counting as reshaped.
    const auto stands_as = [](const TreeDescriptor& row, const TreeDescriptor& kept) {
        // The same node is a project's in both, and its stand-in holds nothing else.
        if (row.node.kind == Project)
            return kept.node == row.node && kept.key == row.key;
        return kept.key == row.key && kept.stable_key == row.stable_key && kept.label == row.label &&
               kept.node == row.node && kept.expanded == row.expanded;
    };
    return std::ranges::equal(tree, outline, [&](const TreeDescriptor& row, const TreeDescriptor& kept) {
        if (!stands_as(row, kept))
            return false;
        return row.node.kind == Project ||
               std::ranges::equal(row.children, kept.children, [&](const TreeDescriptor& child, const auto& shown) {
                   return child.node.kind == Project ? stands_as(child, shown) : child == shown;
               });
    });
}

} // namespace

std::vector<TreeDescriptor> build_tree_descriptors(const WorkspaceModel& model, const TreeGlossaries& glossaries) {
    return TreeBuilder(model, glossaries).build();
}

const std::vector<TreeDescriptor>& ProjectTreeRows::build(const WorkspaceModel& model,
                                                          const TreeGlossaries& glossaries) {
    // Each project's rows go back beside their inputs, to be moved into the new tree where they still hold.
    const auto take_back = [&](TreeDescriptor& row) {
        if (const auto found = kept_.find(row.node.project); row.node.kind == Project && found != kept_.end())
            found->second.rows = std::move(row);
    };
    // This must come before the builder runs: an entry still without its rows would match on its
    // inputs and put an emptied row in the tree. Projects stand at the top level or directly in a
    // workspace, so two levels are enough.
    for (TreeDescriptor& row : tree_) {
        take_back(row);
        if (row.node.kind == Workspace)
            std::ranges::for_each(row.children, take_back);
    }
    TreeBuilder builder(model, glossaries, &kept_);
    // The cast only selects the `&&` overload; the builder itself is not moved from, so its
    // results can still be read below.
    tree_ = std::move(builder).build();
    rebuilt_ = builder.rebuilt();
    changed_ = std::move(builder).changed();
    // The first build has no outline and counts as reshaped. When this is false, the new tree
    // differs from the last only inside the projects named in `changed_`.
    reshaped_ = !outline_ || !has_outline(tree_, *outline_);
    if (reshaped_)
        outline_ = outline_of(tree_);
    // Refers to the member that the next call empties and refills, so references to its rows do
    // not last beyond that call.
    return tree_;
}

} // namespace tarvelin
