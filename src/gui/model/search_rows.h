#pragma once

#include "core/storage/search/search_hit.h"
#include "gui/model/keys.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvelin {

/// A search hit with the open project it came from.
struct ScopedSearchHit {
    SearchHit hit;
    std::string project_name;
    ProjectKey project;
};

/// Introduces the hits of one entry of one project. It cannot be selected.
struct SearchGroupHeader {
    std::string project_name;
    std::string group_key;
    ProjectKey project;
    std::size_t hit_count = 0;
};

struct SearchHitRow {
    ScopedSearchHit hit;
    /// Whether the row stands under a header.
    bool in_group = false;
};

/// One row of the toolbar search's dropdown.
using FlatSearchRow = std::variant<SearchGroupHeader, SearchHitRow>;

/// Turns ranked hits into rows. A glossary term found through several projects is listed once; two or more hits of
/// one entry are gathered under a header, where the best of them stood.
std::vector<FlatSearchRow> group_search_hits(std::vector<ScopedSearchHit> hits);

/// The text on one line, cut with an ellipsis after `max_characters`.
std::string format_search_snippet(std::string_view text, std::size_t max_characters);

/// The hit row one step (-1 or +1) from `current`, wrapping at the ends; none when there are no hits.
std::optional<std::size_t> step_selectable_index(std::span<const FlatSearchRow> rows,
                                                 std::optional<std::size_t> current, int delta);

} // namespace tarvelin
