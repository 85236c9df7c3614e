#pragma once

#include "gui/kit/tree.h"
#include "gui/model/project_tree.h"
#include "gui/studio/background.h"
#include "gui/studio/navigator.h"

#include <map>
#include <optional>
#include <vector>

namespace tarvelin {

/// One row of the sidebar tree as the window knows it.
struct TreeRow {
    TreeNode node;
    /// Kept with the row, since positions are reused: a project that closes shifts the keys of those after it.
    std::string stable_key;
    std::string label;
};

/// The sidebar tree without its widget: the rows built from the workspace model, which folders are open, and what
/// a click on a row does.
class ProjectTreeModel {
public:
    ProjectTreeModel(StudioState& state, Navigator& navigator);

    /// Whether a refresh lists the glossaries again first, or shows them as last listed: a change that cannot have
    /// touched the store's glossaries, such as a build landing, costs no listing.
    enum class Listing { Again, AsListed };
    /// Builds the rows afresh, opening folders as they were left.
    const std::vector<kit::TreeItem>& refresh_tree(Listing listing = Listing::Again);
    /// Whether the last `refresh_tree` found other rows than the one before it.
    bool changed() const { return changed_; }
    const TreeRow* row(const std::string& id) const;
    /// Remembers a folder opened or closed by its stable key.
    void set_expanded(const std::string& id, bool expanded);
    /// Carries out a click on a row. True when the tree must neither select nor toggle it.
    bool handle_tree_item_click(const std::string& id, bool expanded);
    /// Carries out a selection moved by the keyboard. Unlike a click it never checks a manifest or a configuration
    /// first: a broken workspace shows its overview, a broken project what it showed.
    void handle_tree_selection(const std::string& id);
    /// The row of what the centre pane shows.
    std::optional<std::string> find_tree_id_for_active_doc() const;
    /// Gives the work that lists the glossaries, with all it needs copied, for a background thread: opening the store
    /// and reading it waits for the disk. Without it the tree lists none.
    std::function<std::function<TreeGlossaries()>()> glossary_listing;
    /// Told when a listing found other glossaries than the rows show, which are then to be built again.
    std::function<void()> glossaries_changed;
    std::function<void(const TreeNode&)> open_glossary;

    /// The listing under way delivers nothing.
    void cancel_background_work() { listing_.cancel(); }
    /// Forgets the remembered folders of a closed project.
    void forget(const ProjectKey& key);
    /// The rows, one per line, indented by depth, with "+" for an open folder and "-" for a closed one.
    std::string dump() const;

    /// How many rows the last `refresh_tree` made again.
    std::size_t made() const { return made_; }

private:
    /// The item of `descriptor` and those below it, each row noted in `rows_`.
    kit::TreeItem item_of(const TreeDescriptor& descriptor);
    /// Drops the rows of `item` and those below it from `rows_`.
    void forget_rows(const kit::TreeItem& item);
    /// Lists the glossaries again in the background, once the listing under way is done if there is one.
    void list_glossaries();

    StudioState& state_;
    Navigator& navigator_;
    /// Makes again only the rows of the projects that changed since the last refresh.
    ProjectTreeRows descriptors_;
    std::map<std::string, TreeRow> rows_;
    /// By stable key.
    std::map<std::string, bool> tree_expanded_;
    std::vector<kit::TreeItem> items_;
    /// What `items_` and `rows_` were made of, kept by `descriptors_`.
    const std::vector<TreeDescriptor>* built_ = nullptr;
    bool changed_ = true;
    std::size_t made_ = 0;
    /// As last listed: the rows show them until a listing finds others.
    TreeGlossaries glossaries_;
    TaskHandle listing_;
    bool list_again_ = false;
};

} // namespace tarvelin
