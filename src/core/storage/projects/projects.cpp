/*
 * Keeps the `projects` table: registers a project, reads it back by root or by id, and lists the
 * locales that the store has rows for. A root passes through `canonicalize_project_root` both when
 * it is written and when it is looked up, so that different spellings of an existing folder lead
 * to one row. A project's source locale is likewise stored by its canonical tag. Both lookups
 * select the same columns and share one mapper.
 */
#include "core/storage/projects/projects.h"

#include "base/paths.h"
#include "base/text.h"
#include "base/utf8.h"
#include "core/model/language_id.h"

#include <algorithm>

namespace tarvelin {
namespace {

// `map_project_row` reads these by position, so a column added, removed or moved here needs the
// same change there.
constexpr const char* kProjectColumns = "id, canonical_root, name, source_format, source_locale, source_dir, strict, "
                                        "ir_schema_version, created_at, updated_at";

// Each call on `row` takes the next column, so these statements must keep the order of
// `kProjectColumns`.
ProjectRecord map_project_row(sql::Row& row) {
    ProjectRecord project;
    project.id = row.integer();
    project.canonical_root = row.text();
    project.name = row.text();
    // The table admits only 'icu_v2' and 'fluent', so what is not "fluent" is MF2.
    project.source_format = row.text() == "fluent" ? SourceFormat::Fluent : SourceFormat::Mf2;
    project.source_locale = row.text();
    project.source_dir = row.text();
    project.strict = row.flag();
    project.ir_schema_version = row.integer();
    project.created_at = row.integer();
    project.updated_at = row.integer();
    return project;
}

std::string path_text(const Path& path) {
    return to_utf8_lossy(path.string());
}

} // namespace

std::string canonicalize_project_root(const Path& root) {
    if (auto canonical = canonical_path(root))
        return path_text(*canonical);
    // An empty root stays empty and is not made absolute.
    if (root.empty())
        return path_text(root);
    return path_text(tidy_path(absolute_or_given(root)));
}

// Blanks around a tag are dropped only if it parses: " en_us " gives "en-US", while a text that is
// no tag comes back with its blanks.
std::string canonical_locale(std::string_view locale) {
    // The form that discovery names the locale's files by.
    if (auto parsed = parse_langid(trim(locale)))
        return parsed->tag();
    return std::string(locale);
}

std::optional<std::string> canonical_locale_filter(const std::optional<std::string>& locale) {
    if (!locale)
        return std::nullopt;
    return canonical_locale(*locale);
}

Result<ProjectRecord> sync_project_config(TranslationStore& store, const Path& root, const ProjectConfig& config) {
    const std::string canonical_root = canonicalize_project_root(root);
    const std::int64_t now = now_epoch_ms();
    // The root decides between insert and update. On insert `?7` sets both times; on conflict the
    // row keeps its id, `created_at` and `ir_schema_version`, so rows that refer to the project
    // stay attached.
    TRY(store.database().execute(
        "INSERT INTO projects (canonical_root, name, source_format, source_locale, source_dir, strict, "
        "ir_schema_version, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, ?7, ?7) "
        "ON CONFLICT (canonical_root) DO UPDATE SET name = excluded.name, source_format = excluded.source_format, "
        "source_locale = excluded.source_locale, source_dir = excluded.source_dir, strict = excluded.strict, "
        "updated_at = excluded.updated_at",
        {canonical_root, config.name, format_info(config.source_format).name, canonical_locale(config.source_locale),
         path_text(config.source_dir), config.strict ? 1 : 0, now}));
    // Read back by the same root, as the id may be a new one or that of the older row.
    TRY_ASSIGN(std::optional<ProjectRecord> project, get_project_by_root(store, root));
    if (!project)
        return fail(TarvelinError::storage("failed to load synced project row"));
    return std::move(*project);
}

Result<std::optional<ProjectRecord>> get_project_by_root(TranslationStore& store, const Path& root) {
    return store.database().query_optional(std::string("SELECT ") + kProjectColumns +
                                               " FROM projects WHERE canonical_root = ?1",
                                           {canonicalize_project_root(root)}, map_project_row);
}

Result<std::optional<ProjectRecord>> get_project_by_id(TranslationStore& store, std::int64_t project_id) {
    return store.database().query_optional(std::string("SELECT ") + kProjectColumns + " FROM projects WHERE id = ?1",
                                           {project_id}, map_project_row);
}

Result<ProjectRecord> load_project_by_id(TranslationStore& store, std::int64_t project_id) {
    TRY_ASSIGN(std::optional<ProjectRecord> project, get_project_by_id(store, project_id));
    if (!project)
        return fail(sql::Database::no_rows_error());
    return std::move(*project);
}

Result<std::vector<std::string>> list_all_project_locales(TranslationStore& store) {
    // `UNION` also removes the duplicates between the two tables, and `ORDER BY 1` sorts the
    // joined result.
    TRY_ASSIGN(std::vector<std::string> locales,
               store.database().query("SELECT DISTINCT locale FROM source_files UNION "
                                      "SELECT DISTINCT locale FROM entries ORDER BY 1",
                                      {}, [](sql::Row& row) { return row.text(); }));
    std::vector<std::string> trimmed;
    for (const std::string& locale : locales) {
        if (!is_blank(locale))
            trimmed.emplace_back(trim(locale));
    }
    return trimmed;
}

} // namespace tarvelin
