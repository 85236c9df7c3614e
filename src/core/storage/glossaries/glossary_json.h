#pragma once

#include "base/json.h"
#include "core/storage/glossaries/glossary_records.h"

// The JSON forms of the glossary records, for the glossary file and the assistant's tools.

namespace tarvelin {

Json to_json(const GlossaryRecord& glossary);
Json to_json(const GlossaryTermRecord& term);
Json to_json(const GlossaryTermUpsert& term);

/// Takes only the three stored names, unlike `parse_glossary_kind`.
Result<GlossaryKind> glossary_kind_from_json(const Json& value);
/// Takes an object, or an array of the fields in their order. Only the term itself is required.
Result<GlossaryTermUpsert> glossary_term_from_json(const Json& value);

} // namespace tarvelin
