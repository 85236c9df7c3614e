#pragma once

#include "base/json.h"
#include "core/storage/entries/entry_upsert.h"
#include "core/storage/entries/semantic_diff.h"
#include "core/storage/search/search_hit.h"

// The JSON forms of the store's records, for the assistant's tools.

namespace tarvelin {

Json to_json(const AnnotationRecord& annotation);
Json to_json(const TmSuggestion& suggestion);
Json to_json(const SemanticDiffReport& report);
/// Fails for a file path that is not UTF-8.
Result<Json> to_json(const SearchHit& hit);

/// Takes an object, or an array of the fields in their order. The key and the body are required.
Result<EntryUpsert> entry_upsert_from_json(const Json& value);

} // namespace tarvelin
