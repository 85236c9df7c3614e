#pragma once

#include "core/compile/boundary.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tarvelin {

/// The question the window asks when a project's configuration reaches folders outside it. Its text is the
/// program's own: the project's name and every path stand quoted on one line, cut, with their hidden characters
/// written out, so that a project cannot say through them what the question says. The folders come first, grouped by
/// what the project would do there, with their count; each is allowed by a click of its own, and none is allowed
/// until then.
class OutsideFoldersState {
public:
    /// The longest a project's name, and a path, may show.
    static constexpr std::size_t kShownName = 60;
    static constexpr std::size_t kShownPath = 72;

    /// One folder, as its row shows it.
    struct Folder {
        OutsideFolder folder;
        /// One line, cut in the middle, quoted.
        std::string shown;
        /// The whole path, written out, for the row's tooltip.
        std::string whole;
        bool allowed = false;
    };

    /// The folders of one group that lie in one folder. Where a group holds many folders, such a cluster shows as
    /// one line with its count, folded, until the user opens it.
    struct Cluster {
        Path parent;
        /// "12 folders in “/srv/out”".
        std::string heading;
        /// Indices into `folders()`.
        std::vector<std::size_t> members;
        /// Whether it shows as a heading at all: not when it holds one folder or its group is short.
        bool foldable = false;
        bool open = true;
    };

    /// The folders of one kind of access, in the order of their paths.
    struct Group {
        Access access;
        /// "Outputs written to 3 folders".
        std::string heading;
        std::vector<Cluster> clusters;
        std::size_t size = 0;
    };

    /// The most folders a group shows one by one before it folds its clusters.
    static constexpr std::size_t kUnfolded = 8;

    OutsideFoldersState(std::string_view project_name, const Path& project_root, std::vector<OutsideFolder> folders);

    /// Writes first: they are what can harm.
    const std::vector<Group>& groups() const { return groups_; }
    const std::vector<Folder>& folders() const { return folders_; }
    /// The name, quoted and cut.
    const std::string& project_name() const { return project_name_; }
    /// The project's folder, quoted and cut.
    const std::string& project_folder() const { return project_folder_; }
    /// What a screen reader says of one folder's row: "Outputs written to “/srv/out”".
    std::string row_label(std::size_t folder) const;

    void toggle(std::size_t folder);
    /// Opens or folds one cluster of a group.
    void toggle_cluster(std::size_t group, std::size_t cluster);
    /// "2 chosen", or nothing, for a folded cluster's heading.
    std::string chosen_in(const Cluster& cluster) const;
    std::size_t allowed_count() const;
    /// "Allow 2 folders"; with none chosen, the plain "Allow" of a button that does nothing.
    std::string allow_label() const;

    /// Each folder with the user's answer: allowed only if chosen.
    std::vector<std::pair<OutsideFolder, bool>> answers() const;

private:
    std::vector<Folder> folders_;
    std::vector<Group> groups_;
    std::string project_name_;
    std::string project_folder_;
};

} // namespace tarvelin
