#pragma once

#include "gui/model/search_rows.h"
#include "gui/studio/background.h"
#include "gui/studio/navigator.h"
#include "gui/views/glossary/glossary_view_state.h"

#include <QObject>

namespace tarvelin {

/// One open project as a search covers it.
struct SearchProject {
    ProjectKey key;
    std::string name;
    Path root;
};

/// Searches the store for `query` over the projects, merges their hits by rank and groups them into rows. The
/// projects are searched side by side, a few connections to the store each taking its share; a project the store
/// does not know, or whose search fails, adds nothing. Once `stop` is requested every search ends, and nothing is
/// found. For a pool thread.
std::vector<FlatSearchRow> run_toolbar_fts_search(const StoreOpener& open_store, const std::string& query,
                                                  const std::vector<SearchProject>& projects,
                                                  std::stop_token stop = {});

using ToolbarSearchRunner = std::function<std::vector<FlatSearchRow>(
    const std::string& query, const std::vector<SearchProject>& projects, std::stop_token stop)>;

/// The toolbar's full-text search without its widgets: the query, a debounced search in the background, the rows
/// and their keyboard selection, and opening a hit. Hits name their project by key: one whose project has closed
/// since is ignored.
class ToolbarSearch : public QObject {
    Q_OBJECT

public:
    enum class Key { Up, Down, Escape };

    ToolbarSearch(StudioState& state, Navigator& navigator, ToolbarSearchRunner runner = {});

    void on_text_changed(std::string text);
    void on_enter();
    void on_focus_gained();
    void on_focus_lost();
    /// Whether the key was used; others go on to the input.
    bool on_key(Key key);
    void clear_toolbar_search();
    void focus_toolbar_search();
    void jump_to_search_hit(const ScopedSearchHit& hit);

    const std::string& query() const { return query_; }
    const std::vector<FlatSearchRow>& rows() const { return rows_; }
    std::optional<std::size_t> selected() const { return selected_; }
    bool open() const { return open_; }
    bool focused() const { return focused_; }
    bool searching() const { return debounce_.pending() || task_.running(); }

    /// Drops the results of the work under way and asks it to stop, as the window does before it goes: none
    /// reaches the window after this.
    void cancel_background_work();

signals:
    /// Query, rows, selection or flags changed.
    void changed();
    /// The input should give up the focus, to the window.
    void focus_root_requested();
    void focus_input_requested();
    void focus_editor_requested();
    /// A glossary term was chosen: its glossary opens at the term, found by id, else by its text.
    void glossary_hit_chosen(const tarvelin::ProjectKey& project, const std::string& glossary_id,
                             const std::optional<std::string>& term_id, const std::string& term);

private:
    void schedule_toolbar_search();
    void run_now();
    void close_dropdown();

    StudioState& state_;
    Navigator& navigator_;
    ToolbarSearchRunner runner_;
    std::string query_;
    std::vector<FlatSearchRow> rows_;
    std::optional<std::size_t> selected_;
    bool open_ = false;
    bool focused_ = false;
    Debouncer debounce_;
    TaskHandle task_;
};

} // namespace tarvelin
