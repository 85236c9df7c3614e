#pragma once

#include "core/storage/glossaries/glossary_records.h"
#include "core/storage/schema/store.h"

#include <string>
#include <string_view>

// How glossaries are read from their rows.

namespace tarvelin {

/// The query of glossaries with their term counts, followed by `rest`.
std::string glossary_query(std::string_view rest);
GlossaryRecord map_glossary_row(sql::Row& row);

TarvelinError glossary_not_found(std::string_view glossary_id);

} // namespace tarvelin
