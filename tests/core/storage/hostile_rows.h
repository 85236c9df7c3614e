#pragma once

#include "core/storage/schema/store.h"
#include "lattiq/stored_bytes.h"

#include <string>

namespace tarvelin::test {

/// Logs, as another writer would, a change to the document of a project's locale that is whole, has a valid checksum
/// and the form this engine writes, but names an author although it is not its actor's first change: applying it
/// once stopped the program.
inline void log_change_naming_a_late_author(const Path& database, const std::string& project,
                                            const std::string& locale) {
    TranslationStore store = must(TranslationStore::open_at(database));
    const std::string last_change =
        "FROM lattiq_changes c JOIN lattiq_docs d ON d.id = c.doc_id JOIN projects p ON "
        "p.id = d.project_id WHERE p.name = ?1 AND d.locale = ?2 ORDER BY c.id DESC LIMIT 1";
    const sql::Blob stored = *must(store.database().query_optional(
        "SELECT c.change_bytes " + last_change, {project, locale}, [](sql::Row& row) { return row.blob(); }));
    const lattiq::Change hostile = lattiq::test::author_after(must(lattiq::Change::from_bytes(stored)));
    must(
        store.database().execute("INSERT INTO lattiq_changes (doc_id, change_hash, change_bytes, actor_id, created_at) "
                                 "SELECT c.doc_id, ?3, ?4, ?5, 0 " +
                                     last_change,
                                 {project, locale, sql::Blob(hostile.hash().bytes.begin(), hostile.hash().bytes.end()),
                                  lattiq::to_bytes(hostile.raw_bytes()), hostile.actor().to_hex_string()}));
}

} // namespace tarvelin::test
