/*
 * Prepares the question once, in the constructor: the folders are sorted, freed of repeats, and
 * split by access and then by parent folder. Groups and clusters refer to folders by index, which
 * holds because the list is not reordered or resized afterwards. Later calls change only the
 * allowed and open flags, and labels and counts are worked out from those flags when asked for.
 */
#include "gui/views/outside_folders/outside_folders_state.h"

#include "base/shown_text.h"
#include "gui/i18n/i18n.h"

#include <algorithm>

namespace tarvelin {

OutsideFoldersState::OutsideFoldersState(std::string_view project_name, const Path& project_root,
                                         std::vector<OutsideFolder> folders)
    : project_name_(quoted_line(project_name, kShownName)),
      project_folder_(quoted_line(display_path(project_root), kShownPath, LineCut::Middle)) {
    std::ranges::sort(folders, [](const OutsideFolder& a, const OutsideFolder& b) {
        // Writes first.
        return std::pair(a.access != Access::Write, a.folder) < std::pair(b.access != Access::Write, b.folder);
    });
    // `std::unique` drops only neighbours, so it relies on the sort above to bring repeats
    // together.
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (OutsideFolder& folder : folders) {
        // Made before the folder is moved into the new entry, since both shown forms come from it.
        const std::string path = display_path(folder.folder);
        folders_.push_back({.folder = std::move(folder),
                            .shown = quoted_line(path, kShownPath, LineCut::Middle),
                            .whole = shown_text(path)});
    }
    // One pass is enough because the list is sorted: a change of access starts a group, a change
    // of parent starts a cluster. Writes to /out/a and /out/b and a read of /in/c give two groups,
    // the first with one cluster of two members.
    for (std::size_t at = 0; at < folders_.size(); ++at) {
        const OutsideFolder& folder = folders_[at].folder;
        if (groups_.empty() || groups_.back().access != folder.access)
            groups_.push_back({.access = folder.access, .heading = {}, .clusters = {}});
        Group& group = groups_.back();
        const Path parent = folder.folder.parent_path();
        if (group.clusters.empty() || group.clusters.back().parent != parent)
            group.clusters.push_back({.parent = parent, .heading = {}, .members = {}});
        group.clusters.back().members.push_back(at);
        ++group.size;
    }
    // A second pass, because the headings and the folding need the final sizes.
    for (Group& group : groups_) {
        const char* heading =
            group.access == Access::Write ? "dialog-outside-folders-write-group" : "dialog-outside-folders-read-group";
        group.heading = tf(heading, {{"count", group.size}});
        for (Cluster& cluster : group.clusters) {
            // In a group of nine, a cluster of three folds and a lone folder does not; in a group
            // of eight nothing folds.
            cluster.foldable = group.size > kUnfolded && cluster.members.size() > 1;
            cluster.open = !cluster.foldable;
            cluster.heading = tf("dialog-outside-folders-cluster",
                                 {{"count", cluster.members.size()},
                                  {"folder", quoted_line(display_path(cluster.parent), kShownPath, LineCut::Middle)}});
        }
    }
}

std::string OutsideFoldersState::row_label(std::size_t folder) const {
    // An index past the folders throws here, while `toggle` ignores it.
    const Folder& shown = folders_.at(folder);
    const char* line =
        shown.folder.access == Access::Read ? "dialog-outside-folder-read" : "dialog-outside-folder-write";
    return tf(line, {{"folder", shown.shown}});
}

void OutsideFoldersState::toggle(std::size_t folder) {
    if (folder < folders_.size())
        folders_[folder].allowed = !folders_[folder].allowed;
}

void OutsideFoldersState::toggle_cluster(std::size_t group, std::size_t cluster) {
    if (group < groups_.size() && cluster < groups_[group].clusters.size()) {
        Cluster& toggled = groups_[group].clusters[cluster];
        // A cluster that cannot fold stays open whatever is clicked; the others flip.
        toggled.open = !toggled.foldable || !toggled.open;
    }
}

std::string OutsideFoldersState::chosen_in(const Cluster& cluster) const {
    // The members are used as indices unchecked, so the cluster has to be one of this object's
    // own.
    const auto chosen = static_cast<std::size_t>(
        std::ranges::count_if(cluster.members, [&](std::size_t at) { return folders_[at].allowed; }));
    return chosen == 0 ? std::string() : tf("dialog-outside-folders-chosen", {{"count", chosen}});
}

std::size_t OutsideFoldersState::allowed_count() const {
    return static_cast<std::size_t>(std::ranges::count_if(folders_, &Folder::allowed));
}

std::string OutsideFoldersState::allow_label() const {
    const std::size_t count = allowed_count();
    return count == 0 ? t("dialog-outside-folders-allow-none") : tf("dialog-outside-folders-allow", {{"count", count}});
}

// Refused folders are listed too, in the sorted order and without repeats, not as they were passed
// to the constructor.
std::vector<std::pair<OutsideFolder, bool>> OutsideFoldersState::answers() const {
    std::vector<std::pair<OutsideFolder, bool>> answers;
    answers.reserve(folders_.size());
    for (const Folder& folder : folders_)
        answers.emplace_back(folder.folder, folder.allowed);
    return answers;
}

} // namespace tarvelin
