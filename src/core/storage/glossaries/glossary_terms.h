#pragma once

#include "core/storage/glossaries/glossary_records.h"
#include "core/storage/schema/store.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Without an author label, a change is recorded as the local person's.

namespace tarvelin {

/// The terms in alphabetical order. A filter keeps those that hold it in the term, the definition, the notes or a
/// translation, ignoring ASCII case.
Result<std::vector<GlossaryTermRecord>> list_glossary_terms(TranslationStore& store, std::string_view glossary_id,
                                                            std::string_view filter = {});

/// Creates terms, or replaces those of the same text; blank ones are skipped. Translations merge with the stored
/// ones, and a blank one deletes its locale's. The records returned hold only the translations of this call.
Result<std::vector<GlossaryTermRecord>> upsert_glossary_terms(TranslationStore& store, std::string_view glossary_id,
                                                              const std::vector<GlossaryTermUpsert>& terms,
                                                              const std::optional<std::string>& author_label = {});

/// Deletes terms by their text and returns how many there were.
Result<std::size_t> delete_glossary_terms(TranslationStore& store, std::string_view glossary_id,
                                          const std::vector<std::string>& terms,
                                          const std::optional<std::string>& author_label = {});

} // namespace tarvelin
