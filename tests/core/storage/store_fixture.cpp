/*
 * Puts rows into the fixture's store for tests that need data but no real sources. A project goes
 * in through the config sync, on a folder made for it, while file and entry rows are inserted by
 * plain SQL, with nothing parsed. An insert gives no id back, so the adders read it again by
 * project, locale and path or key, through `count`.
 */
#include "core/storage/store_fixture.h"

#include "base/files.h"
#include "core/model/entry_codec.h"

namespace tarvelin::test {

ProjectConfig StoreTest::config(std::string_view name, std::string_view source_locale) const {
    ProjectConfig config;
    config.name = std::string(name);
    config.source_locale = std::string(source_locale);
    // The source locale comes first and "fr" is the one target, so a source of "fr" would be
    // listed twice.
    config.locales = {std::string(source_locale), "fr"};
    return config;
}

ProjectRecord StoreTest::add_project(const Path& relative, std::string_view source_locale) {
    must(create_folders(dir / relative));
    // The project is named after the last part of the path: "a/b" gives "b".
    return must(sync_project_config(store, dir / relative, config(relative.filename().string(), source_locale)));
}

std::int64_t StoreTest::count(std::string_view statement, const sql::Values& parameters) {
    // Reads the first column, so any query for one integer will do, an id as well as a count.
    return must(store.database().query_one(statement, parameters, [](sql::Row& row) { return row.integer(); }));
}

std::int64_t StoreTest::add_file(const ProjectRecord& project, std::string_view locale, std::string_view rel_path,
                                 bool flat) {
    must(store.database().execute("INSERT INTO source_files (project_id, locale, rel_path, is_flat_file, updated_at) "
                                  "VALUES (?1, ?2, ?3, ?4, 0)",
                                  {project.id, locale, rel_path, flat ? 1 : 0}));
    return count("SELECT id FROM source_files WHERE project_id = ?1 AND locale = ?2 AND rel_path = ?3",
                 {project.id, locale, rel_path});
}

std::int64_t StoreTest::add_entry(const ProjectRecord& project, std::string_view locale, std::string_view key,
                                  std::optional<std::int64_t> file_id, std::optional<std::size_t> line) {
    // Without a line this stays empty and `ir_cache` is stored as NULL.
    std::optional<sql::Blob> ir_cache;
    if (line)
        ir_cache = must(encode_entry(MessageEntry{.id = std::string(key), .span = {.line = line}}));
    must(store.database().execute(
        "INSERT INTO entries (project_id, locale, entry_kind, entry_key, file_id, raw_body, semantic_hash, preview, "
        "ir_cache, updated_at) VALUES (?1, ?2, 'message', ?3, ?4, '', 0, '', ?5, 0)",
        {project.id, locale, key, file_id, ir_cache}));
    return count("SELECT id FROM entries WHERE project_id = ?1 AND locale = ?2 AND entry_key = ?3",
                 {project.id, locale, key});
}

} // namespace tarvelin::test
