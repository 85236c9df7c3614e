#pragma once

#include "base/paths.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

/// The kind of text a search document holds.
enum class SearchDocType { Message, Term, Attribute, Comment, ResourceComment, Annotation, GlossaryTerm };

/// How each `SearchDocType` is written in the store and in JSON, in the order of the enumeration.
inline constexpr std::array<std::string_view, 7> kSearchDocTypeNames{
    "message", "term", "attribute", "comment", "resource_comment", "annotation", "glossary_term"};

constexpr std::string_view search_doc_type_name(SearchDocType type) {
    return kSearchDocTypeNames[static_cast<std::size_t>(type)];
}

constexpr std::optional<SearchDocType> parse_search_doc_type(std::string_view name) {
    const auto found = std::ranges::find(kSearchDocTypeNames, name);
    if (found == kSearchDocTypeNames.end())
        return std::nullopt;
    return static_cast<SearchDocType>(found - kSearchDocTypeNames.begin());
}

/// One result of the store's full-text search.
struct SearchHit {
    SearchDocType doc_type = SearchDocType::Message;
    std::string locale{};
    /// Blank for texts that belong to no entry.
    std::string entry_key{};
    /// Names the indexed document, such as "entry:12".
    std::string source_ref{};
    std::string content{};
    /// Lower is better.
    double rank = 0.0;
    std::optional<Path> file_path{};
    /// Counted from 1.
    std::optional<std::uint64_t> line{};
    /// Set for glossary terms only.
    std::optional<std::string> glossary_id{};
};

} // namespace tarvelin
