/*
 * Holds the store's SQLite schema as a list of numbered steps, from an empty database to the
 * latest shape. The first step creates the tables, indexes, full-text tables and triggers; later
 * steps change what earlier ones left, so the schema in force is the sum of them all and not the
 * text of the first. Foreign keys decide what goes with a deleted row: what belongs to a project
 * or glossary is deleted too, while a reference to an author is only set to null. SQLite does this
 * only on connections where foreign keys are turned on. `schema_steps` hands out the list, and
 * `latest_schema_version` reads its last number.
 */
#include "core/storage/schema.h"

#include "core/storage/replicated_doc.h"

#include <iterator>

namespace tarvelin {

namespace {

// The two full-text tables keep no copy of the text: they index the rows of `tm_segments` and
// `search_documents` by id, and the triggers keep them in step. Such an index cannot tell what a
// changed row used to say, so the triggers pass the old values with the 'delete' command; without
// that, or with other values, it would go on finding text that is gone. A content changed from
// "Save" to "Store" is thus taken out as "Save" and added as "Store", under the same id. The
// trigram tokenizer finds parts of words, but a full-text match needs at least three characters.
constexpr const char* kInitialSchema = R"sql(
CREATE TABLE people (
    id TEXT PRIMARY KEY,
    display_name TEXT NOT NULL,
    email TEXT,
    is_local INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE UNIQUE INDEX idx_people_single_local ON people(is_local) WHERE is_local = 1;

CREATE TABLE teams (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    description TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);

CREATE TABLE team_members (
    team_id TEXT NOT NULL REFERENCES teams(id) ON DELETE CASCADE,
    person_id TEXT NOT NULL REFERENCES people(id) ON DELETE CASCADE,
    role TEXT NOT NULL DEFAULT 'translator' CHECK (role IN ('owner', 'maintainer', 'translator', 'reviewer')),
    joined_at INTEGER NOT NULL,
    PRIMARY KEY (team_id, person_id)
);

CREATE TABLE projects (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    canonical_root TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    source_format TEXT NOT NULL CHECK (source_format IN ('icu_v2', 'fluent')),
    source_locale TEXT NOT NULL,
    source_dir TEXT NOT NULL,
    strict INTEGER NOT NULL DEFAULT 0,
    ir_schema_version INTEGER NOT NULL DEFAULT 1,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);

CREATE TABLE project_teams (
    project_id INTEGER NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    team_id TEXT NOT NULL REFERENCES teams(id) ON DELETE CASCADE,
    added_at INTEGER NOT NULL,
    PRIMARY KEY (project_id, team_id)
);

CREATE TABLE lattiq_docs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    project_id INTEGER NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    locale TEXT NOT NULL,
    doc_snapshot BLOB NOT NULL,
    heads BLOB NOT NULL,
    change_count INTEGER NOT NULL DEFAULT 0,
    updated_at INTEGER NOT NULL,
    UNIQUE (project_id, locale)
);

CREATE TABLE lattiq_changes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    doc_id INTEGER NOT NULL REFERENCES lattiq_docs(id) ON DELETE CASCADE,
    change_hash BLOB NOT NULL,
    change_bytes BLOB NOT NULL,
    actor_id TEXT NOT NULL,
    author_person_id TEXT REFERENCES people(id) ON DELETE SET NULL,
    author_label TEXT,
    message TEXT,
    created_at INTEGER NOT NULL,
    UNIQUE (doc_id, change_hash)
);
CREATE INDEX idx_lattiq_changes_doc_created ON lattiq_changes(doc_id, created_at DESC);

CREATE TABLE source_files (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    project_id INTEGER NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    locale TEXT NOT NULL,
    rel_path TEXT NOT NULL,
    is_flat_file INTEGER NOT NULL DEFAULT 0,
    resource_comments_json TEXT NOT NULL DEFAULT '[]',
    entry_order_json TEXT NOT NULL DEFAULT '[]',
    disk_hash INTEGER,
    disk_mtime_ms INTEGER,
    updated_at INTEGER NOT NULL,
    UNIQUE (project_id, locale, rel_path)
);
CREATE INDEX idx_source_files_project_locale ON source_files(project_id, locale);

CREATE TABLE entries (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    project_id INTEGER NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    locale TEXT NOT NULL,
    entry_kind TEXT NOT NULL CHECK (entry_kind IN ('message', 'term')),
    entry_key TEXT NOT NULL,
    file_id INTEGER REFERENCES source_files(id) ON DELETE SET NULL,
    raw_body TEXT NOT NULL,
    attributes_json TEXT NOT NULL DEFAULT '{}',
    comment TEXT,
    semantic_hash INTEGER NOT NULL,
    preview TEXT NOT NULL,
    is_empty INTEGER NOT NULL DEFAULT 0,
    ir_cache BLOB,
    diagnostics_json TEXT NOT NULL DEFAULT '[]',
    last_change_hash BLOB,
    updated_at INTEGER NOT NULL,
    UNIQUE (project_id, locale, entry_kind, entry_key)
);
CREATE INDEX idx_entries_project_locale ON entries(project_id, locale);
CREATE INDEX idx_entries_project_key ON entries(project_id, entry_key);

CREATE TABLE translation_state (
    project_id INTEGER NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    locale TEXT NOT NULL,
    entry_key TEXT NOT NULL,
    state TEXT NOT NULL
        CHECK (state IN ('untranslated', 'draft', 'translated', 'stale', 'needs_review', 'approved')),
    origin TEXT NOT NULL DEFAULT 'import' CHECK (origin IN ('human', 'ai', 'import', 'seed')),
    source_hash_at_translation INTEGER,
    source_body_at_translation TEXT,
    target_hash INTEGER,
    source_change_hash BLOB,
    target_change_hash BLOB,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (project_id, locale, entry_key)
);
CREATE INDEX idx_translation_state_lookup ON translation_state(project_id, locale, state);

CREATE TABLE tm_segments (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    source_locale TEXT NOT NULL,
    target_locale TEXT NOT NULL,
    source_format TEXT NOT NULL CHECK (source_format IN ('icu_v2', 'fluent')),
    source_hash INTEGER NOT NULL,
    source_text TEXT NOT NULL,
    target_text TEXT NOT NULL,
    origin TEXT NOT NULL DEFAULT 'human' CHECK (origin IN ('human', 'ai', 'import')),
    project_id INTEGER REFERENCES projects(id) ON DELETE SET NULL,
    usage_count INTEGER NOT NULL DEFAULT 1,
    last_used_at INTEGER NOT NULL,
    UNIQUE (source_locale, target_locale, source_format, source_hash, target_text)
);
CREATE INDEX idx_tm_exact ON tm_segments(source_locale, target_locale, source_format, source_hash);
CREATE VIRTUAL TABLE tm_segments_fts USING fts5(
    source_text, content='tm_segments', content_rowid='id', tokenize='trigram'
);
CREATE TRIGGER tm_segments_ai AFTER INSERT ON tm_segments BEGIN
    INSERT INTO tm_segments_fts(rowid, source_text) VALUES (new.id, new.source_text);
END;
CREATE TRIGGER tm_segments_ad AFTER DELETE ON tm_segments BEGIN
    INSERT INTO tm_segments_fts(tm_segments_fts, rowid, source_text) VALUES ('delete', old.id, old.source_text);
END;
CREATE TRIGGER tm_segments_au AFTER UPDATE OF source_text ON tm_segments BEGIN
    INSERT INTO tm_segments_fts(tm_segments_fts, rowid, source_text) VALUES ('delete', old.id, old.source_text);
    INSERT INTO tm_segments_fts(rowid, source_text) VALUES (new.id, new.source_text);
END;

CREATE TABLE annotations (
    id TEXT PRIMARY KEY,
    project_id INTEGER NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    locale TEXT,
    entry_key TEXT NOT NULL,
    parent_id TEXT REFERENCES annotations(id) ON DELETE CASCADE,
    author_person_id TEXT REFERENCES people(id) ON DELETE SET NULL,
    author_label TEXT NOT NULL,
    body TEXT NOT NULL,
    resolved INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE INDEX idx_annotations_project_key ON annotations(project_id, entry_key, locale);

CREATE TABLE glossaries (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('protected', 'terminology', 'forbidden')),
    source_locale TEXT NOT NULL,
    description TEXT,
    is_global INTEGER NOT NULL DEFAULT 0,
    workspace_root TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE INDEX idx_glossaries_workspace_root ON glossaries(workspace_root) WHERE workspace_root IS NOT NULL;

CREATE TABLE glossary_lattiq_docs (
    glossary_id TEXT PRIMARY KEY REFERENCES glossaries(id) ON DELETE CASCADE,
    doc_snapshot BLOB NOT NULL,
    heads BLOB NOT NULL,
    change_count INTEGER NOT NULL DEFAULT 0,
    updated_at INTEGER NOT NULL
);

CREATE TABLE glossary_lattiq_changes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    glossary_id TEXT NOT NULL REFERENCES glossaries(id) ON DELETE CASCADE,
    change_hash BLOB NOT NULL,
    change_bytes BLOB NOT NULL,
    actor_id TEXT NOT NULL,
    author_person_id TEXT REFERENCES people(id) ON DELETE SET NULL,
    author_label TEXT,
    message TEXT,
    created_at INTEGER NOT NULL,
    UNIQUE (glossary_id, change_hash)
);
CREATE INDEX idx_glossary_changes_created ON glossary_lattiq_changes(glossary_id, created_at DESC);

CREATE TABLE project_glossaries (
    project_id INTEGER NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    glossary_id TEXT NOT NULL REFERENCES glossaries(id) ON DELETE CASCADE,
    enabled INTEGER NOT NULL DEFAULT 1,
    attached_at INTEGER NOT NULL,
    PRIMARY KEY (project_id, glossary_id)
);

CREATE TABLE glossary_terms (
    id TEXT PRIMARY KEY,
    glossary_id TEXT NOT NULL REFERENCES glossaries(id) ON DELETE CASCADE,
    term TEXT NOT NULL,
    case_sensitive INTEGER NOT NULL DEFAULT 1,
    exact_match INTEGER NOT NULL DEFAULT 1,
    part_of_speech TEXT,
    definition TEXT,
    notes TEXT,
    replacement TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    UNIQUE (glossary_id, term)
);
CREATE INDEX idx_glossary_terms_glossary ON glossary_terms(glossary_id);

CREATE TABLE glossary_translations (
    term_id TEXT NOT NULL REFERENCES glossary_terms(id) ON DELETE CASCADE,
    locale TEXT NOT NULL,
    translation TEXT NOT NULL,
    notes TEXT,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (term_id, locale)
);

CREATE TABLE search_documents (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    scope_key TEXT NOT NULL,
    project_id INTEGER REFERENCES projects(id) ON DELETE CASCADE,
    locale TEXT NOT NULL DEFAULT '',
    doc_type TEXT NOT NULL CHECK (doc_type IN
        ('message', 'term', 'attribute', 'comment', 'resource_comment', 'annotation', 'glossary_term')),
    entry_key TEXT NOT NULL DEFAULT '',
    source_ref TEXT NOT NULL,
    content TEXT NOT NULL,
    updated_at INTEGER NOT NULL,
    UNIQUE (scope_key, doc_type, source_ref)
);
CREATE INDEX idx_search_documents_filter ON search_documents(project_id, locale, doc_type);
CREATE VIRTUAL TABLE search_index_fts USING fts5(
    entry_key, content, content='search_documents', content_rowid='id', tokenize='trigram'
);
CREATE TRIGGER search_documents_ai AFTER INSERT ON search_documents BEGIN
    INSERT INTO search_index_fts(rowid, entry_key, content) VALUES (new.id, new.entry_key, new.content);
END;
CREATE TRIGGER search_documents_ad AFTER DELETE ON search_documents BEGIN
    INSERT INTO search_index_fts(search_index_fts, rowid, entry_key, content)
    VALUES ('delete', old.id, old.entry_key, old.content);
END;
CREATE TRIGGER search_documents_au AFTER UPDATE OF entry_key, content ON search_documents BEGIN
    INSERT INTO search_index_fts(search_index_fts, rowid, entry_key, content)
    VALUES ('delete', old.id, old.entry_key, old.content);
    INSERT INTO search_index_fts(rowid, entry_key, content) VALUES (new.id, new.entry_key, new.content);
END;
)sql";

