#pragma once

#include "core/storage/documents/replicated_doc.h"
#include "core/storage/glossaries/glossary_records.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

/// The edit history of a glossary: its settings and terms. Readers use the rows; this only records.
class GlossaryDoc : public ReplicatedDoc {
public:
    static Result<GlossaryDoc> create(std::string_view name, GlossaryKind kind, std::string_view source_locale,
                                      const std::optional<std::string>& description, bool is_global,
                                      const std::optional<std::string>& workspace_root);
    explicit GlossaryDoc(lattiq::AutoCommit handle)
        : ReplicatedDoc(std::move(handle), kGlossaryDocTables.error_label) {}

    /// Makes the term's map equal to the record, its translations included.
    Result<> upsert_term(const GlossaryTermRecord& term);
    Result<> delete_term(std::string_view term_id);
    Result<> update_scope(bool is_global, const std::optional<std::string>& workspace_root);
};

struct LoadedGlossaryDoc {
    GlossaryDoc doc;
    std::int64_t change_count = 0;
};

/// A glossary without its document is a `Database` error.
Result<LoadedGlossaryDoc> load_glossary_doc(sql::Database& database, std::string_view glossary_id);
Result<> persist_glossary_doc_commit(sql::Database& database, std::string_view glossary_id, LoadedGlossaryDoc& loaded,
                                     const ChangeAuthor& author, const std::string& message);

} // namespace tarvelin
