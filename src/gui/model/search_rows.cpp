/*
 * Turns ranked search hits into the rows of a dropdown and steps a selection through them. Hits
 * are gathered by project and entry in the order they arrive, then a group of two or more gets a
 * header and is sorted for reading. Headers and hits share one flat list, so stepping works on row
 * indices and passes over the headers.
 */
#include "gui/model/search_rows.h"

#include "base/text.h"
#include "base/utf8.h"
#include "gui/model/selection.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace tarvelin {
namespace {

using HitGroup = std::vector<ScopedSearchHit>;

std::vector<HitGroup> gather_by_entry(std::vector<ScopedSearchHit> hits) {
    std::vector<HitGroup> groups;
    std::map<std::pair<ProjectKey, std::string>, std::size_t> group_of_entry;
    std::set<std::string> glossary_terms;
    for (ScopedSearchHit& scoped : hits) {
        const SearchHit& hit = scoped.hit;
        // Terms are told apart by `source_ref` alone, so the first hit stands for them all and
        // names its own project.
        if (hit.doc_type == SearchDocType::GlossaryTerm && !glossary_terms.insert(hit.source_ref).second)
            continue;
        // The next free index marks a group not made yet. With two groups, a new entry gets 2 and
        // a group is appended, while a known entry gets back its 0 or 1. A hit with a blank key
        // keeps the free index, so it stands alone.
        std::size_t group = groups.size();
        if (!is_blank(hit.entry_key)) {
            group = group_of_entry.try_emplace({scoped.project, hit.entry_key}, group).first->second;
        }
        if (group == groups.size())
            groups.emplace_back();
        groups[group].push_back(std::move(scoped));
    }
    return groups;
}

/// By language, then by kind, with a message's attributes right after it.
std::pair<std::string_view, std::ptrdiff_t> place_in_group(const ScopedSearchHit& scoped) {
    using enum SearchDocType;
    // A kind missing from this list gets the index past the end and sorts last within its
    // language.
    static constexpr std::array kOrder{Message, Attribute, Term, Comment, ResourceComment, Annotation, GlossaryTerm};
    return {scoped.hit.locale, std::ranges::find(kOrder, scoped.hit.doc_type) - kOrder.begin()};
}

} // namespace

std::vector<FlatSearchRow> group_search_hits(std::vector<ScopedSearchHit> hits) {
    std::vector<FlatSearchRow> rows;
    for (HitGroup& group : gather_by_entry(std::move(hits))) {
        const bool headed = group.size() > 1;
        if (headed) {
            const ScopedSearchHit& best = group.front();
            // The header has to be made before the sort, while the front of the group is still its
            // best-ranked hit.
            rows.emplace_back(SearchGroupHeader{best.project_name, best.hit.entry_key, best.project, group.size()});
            std::ranges::stable_sort(group, {}, place_in_group);
        }
        for (ScopedSearchHit& hit : group)
            rows.emplace_back(SearchHitRow{std::move(hit), headed});
    }
    return rows;
}

std::string format_search_snippet(std::string_view text, std::size_t max_characters) {
    const std::string line = collapse_whitespace(std::string(text));
    const std::string_view kept = take_chars(line, max_characters);
    return kept.size() == line.size() ? line : std::string(kept) + "…";
}

std::optional<std::size_t> step_selectable_index(std::span<const FlatSearchRow> rows,
                                                 std::optional<std::size_t> current, int delta) {
    std::vector<std::size_t> selectable;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (std::holds_alternative<SearchHitRow>(rows[row]))
            selectable.push_back(row);
    }
    if (selectable.empty())
        return std::nullopt;
    if (!current)
        return delta > 0 ? selectable.front() : selectable.back();

    const auto found = std::ranges::find(selectable, *current);
    // A `current` that is no hit row counts as the first hit. With hits at rows 1, 2 and 4, a step
    // of +1 from row 4 wraps to row 1, and from a header at row 0 it gives row 2.
    const auto position = found == selectable.end() ? 0 : static_cast<std::size_t>(found - selectable.begin());
    return selectable[step_selection(position, delta, selectable.size())];
}

} // namespace tarvelin