/// Each of these led with the columns that a unique index leads with too, which serves the same lookups.
constexpr const char* kDropLeadingIndexes = R"sql(
DROP INDEX idx_tm_exact;
DROP INDEX idx_entries_project_locale;
DROP INDEX idx_source_files_project_locale;
)sql";

/// Most previews are the raw body itself: such a row keeps none, and is read as `coalesce(preview, raw_body)`. The
/// table is made anew, as SQLite changes no NOT NULL in place, with its ids and its id sequence.
constexpr const char* kPreviewOnlyWhereItDiffers = R"sql(
CREATE TABLE entries_rebuilt (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    project_id INTEGER NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    locale TEXT NOT NULL,
    entry_kind TEXT NOT NULL CHECK (entry_kind IN ('message', 'term')),
    entry_key TEXT NOT NULL,
    file_id INTEGER REFERENCES source_files(id) ON DELETE SET NULL,
    raw_body TEXT NOT NULL,
    attributes_json TEXT NOT NULL DEFAULT '{}',
    comment TEXT,
    semantic_hash INTEGER NOT NULL,
    preview TEXT,
    is_empty INTEGER NOT NULL DEFAULT 0,
    ir_cache BLOB,
    diagnostics_json TEXT NOT NULL DEFAULT '[]',
    last_change_hash BLOB,
    updated_at INTEGER NOT NULL,
    UNIQUE (project_id, locale, entry_kind, entry_key)
);
INSERT INTO entries_rebuilt (id, project_id, locale, entry_kind, entry_key, file_id, raw_body, attributes_json,
                             comment, semantic_hash, preview, is_empty, ir_cache, diagnostics_json, last_change_hash,
                             updated_at)
