/*
 * Builds the query for glossaries and maps its rows to records. The two belong together: the
 * mapper takes the columns one after another, in the order in which the query selects them.
 */
#include "core/storage/glossaries/glossary_rows.h"

#include <fmt/format.h>

namespace tarvelin {

std::string glossary_query(std::string_view rest) {
    // `rest` becomes part of the SQL as it stands and can use the alias `g`, as in "WHERE g.id =
    // ?".
    return fmt::format("SELECT g.id, g.name, g.kind, g.source_locale, g.description, g.is_global, g.workspace_root, "
                       "(SELECT COUNT(*) FROM glossary_terms t WHERE t.glossary_id = g.id), g.created_at, "
                       "g.updated_at FROM glossaries g {}",
                       rest);
}

GlossaryRecord map_glossary_row(sql::Row& row) {
    GlossaryRecord glossary;
    glossary.id = row.text();
    glossary.name = row.text();
    // Synonyms are understood here too, and an unknown kind falls back to protected instead of
    // failing the row.
    glossary.kind = parse_glossary_kind(row.text()).value_or(GlossaryKind::Protected);
    glossary.source_locale = row.text();
    glossary.description = row.optional_text();
    glossary.is_global = row.flag();
    glossary.workspace_root = row.optional_text();
    glossary.term_count = static_cast<std::size_t>(row.integer());
    glossary.created_at = row.integer();
    glossary.updated_at = row.integer();
    return glossary;
}

TarvelinError glossary_not_found(std::string_view glossary_id) {
    return TarvelinError::storage(fmt::format("glossary '{}' not found", glossary_id));
}

} // namespace tarvelin
