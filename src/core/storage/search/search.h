#pragma once

#include "core/storage/schema/store.h"
#include "core/storage/search/search_hit.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tarvelin {

struct SearchQuery {
    /// Found anywhere in a key or a text, both folded (`fold_for_matching`): in any letter case, however composed.
    std::string text;
    /// Glossary terms pass whatever their locale.
    std::optional<std::string> locale{};
    std::optional<SearchDocType> doc_type{};
    std::size_t limit = 25;
    /// A search that is no longer wanted, as one the user has typed past, ends as soon as this is requested, failing.
    std::stop_token stop{};
};

/// Searches a project and the glossaries it sees. The best hits come first, each with its file and line.
Result<std::vector<SearchHit>> search_project(TranslationStore& store, std::int64_t project_id,
                                              const SearchQuery& query);

} // namespace tarvelin
