#pragma once

#include "core/storage/glossaries/glossary_records.h"
#include "core/storage/schema/store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// Which projects see a glossary: one, those below a workspace folder, or all.
enum class GlossaryScope { Project, Workspace, Global };

/// "project", "workspace" or "global".
std::string_view glossary_scope_name(GlossaryScope scope);
GlossaryScope glossary_scope_of(const GlossaryRecord& glossary);

/// The global flag wins over a workspace folder, and that over a project. With none of them no project sees it.
struct NewGlossary {
    std::string name;
    GlossaryKind kind = GlossaryKind::Protected;
    std::string source_locale;
    std::optional<std::string> description{};
    bool is_global = false;
    std::optional<Path> workspace_root{};
    std::optional<std::int64_t> project_id{};
};

Result<GlossaryRecord> create_glossary(TranslationStore& store, const NewGlossary& glossary);
Result<std::optional<GlossaryRecord>> get_glossary(TranslationStore& store, std::string_view glossary_id);
/// Like `get_glossary`, and "glossary '{id}' not found" if there is none.
Result<GlossaryRecord> require_glossary(TranslationStore& store, std::string_view glossary_id);

/// The project scope needs `project_id`, the workspace scope `workspace_root`. Earlier attachments are dropped.
Result<GlossaryRecord> set_glossary_scope(TranslationStore& store, std::string_view glossary_id, GlossaryScope scope,
                                          std::optional<std::int64_t> project_id,
                                          const std::optional<Path>& workspace_root);
/// An unknown id is no error.
Result<> delete_glossary(TranslationStore& store, std::string_view glossary_id);

/// The glossaries a project sees, by the name of their kind and then by their own.
Result<std::vector<GlossaryRecord>> list_glossaries_for_project(TranslationStore& store, std::int64_t project_id);
/// Only those scoped to exactly this folder, in the same order.
Result<std::vector<GlossaryRecord>> list_glossaries_for_workspace(TranslationStore& store, const Path& workspace_root);

/// The query of glossaries with their term counts, followed by `rest`.
std::string glossary_query(std::string_view rest);
GlossaryRecord map_glossary_row(sql::Row& row);

TarvelinError glossary_not_found(std::string_view glossary_id);

} // namespace tarvelin