SELECT id, project_id, locale, entry_kind, entry_key, file_id, raw_body, attributes_json, comment, semantic_hash,
       nullif(preview, raw_body), is_empty, ir_cache, diagnostics_json, last_change_hash, updated_at
FROM entries ORDER BY id;
DELETE FROM sqlite_sequence WHERE name = 'entries_rebuilt';
INSERT INTO sqlite_sequence (name, seq) SELECT 'entries_rebuilt', seq FROM sqlite_sequence WHERE name = 'entries';
DROP TABLE entries;
ALTER TABLE entries_rebuilt RENAME TO entries;
CREATE INDEX idx_entries_project_key ON entries(project_id, entry_key);
)sql";

// The third step depends on the order of its statements. `nullif` leaves no preview where it
// equals the body: "Save" with the preview "Save" gets NULL, a different preview stays. Copying
// rows with their ids sets the new table's sequence to the highest id present, so that value is
// replaced by the old table's, and this must come before the drop, which removes the old sequence.
// With rows up to id 9 and a sequence of 12, the next id is 13 and not 10, so ids of deleted rows
// are not given out again. The rename then carries the sequence along.
constexpr SchemaStep kSteps[] = {
    {1, "initial_schema", "tarvelin-v1-7f3c9a2e", kInitialSchema},
    {2, "drop_leading_indexes", "tarvelin-v2-4b81d0c5", kDropLeadingIndexes},
    {3, "preview_only_where_it_differs", "tarvelin-v3-e2a7c613", kPreviewOnlyWhereItDiffers},
    {4, "compress_logged_changes", "tarvelin-v4-91c5e0a8", "", compress_logged_changes},
};

} // namespace

