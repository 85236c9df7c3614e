/*
 * Carries the toolbar's full-text search from typed text to an opened hit. New text or a gained
 * focus asks the debouncer for a run; `run_now` then copies the searchable projects, hands them to
 * the runner in a background task and stores the returned rows with the first selectable one
 * chosen. The query, the rows, the selection and the two flags are the state the view reads, and
 * changes to them are followed by `changed`. Opening a hit closes the dropdown first and then
 * steers the workspace, the navigator or, for a glossary term, a signal.
 */
#include "gui/studio/toolbar_search.h"

#include "base/parallel.h"
#include "base/text.h"
#include "core/storage/projects/projects.h"
#include "core/storage/search/search.h"

#include <cmath>
#include <fmt/format.h>
#include <set>

namespace tarvelin {

namespace {

// Applied to each project before the merge, so a single project fills at most 40 of the 60 places.
// Two projects with 40 hits each give 80, of which the last 20 in rank order go.
constexpr std::size_t kHitsPerProject = 40;
constexpr std::size_t kHitsKept = 60;
/// Connections that search a workspace's projects side by side.
constexpr std::size_t kSearchConnections = 4;

std::optional<std::size_t> first_hit(const std::vector<FlatSearchRow>& rows) {
    return step_selectable_index(rows, std::nullopt, 1);
}

/// A glossary hit's reference is "glossary:<glossary id>:<term id>", as the store indexes it.
std::optional<std::string> glossary_term_id(const SearchHit& hit) {
    // With the glossary id "g1" the prefix is "glossary:g1:", so "glossary:g1:t7" gives "t7". A
    // reference of another shape gives nothing, and the chosen hit then travels with its text
    // alone.
    const std::string prefix = fmt::format("glossary:{}:", hit.glossary_id.value_or(""));
    if (!hit.source_ref.starts_with(prefix))
        return std::nullopt;
    return hit.source_ref.substr(prefix.size());
}

} // namespace

std::vector<FlatSearchRow> run_toolbar_fts_search(const StoreOpener& open_store, const std::string& query,
                                                  const std::vector<SearchProject>& projects, std::stop_token stop) {
    // Each share has a connection of its own: one connection runs one statement at a time.
    const std::size_t shares = std::min<std::size_t>(projects.size(), kSearchConnections);
    // One slot per project, written by a single share, so the threads need no lock. An empty slot
    // means that the project was not found, not reached or not searched with success.
    std::vector<std::optional<std::vector<SearchHit>>> found(projects.size());
    parallel_for(shares, [&](std::size_t share) {
        // A store that does not open leaves the slots of this share empty while the other shares
        // go on.
        Result<TranslationStore> store = open_store();
        if (!store)
            return;
        // The shares stride through the list: with 6 projects and 4 shares, share 0 takes projects
        // 0 and 4, share 1 takes 1 and 5, and shares 2 and 3 take one each.
        for (std::size_t i = share; i < projects.size() && !stop.stop_requested(); i += shares) {
            const Result<std::optional<ProjectRecord>> record = get_project_by_root(*store, projects[i].root);
            if (!record || !*record)
                continue;
            Result<std::vector<SearchHit>> hits =
                search_project(*store, (*record)->id, {.text = query, .limit = kHitsPerProject, .stop = stop});
            if (hits)
                found[i] = std::move(*hits);
        }
    });
    // A stop may leave some slots unfilled, so the partial result is dropped instead of passing
    // for a full one.
    if (stop.stop_requested())
        return {};
    std::set<std::string> glossary_refs;
    std::vector<ScopedSearchHit> hits;
    for (std::size_t i = 0; i < projects.size(); ++i) {
        const SearchProject& project = projects[i];
        if (!found[i])
            continue;
        for (const SearchHit& hit : *found[i]) {
            // Several projects can report the same glossary term. The first of them in list order
            // keeps it, and opening the hit leads to that project.
            if (hit.glossary_id && !glossary_refs.insert(hit.source_ref).second)
                continue;
            hits.push_back({hit, project.name, project.key});
        }
    }
    // NaN ranks compare as equal, so the order stays strict and weak.
    const auto rank_less = [](double a, double b) { return !std::isnan(a) && !std::isnan(b) && a < b; };
    // Lower ranks come first, and equal ranks go by entry key. Hits alike in both keep the order
    // of the projects, because the sort is stable.
    std::ranges::stable_sort(hits, [&](const ScopedSearchHit& a, const ScopedSearchHit& b) {
        if (rank_less(a.hit.rank, b.hit.rank))
            return true;
        if (rank_less(b.hit.rank, a.hit.rank))
            return false;
        return a.hit.entry_key < b.hit.entry_key;
    });
    // Cutting comes after sorting, so the hits with the highest rank values go, and before
    // grouping, so groups are made of kept hits only.
    if (hits.size() > kHitsKept)
        hits.resize(kHitsKept);
    return group_search_hits(std::move(hits));
}

ToolbarSearch::ToolbarSearch(StudioState& state, Navigator& navigator, ToolbarSearchRunner runner)
    : state_(state),
      navigator_(navigator),
      runner_(std::move(runner)),
      debounce_(std::chrono::milliseconds(70), [this] { run_now(); }) {
    if (!runner_)
        runner_ = [](const std::string& query, const std::vector<SearchProject>& projects, std::stop_token stop) {
            return run_toolbar_fts_search(default_store_opener(), query, projects, std::move(stop));
        };
}

// Blank text closes the list and drops rows and pending work. Other text keeps the old rows on
// show until the new result replaces them.
void ToolbarSearch::on_text_changed(std::string text) {
    query_ = std::move(text);
    if (!trim(query_).empty()) {
        open_ = true;
        schedule_toolbar_search();
    } else {
        open_ = false;
        rows_.clear();
        selected_.reset();
        debounce_.cancel();
        task_.cancel();
    }
    emit changed();
}

void ToolbarSearch::on_enter() {
    if (selected_ && *selected_ < rows_.size())
        if (const auto* row = std::get_if<SearchHitRow>(&rows_[*selected_])) {
            // A copy, because `row` points into `rows_`, which a listener to `changed` could alter
            // during the jump.
            const ScopedSearchHit hit = row->hit;
            jump_to_search_hit(hit);
        }
}

// Text left from an earlier visit is searched again, since the store may have changed meanwhile.
void ToolbarSearch::on_focus_gained() {
    focused_ = true;
    if (!trim(query_).empty()) {
        open_ = true;
        schedule_toolbar_search();
    }
    emit changed();
}

// Unlike Escape, this leaves a search under way alone: its rows are still stored, but the list
// stays closed.
void ToolbarSearch::on_focus_lost() {
    focused_ = false;
    open_ = false;
    emit changed();
}

bool ToolbarSearch::on_key(Key key) {
    if (key == Key::Escape) {
        close_dropdown();
        emit focus_root_requested();
        emit changed();
        return true;
    }
    if (!open_ || rows_.empty())
        return false;
    // Escape has returned above, so whatever is not Down here is Up.
    selected_ = step_selectable_index(rows_, selected_, key == Key::Down ? 1 : -1);
    emit changed();
    return true;
}

void ToolbarSearch::clear_toolbar_search() {
    query_.clear();
    rows_.clear();
    selected_.reset();
    open_ = false;
    debounce_.cancel();
    task_.cancel();
    emit changed();
}

void ToolbarSearch::focus_toolbar_search() {
    emit focus_input_requested();
    on_focus_gained();
}

// The list closes even when the hit's project turns out to be gone.
void ToolbarSearch::jump_to_search_hit(const ScopedSearchHit& hit) {
    close_dropdown();
    emit changed();
    // By key: the tab the hit came from may have closed, and another taken its place.
    if (!state_.project(hit.project))
        return;
    state_.workspace.set_active_workspace(std::nullopt);
    if (hit.hit.glossary_id) {
        state_.workspace.set_active_project(hit.project);
        emit glossary_hit_chosen(hit.project, *hit.hit.glossary_id, glossary_term_id(hit.hit), hit.hit.entry_key);
        return;
    }
    const LoadedProject* active = state_.workspace.active_project();
    if (!active || active->key != hit.project)
        navigator_.switch_project_tab(hit.project);
    if (hit.hit.file_path)
        navigator_.jump_to_span({.file = display_path(*hit.hit.file_path), .line = hit.hit.line, .column = 1});
    emit focus_editor_requested();
}

void ToolbarSearch::schedule_toolbar_search() {
    if (trim(query_).empty())
        return;
    // The running search is dropped at once, not when the delay ends, so it cannot deliver rows
    // while the next one waits.
    task_.cancel();
    debounce_.request();
}

void ToolbarSearch::run_now() {
    const std::string query(trim(query_));
    if (query.empty())
        return;
    // Keys, names and roots are copied here so that the background thread reads nothing of
    // `state_`.
    std::vector<SearchProject> projects;
    for (const LoadedProject& project : state_.workspace.projects())
        if (project.config_loaded && !project.missing)
            projects.push_back({project.key, project.name(), project.root});
    task_ = run_in_background(
        [runner = runner_, query, projects](std::stop_token stop) { return runner(query, projects, std::move(stop)); },
        [this, query](std::vector<FlatSearchRow> rows) {
            // A query changed meanwhile gets its own result.
            if (std::string(trim(query_)) != query)
                return;
            rows_ = std::move(rows);
            selected_ = first_hit(rows_);
            emit changed();
        });
}

// Keeps the query and the rows, and emits nothing: callers emit `changed` themselves.
void ToolbarSearch::close_dropdown() {
    focused_ = false;
    open_ = false;
    debounce_.cancel();
    task_.cancel();
}

void ToolbarSearch::cancel_background_work() {
    task_.cancel();
}

} // namespace tarvelin