// The steps by ascending version, to be applied from front to back and each one once. `DROP INDEX`
// stands without `IF EXISTS`, so the second step fails where the indexes are not there or are gone
// already. The third must take effect as a whole or not at all: stopped halfway, it could leave
// `entries_rebuilt` behind, and its `CREATE TABLE` would fail on the next run. Dropping the old
// `entries` also drops its indexes, which is why that step makes `idx_entries_project_key` again,
// but not `idx_entries_project_locale`, which the second step removed.
std::span<const SchemaStep> schema_steps() {
    // The span views a constant array of static storage, so it stays valid for the whole run and
    // the caller has nothing to free. Its length follows the array, so a step added to `kSteps`
    // appears here by itself. An element's SQL may be empty, as in the fourth step, which names
    // `compress_logged_changes` instead; whoever applies the steps has to heed both, or that step
    // would change nothing.
    return kSteps;
}

// The version of a database to which all the steps have been applied. It is read from the last
// element and not found by comparing, so a new step belongs at the end with the highest number: a
// fifth step put before the fourth would leave the answer at 4.
int latest_schema_version() {
    // With four steps, `std::size` gives 4, the index is 3 and the version there is 4. The list
    // must not be empty, as 0 - 1 wraps around in an unsigned type and the index would lie far
    // outside the array. Versions count from 1 and indexes from 0, so a version is not the index
    // of its own step but of the one after it.
    return kSteps[std::size(kSteps) - 1].version;
}

} // namespace tarvelin
