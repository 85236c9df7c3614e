#include "core/storage/schema/schema.h"

#include "core/model/entry_codec.h"
#include "core/storage/documents/change_names.h"
#include "core/storage/documents/replicated_doc.h"

#include <fmt/format.h>

#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelin {

namespace {

/// The white space that the steps below looked for at either end of an entry's text when they were released: the
/// characters trimming took then. The store's code asks the same at run time through `entry_text_searched_in_place`,
/// which may change; a released step may not, so it keeps its own copy.
constexpr std::string_view kReleasedSpaces = "\t\n\v\f\r \u0085\u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006"
                                             "\u2007\u2008\u2009\u200A\u2028\u2029\u202F\u205F\u3000";

/// Whether the text in `column` is searched in its entry's row, as the released steps wrote it.
std::string released_searched_in_place(std::string_view column) {
    return fmt::format("({0} <> '' AND instr('{1}', substr({0}, 1, 1)) = 0 AND instr('{1}', substr({0}, -1)) = 0)",
                       column, kReleasedSpaces);
}

/// Whether the entry row `id` is held back by a sync step whose texts are pending, as the released steps wrote it.
std::string released_pending(std::string_view id) {
    return fmt::format("coalesce((SELECT last_entry >= {0} FROM sync_follow_ups WHERE texts_pending = 1 "
                       "AND first_entry <= {0} ORDER BY first_entry DESC LIMIT 1), 0)",
                       id);
}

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

/// A source text is kept, and indexed, once for all the locales it is translated into rather than once for each of
/// its translations. A translation names its source row and keeps the source's hash, which its unique index tells
/// pairs apart by as before. Ids and the id sequence are kept; the source rows are numbered in the order their first
/// translation was.
constexpr const char* kMemorySourcesOnce = R"sql(
CREATE TABLE tm_sources (
    id INTEGER PRIMARY KEY,
    source_locale TEXT NOT NULL,
    source_format TEXT NOT NULL CHECK (source_format IN ('icu_v2', 'fluent')),
    source_hash INTEGER NOT NULL,
    source_text TEXT NOT NULL
);
INSERT INTO tm_sources (source_locale, source_format, source_hash, source_text)
SELECT source_locale, source_format, source_hash, source_text FROM tm_segments
GROUP BY source_locale, source_format, source_hash, source_text ORDER BY min(id);
CREATE INDEX idx_tm_sources_hash ON tm_sources(source_locale, source_format, source_hash);

CREATE TABLE tm_segments_rebuilt (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    source_locale TEXT NOT NULL,
    target_locale TEXT NOT NULL,
    source_format TEXT NOT NULL CHECK (source_format IN ('icu_v2', 'fluent')),
    source_hash INTEGER NOT NULL,
    source_id INTEGER NOT NULL,
    target_text TEXT NOT NULL,
    origin TEXT NOT NULL DEFAULT 'human' CHECK (origin IN ('human', 'ai', 'import')),
    project_id INTEGER REFERENCES projects(id) ON DELETE SET NULL,
    usage_count INTEGER NOT NULL DEFAULT 1,
    last_used_at INTEGER NOT NULL,
    UNIQUE (source_locale, target_locale, source_format, source_hash, target_text)
);
INSERT INTO tm_segments_rebuilt (id, source_locale, target_locale, source_format, source_hash, source_id, target_text,
                                 origin, project_id, usage_count, last_used_at)
SELECT t.id, t.source_locale, t.target_locale, t.source_format, t.source_hash, s.id, t.target_text, t.origin,
       t.project_id, t.usage_count, t.last_used_at
FROM tm_segments t JOIN tm_sources s ON s.source_locale = t.source_locale AND s.source_format = t.source_format
    AND s.source_hash = t.source_hash AND s.source_text = t.source_text
ORDER BY t.id;
DELETE FROM sqlite_sequence WHERE name = 'tm_segments_rebuilt';
INSERT INTO sqlite_sequence (name, seq) SELECT 'tm_segments_rebuilt', seq FROM sqlite_sequence WHERE name = 'tm_segments';
DROP TRIGGER tm_segments_ai;
DROP TRIGGER tm_segments_ad;
DROP TRIGGER tm_segments_au;
DROP TABLE tm_segments_fts;
DROP TABLE tm_segments;
ALTER TABLE tm_segments_rebuilt RENAME TO tm_segments;

CREATE VIRTUAL TABLE tm_sources_fts USING fts5(
    source_text, content='tm_sources', content_rowid='id', tokenize='trigram'
);
INSERT INTO tm_sources_fts(tm_sources_fts, rank) VALUES ('automerge', 0);
INSERT INTO tm_sources_fts(tm_sources_fts) VALUES ('rebuild');
CREATE TRIGGER tm_sources_ai AFTER INSERT ON tm_sources BEGIN
    INSERT INTO tm_sources_fts(rowid, source_text) VALUES (new.id, new.source_text);
END;
CREATE TRIGGER tm_sources_ad AFTER DELETE ON tm_sources BEGIN
    INSERT INTO tm_sources_fts(tm_sources_fts, rowid, source_text) VALUES ('delete', old.id, old.source_text);
END;
)sql";

/// A state is found by its project, locale and key, never by its row number: the table is kept in that order with no
/// index beside it. Its index by state led with the project and locale too, which the key's order serves.
constexpr const char* kStatesByKey = R"sql(
CREATE TABLE translation_state_rebuilt (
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
) WITHOUT ROWID;
INSERT INTO translation_state_rebuilt (project_id, locale, entry_key, state, origin, source_hash_at_translation,
                                       source_body_at_translation, target_hash, source_change_hash,
                                       target_change_hash, updated_at)
SELECT project_id, locale, entry_key, state, origin, source_hash_at_translation, source_body_at_translation,
       target_hash, source_change_hash, target_change_hash, updated_at
FROM translation_state ORDER BY project_id, locale, entry_key;
DROP TABLE translation_state;
ALTER TABLE translation_state_rebuilt RENAME TO translation_state;
)sql";

/// An entry's text is searched in the entry's row, where trimming leaves it as it is (`entry_text_searched_in_place`
/// says when): the index reads such texts from the entries by their ids, and the search table keeps the other
/// documents only, with ids from 2^40 on. `search_rows` shows both as the table showed them. The index is made again.
/// Each {...} stands for the condition of `released_searched_in_place` on the text it names.
constexpr const char* kEntryTextsSearchedInPlace = R"sql(
DROP TRIGGER search_documents_ai;
DROP TRIGGER search_documents_ad;
DROP TRIGGER search_documents_au;
DROP TABLE search_index_fts;
DELETE FROM search_documents WHERE doc_type IN ('message', 'term') AND EXISTS (
    SELECT 1 FROM entries e WHERE e.id = CAST(substr(search_documents.source_ref, 7) AS INTEGER)
    AND search_documents.source_ref = 'entry:' || e.id AND {entry});
UPDATE search_documents SET id = id + 1099511627776;
UPDATE sqlite_sequence SET seq = seq + 1099511627776 WHERE name = 'search_documents' AND seq < 1099511627776;
INSERT INTO sqlite_sequence (name, seq) SELECT 'search_documents', 1099511627776
WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'search_documents');

CREATE VIEW search_rows AS
SELECT e.id AS id, CAST(e.project_id AS TEXT) AS scope_key, e.project_id AS project_id, e.locale AS locale,
       e.entry_kind AS doc_type, e.entry_key AS entry_key, 'entry:' || e.id AS source_ref, e.raw_body AS content,
       e.updated_at AS updated_at
FROM entries e WHERE {entry}
UNION ALL
SELECT id, scope_key, project_id, locale, doc_type, entry_key, source_ref, content, updated_at FROM search_documents;

CREATE VIRTUAL TABLE search_index_fts USING fts5(
    entry_key, content, content='search_rows', content_rowid='id', tokenize='trigram'
);
INSERT INTO search_index_fts(search_index_fts, rank) VALUES ('automerge', 0);
INSERT INTO search_index_fts(search_index_fts) VALUES ('rebuild');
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
CREATE TRIGGER entries_search_ai AFTER INSERT ON entries WHEN {new} BEGIN
    INSERT INTO search_index_fts(rowid, entry_key, content) VALUES (new.id, new.entry_key, new.raw_body);
END;
CREATE TRIGGER entries_search_ad AFTER DELETE ON entries WHEN {old} BEGIN
    INSERT INTO search_index_fts(search_index_fts, rowid, entry_key, content)
    VALUES ('delete', old.id, old.entry_key, old.raw_body);
END;
-- The old text leaves the index before the new one comes, in one trigger, as both have the same id.
CREATE TRIGGER entries_search_au AFTER UPDATE OF entry_key, raw_body ON entries
WHEN old.entry_key IS NOT new.entry_key OR old.raw_body IS NOT new.raw_body BEGIN
    INSERT INTO search_index_fts(search_index_fts, rowid, entry_key, content)
    SELECT 'delete', old.id, old.entry_key, old.raw_body WHERE {old};
    INSERT INTO search_index_fts(rowid, entry_key, content)
    SELECT new.id, new.entry_key, new.raw_body WHERE {new};
END;
)sql";

std::string entry_texts_searched_in_place() {
    return fmt::format(fmt::runtime(kEntryTextsSearchedInPlace),
                       fmt::arg("entry", released_searched_in_place("e.raw_body")),
                       fmt::arg("new", released_searched_in_place("new.raw_body")),
                       fmt::arg("old", released_searched_in_place("old.raw_body")));
}

/// Rewrites the parsed forms that `statement` gives (each row's id, then what `rewrite` reads), in slices of rows to
/// hold few forms at a time: `rewrite` gives a row's new form, or none to leave it as it is. The statement takes the
/// last id of the slice before as ?1 and the slice's size as ?2.
template <class Rewrite>
Result<> rewrite_parsed_forms(sql::Database& database, std::string_view statement, Rewrite rewrite) {
    constexpr std::int64_t kSlice = 20'000;
    for (std::int64_t after = 0;;) {
        std::vector<std::pair<std::int64_t, sql::Blob>> rewritten;
        std::int64_t last = after;
        TRY(database.for_each_row(statement, {after, kSlice}, [&](sql::Row& row) {
            last = row.integer();
            if (std::optional<sql::Blob> kept = rewrite(row))
                rewritten.emplace_back(last, std::move(*kept));
        }));
        if (last == after)
            return {};
        for (auto& [id, form] : rewritten)
            TRY(database.execute("UPDATE entries SET ir_cache = ?2 WHERE id = ?1", {id, std::move(form)}));
        after = last;
    }
}

/// A parsed form, as it was kept with its entry's key and file path, kept without them, as `encode_entry_beside_row`
/// writes it: the row holds both. A form that does not decode is left as it is.
Result<> parsed_forms_beside_rows(sql::Database& database) {
    return rewrite_parsed_forms(
        database,
        "SELECT id, entry_kind, ir_cache FROM entries WHERE id > ?1 AND ir_cache IS NOT NULL ORDER BY id LIMIT ?2",
        [](sql::Row& row) -> std::optional<sql::Blob> {
            const bool term = row.text_view() == "term";
            const sql::Blob form = row.blob();
            Result<sql::Blob> kept = term ? decode_term_entry(form).and_then(
                                                [](const TermEntry& entry) { return encode_entry_beside_row(entry); })
                                          : decode_message_entry(form).and_then([](const MessageEntry& entry) {
                                                return encode_entry_beside_row(entry);
                                            });
            if (kept && *kept != form)
                return std::move(*kept);
            return std::nullopt;
        });
}

/// A target whose states may not follow from its rows and the source's: a transaction wrote the source's rows and
/// left the target's refresh to one of its own, which has not been committed. Its next refresh reads it whole; the
/// others read only the keys whose rows changed. A store made before knows of no such record, so every target
/// starts out behind.
constexpr const char* kStatesBehind = R"sql(
CREATE TABLE translation_state_behind (
    project_id INTEGER NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    locale TEXT NOT NULL,
    PRIMARY KEY (project_id, locale)
) WITHOUT ROWID;
INSERT INTO translation_state_behind (project_id, locale)
SELECT DISTINCT f.project_id, f.locale FROM source_files f JOIN projects p ON p.id = f.project_id
WHERE f.locale != p.source_locale;
)sql";

/// What a sync left to write after a locale's transaction: the search documents of new rows and the memory's new
/// pairs, each row a bounded step that a later transaction takes and deletes. A sync killed before it writes them
/// leaves them here, and the next sync of the project writes them first. The steps merge the indexes' segments a
/// little at a time once a level holds eight of them, well before the sixteen that make a level merge at once.
constexpr const char* kSyncFollowUps = R"sql(
CREATE TABLE sync_follow_ups (
    id INTEGER PRIMARY KEY,
    project_id INTEGER NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    locale TEXT NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('search', 'memory')),
    first_entry INTEGER,
    last_entry INTEGER,
    pairs_json TEXT
);
CREATE INDEX idx_sync_follow_ups_project ON sync_follow_ups(project_id, id);
INSERT INTO search_index_fts(search_index_fts, rank) VALUES ('usermerge', 8);
INSERT INTO tm_sources_fts(tm_sources_fts, rank) VALUES ('usermerge', 8);
)sql";

/// A pair is found by its source's hash, and told from the others of that hash by its translation, compared in the
/// row: its index keeps no copy of the translation, nor the source's locale and format, which a hash seldom shares
/// with another of the same target locale and which the readers compare in the row. The table is made anew without its
/// unique constraint, with its ids and its id sequence; the writers keep a source hash and translation once.
constexpr const char* kMemoryPairsByHash = R"sql(
CREATE TABLE tm_segments_rebuilt (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    source_locale TEXT NOT NULL,
    target_locale TEXT NOT NULL,
    source_format TEXT NOT NULL CHECK (source_format IN ('icu_v2', 'fluent')),
    source_hash INTEGER NOT NULL,
    source_id INTEGER NOT NULL,
    target_text TEXT NOT NULL,
    origin TEXT NOT NULL DEFAULT 'human' CHECK (origin IN ('human', 'ai', 'import')),
    project_id INTEGER REFERENCES projects(id) ON DELETE SET NULL,
    usage_count INTEGER NOT NULL DEFAULT 1,
    last_used_at INTEGER NOT NULL
);
INSERT INTO tm_segments_rebuilt (id, source_locale, target_locale, source_format, source_hash, source_id, target_text,
                                 origin, project_id, usage_count, last_used_at)
SELECT id, source_locale, target_locale, source_format, source_hash, source_id, target_text, origin, project_id,
       usage_count, last_used_at
FROM tm_segments ORDER BY id;
DELETE FROM sqlite_sequence WHERE name = 'tm_segments_rebuilt';
INSERT INTO sqlite_sequence (name, seq) SELECT 'tm_segments_rebuilt', seq FROM sqlite_sequence WHERE name = 'tm_segments';
DROP TABLE tm_segments;
ALTER TABLE tm_segments_rebuilt RENAME TO tm_segments;
CREATE INDEX idx_tm_pairs ON tm_segments(target_locale, source_hash);
)sql";

/// The index rows of a large write's new entry texts follow its transaction too, beside their documents: a step whose
/// texts are pending covers rows that the index does not hold yet, which the triggers on entries leave alone, and the
/// step indexes them as they are when it is taken. A step recorded before holds documents only, its texts indexed
/// already. Ranges of steps never overlap, so the one that begins last at or below a row is the only one that may
/// hold it. Each {...} stands for a condition of `released_searched_in_place`, {pending_new} and {pending_old}
/// for the row being pending.
constexpr const char* kEntryTextsFollowTransaction = R"sql(
ALTER TABLE sync_follow_ups ADD COLUMN texts_pending INTEGER NOT NULL DEFAULT 0;
CREATE INDEX idx_sync_follow_ups_texts ON sync_follow_ups(first_entry) WHERE texts_pending = 1;
DROP TRIGGER entries_search_ai;
DROP TRIGGER entries_search_ad;
DROP TRIGGER entries_search_au;
CREATE TRIGGER entries_search_ai AFTER INSERT ON entries WHEN {new} AND NOT {pending_new} BEGIN
    INSERT INTO search_index_fts(rowid, entry_key, content) VALUES (new.id, new.entry_key, new.raw_body);
END;
CREATE TRIGGER entries_search_ad AFTER DELETE ON entries WHEN {old} AND NOT {pending_old} BEGIN
    INSERT INTO search_index_fts(search_index_fts, rowid, entry_key, content)
    VALUES ('delete', old.id, old.entry_key, old.raw_body);
END;
-- The old text leaves the index before the new one comes, in one trigger, as both have the same id. A pending row
-- is indexed by its step as it is then.
CREATE TRIGGER entries_search_au AFTER UPDATE OF entry_key, raw_body ON entries
WHEN (old.entry_key IS NOT new.entry_key OR old.raw_body IS NOT new.raw_body) AND NOT {pending_old} BEGIN
    INSERT INTO search_index_fts(search_index_fts, rowid, entry_key, content)
    SELECT 'delete', old.id, old.entry_key, old.raw_body WHERE {old};
    INSERT INTO search_index_fts(rowid, entry_key, content)
    SELECT new.id, new.entry_key, new.raw_body WHERE {new};
END;
)sql";

std::string entry_texts_follow_transaction() {
    return fmt::format(
        fmt::runtime(kEntryTextsFollowTransaction), fmt::arg("new", released_searched_in_place("new.raw_body")),
        fmt::arg("old", released_searched_in_place("old.raw_body")),
        fmt::arg("pending_new", released_pending("new.id")), fmt::arg("pending_old", released_pending("old.id")));
}

/// A state keeps the source text it was made against by reference while the source's message holds that text, as an
/// empty blob: the text itself only once the source's row changes or goes. The triggers copy the text into every
/// state that refers to it before it changes, for the targets that have a document, which are the only ones a refresh
/// writes states of.
constexpr const char* kStateSourcesByReference = R"sql(
UPDATE translation_state SET source_body_at_translation = X''
WHERE source_body_at_translation = (SELECT e.raw_body FROM entries e JOIN projects p ON p.id = e.project_id
    WHERE e.project_id = translation_state.project_id AND e.locale = p.source_locale AND e.entry_kind = 'message'
    AND e.entry_key = translation_state.entry_key)
AND locale IN (SELECT d.locale FROM lattiq_docs d WHERE d.project_id = translation_state.project_id);

CREATE TRIGGER entries_state_sources_au AFTER UPDATE OF project_id, locale, entry_kind, entry_key, raw_body ON entries
WHEN old.entry_kind = 'message' AND old.locale = (SELECT source_locale FROM projects WHERE id = old.project_id)
    AND (old.raw_body IS NOT new.raw_body OR old.entry_key IS NOT new.entry_key OR new.entry_kind != 'message'
         OR old.locale IS NOT new.locale OR old.project_id IS NOT new.project_id) BEGIN
    UPDATE translation_state SET source_body_at_translation = old.raw_body
    WHERE project_id = old.project_id AND locale IN (SELECT locale FROM lattiq_docs WHERE project_id = old.project_id)
    AND entry_key = old.entry_key AND typeof(source_body_at_translation) = 'blob';
END;
CREATE TRIGGER entries_state_sources_ad AFTER DELETE ON entries
WHEN old.entry_kind = 'message' AND old.locale = (SELECT source_locale FROM projects WHERE id = old.project_id) BEGIN
    UPDATE translation_state SET source_body_at_translation = old.raw_body
    WHERE project_id = old.project_id AND locale IN (SELECT locale FROM lattiq_docs WHERE project_id = old.project_id)
    AND entry_key = old.entry_key AND typeof(source_body_at_translation) = 'blob';
END;
CREATE TRIGGER lattiq_docs_state_sources_ad AFTER DELETE ON lattiq_docs BEGIN
    UPDATE translation_state SET source_body_at_translation = (SELECT e.raw_body FROM entries e
        WHERE e.project_id = old.project_id AND e.locale = (SELECT source_locale FROM projects WHERE id = old.project_id)
        AND e.entry_kind = 'message' AND e.entry_key = translation_state.entry_key)
    WHERE project_id = old.project_id AND locale = old.locale AND typeof(source_body_at_translation) = 'blob';
END;
CREATE TRIGGER projects_state_sources_au AFTER UPDATE OF source_locale ON projects
WHEN old.source_locale IS NOT new.source_locale BEGIN
    UPDATE translation_state SET source_body_at_translation = (SELECT e.raw_body FROM entries e
        WHERE e.project_id = old.id AND e.locale = old.source_locale AND e.entry_kind = 'message'
        AND e.entry_key = translation_state.entry_key)
    WHERE project_id = old.id AND typeof(source_body_at_translation) = 'blob';
END;
)sql";

/// Every key was indexed beside its text in each of its locales, so that the keys took as much of the index as the
/// texts. The texts are indexed alone now, and each key once in `search_keys_fts`, with the number of indexed rows
/// that hold it; the search ranks a hit from both as FTS5's ranking did the index of key and text (`search.cpp`).
/// Rows go into the index and out of it through two views, whose triggers keep the keys' counts beside the texts.
/// The index's rows are those it held: every row of `search_rows` but the texts that a step still holds back. Each
/// {...} stands for a condition of `released_searched_in_place`, {pending_new} and {pending_old} for the row
/// being pending.
constexpr const char* kEntryKeysIndexedOnce = R"sql(
DROP TRIGGER search_documents_ai;
DROP TRIGGER search_documents_ad;
DROP TRIGGER search_documents_au;
DROP TRIGGER entries_search_ai;
DROP TRIGGER entries_search_ad;
DROP TRIGGER entries_search_au;
DROP TABLE search_index_fts;

CREATE TABLE search_keys (
    id INTEGER PRIMARY KEY,
    entry_key TEXT NOT NULL UNIQUE,
    rows INTEGER NOT NULL
);
CREATE VIRTUAL TABLE search_keys_fts USING fts5(
    entry_key, content='search_keys', content_rowid='id', tokenize='trigram'
);
CREATE TRIGGER search_keys_ai AFTER INSERT ON search_keys BEGIN
    INSERT INTO search_keys_fts(rowid, entry_key) VALUES (new.id, new.entry_key);
END;
CREATE TRIGGER search_keys_ad AFTER DELETE ON search_keys BEGIN
    INSERT INTO search_keys_fts(search_keys_fts, rowid, entry_key) VALUES ('delete', old.id, old.entry_key);
END;

-- The ranking counts every text's tokens from the text itself, so the index keeps no sizes of its own.
CREATE VIRTUAL TABLE search_index_fts USING fts5(
    content, content='search_rows', content_rowid='id', tokenize='trigram', columnsize=0
);
INSERT INTO search_index_fts(search_index_fts, rank) VALUES ('automerge', 0);
INSERT INTO search_index_fts(search_index_fts, rank) VALUES ('usermerge', 8);

CREATE VIEW search_index_additions AS SELECT 0 AS id, '' AS entry_key, '' AS content WHERE 0;
CREATE VIEW search_index_removals AS SELECT 0 AS id, '' AS entry_key, '' AS content WHERE 0;
CREATE TRIGGER search_index_additions_ii INSTEAD OF INSERT ON search_index_additions BEGIN
    INSERT INTO search_index_fts(rowid, content) VALUES (new.id, new.content);
    INSERT INTO search_keys(entry_key, rows) VALUES (new.entry_key, 1)
    ON CONFLICT (entry_key) DO UPDATE SET rows = rows + 1;
END;
CREATE TRIGGER search_index_removals_ii INSTEAD OF INSERT ON search_index_removals BEGIN
    INSERT INTO search_index_fts(search_index_fts, rowid, content) VALUES ('delete', new.id, new.content);
    UPDATE search_keys SET rows = rows - 1 WHERE entry_key = new.entry_key;
    DELETE FROM search_keys WHERE entry_key = new.entry_key AND rows = 0;
END;

INSERT INTO search_index_additions(id, entry_key, content)
SELECT r.id, r.entry_key, r.content FROM search_rows r WHERE r.id >= 1099511627776 OR NOT {pending_id} ORDER BY r.id;

CREATE TRIGGER search_documents_ai AFTER INSERT ON search_documents BEGIN
    INSERT INTO search_index_additions(id, entry_key, content) VALUES (new.id, new.entry_key, new.content);
END;
CREATE TRIGGER search_documents_ad AFTER DELETE ON search_documents BEGIN
    INSERT INTO search_index_removals(id, entry_key, content) VALUES (old.id, old.entry_key, old.content);
END;
CREATE TRIGGER search_documents_au AFTER UPDATE OF entry_key, content ON search_documents BEGIN
    INSERT INTO search_index_removals(id, entry_key, content) VALUES (old.id, old.entry_key, old.content);
    INSERT INTO search_index_additions(id, entry_key, content) VALUES (new.id, new.entry_key, new.content);
END;
CREATE TRIGGER entries_search_ai AFTER INSERT ON entries WHEN {new} AND NOT {pending_new} BEGIN
    INSERT INTO search_index_additions(id, entry_key, content) VALUES (new.id, new.entry_key, new.raw_body);
END;
CREATE TRIGGER entries_search_ad AFTER DELETE ON entries WHEN {old} AND NOT {pending_old} BEGIN
    INSERT INTO search_index_removals(id, entry_key, content) VALUES (old.id, old.entry_key, old.raw_body);
END;
-- The old text leaves the index before the new one comes, in one trigger, as both have the same id. A pending row
-- is indexed by its step as it is then.
CREATE TRIGGER entries_search_au AFTER UPDATE OF entry_key, raw_body ON entries
WHEN (old.entry_key IS NOT new.entry_key OR old.raw_body IS NOT new.raw_body) AND NOT {pending_old} BEGIN
    INSERT INTO search_index_removals(id, entry_key, content)
    SELECT old.id, old.entry_key, old.raw_body WHERE {old};
    INSERT INTO search_index_additions(id, entry_key, content)
    SELECT new.id, new.entry_key, new.raw_body WHERE {new};
END;
)sql";

std::string entry_keys_indexed_once() {
    return fmt::format(
        fmt::runtime(kEntryKeysIndexedOnce), fmt::arg("new", released_searched_in_place("new.raw_body")),
        fmt::arg("old", released_searched_in_place("old.raw_body")), fmt::arg("pending_id", released_pending("r.id")),
        fmt::arg("pending_new", released_pending("new.id")), fmt::arg("pending_old", released_pending("old.id")));
}

/// After each refresh a locale's stale states are counted, and the table has no index by state, whose size it was not
/// worth: the count read every state of the locale, a cost of every edit. Stale states are few, and an index of
/// them alone costs little.
constexpr const char* kStaleStatesIndexed = R"sql(
CREATE INDEX idx_translation_state_stale ON translation_state(project_id, locale) WHERE state = 'stale';
)sql";

/// A document's row was rewritten whole at each change it logged, its snapshot with it: some megabytes a locale at
/// 40,000 keys copied for a one-key edit, to change its heads and count. The snapshots are kept apart, written only
/// when one is taken.
constexpr const char* kSnapshotsApart = R"sql(
CREATE TABLE lattiq_snapshots (
    doc_id INTEGER PRIMARY KEY REFERENCES lattiq_docs(id) ON DELETE CASCADE,
    doc_snapshot BLOB NOT NULL
);
INSERT INTO lattiq_snapshots (doc_id, doc_snapshot) SELECT id, doc_snapshot FROM lattiq_docs ORDER BY id;
ALTER TABLE lattiq_docs DROP COLUMN doc_snapshot;

CREATE TABLE glossary_lattiq_snapshots (
    glossary_id TEXT PRIMARY KEY REFERENCES glossary_lattiq_docs(glossary_id) ON DELETE CASCADE,
    doc_snapshot BLOB NOT NULL
);
INSERT INTO glossary_lattiq_snapshots (glossary_id, doc_snapshot)
SELECT glossary_id, doc_snapshot FROM glossary_lattiq_docs ORDER BY glossary_id;
ALTER TABLE glossary_lattiq_docs DROP COLUMN doc_snapshot;
)sql";

/// The same for a source file's row, which holds its fingerprint beside the list of its keys: some megabyte for a
/// locale of 40,000 keys in one file, read and written whole again for each edit's new fingerprint, and read past for
/// each file's stamps. The lists are kept apart.
constexpr const char* kFileListsApart = R"sql(
CREATE TABLE source_file_lists (
    file_id INTEGER PRIMARY KEY REFERENCES source_files(id) ON DELETE CASCADE,
    resource_comments_json TEXT NOT NULL DEFAULT '[]',
    entry_order_json TEXT NOT NULL DEFAULT '[]'
);
INSERT INTO source_file_lists (file_id, resource_comments_json, entry_order_json)
SELECT id, resource_comments_json, entry_order_json FROM source_files ORDER BY id;
ALTER TABLE source_files DROP COLUMN resource_comments_json;
ALTER TABLE source_files DROP COLUMN entry_order_json;
)sql";

/// A file's fingerprint is taken eight bytes at a time now, and those taken one byte at a time are dropped: the next
/// sync reads each file again, finds it as stored and keeps its new fingerprint.
constexpr const char* kWideFingerprints = R"sql(
UPDATE source_files SET disk_hash = NULL WHERE disk_hash IS NOT NULL;
)sql";

/// The index held each text as SQLite's tokenizer folds it, one character at a time: "İSTANBUL" was not found by
/// "istanbul", nor "ß" by "ss", nor a letter and its combining accent by the letter they compose. It holds each text
/// and key folded now, as `fold_for_matching` folds them (composed, with full case folding and both Turkish i), and
/// compares them as they are, so a query folded alike finds them: the program's own queries and those of any reader
/// with SQLite and a Unicode library. It keeps no copy of them, folded or not, as the index before kept none; the
/// texts are those of `search_rows` and `search_keys`, which stay as they were. The rows the index holds are those it
/// held. {pending_id} stands for the row being held back by a step.
///
/// The index of entries by project and key, a sizeable part of the store, is dropped: the search finds a key's entries
/// through their unique index, by locale and kind, as every other reader does.
constexpr const char* kSearchFolded = R"sql(
DROP INDEX idx_entries_project_key;
DROP TRIGGER search_index_additions_ii;
DROP TRIGGER search_index_removals_ii;
DROP TRIGGER search_keys_ai;
DROP TRIGGER search_keys_ad;
DROP TABLE search_index_fts;
DROP TABLE search_keys_fts;

CREATE VIRTUAL TABLE search_index_fts USING fts5(
    content, content='', tokenize='trigram case_sensitive 1', columnsize=0
);
INSERT INTO search_index_fts(search_index_fts, rank) VALUES ('automerge', 0);
INSERT INTO search_index_fts(search_index_fts, rank) VALUES ('usermerge', 8);
CREATE VIRTUAL TABLE search_keys_fts USING fts5(
    entry_key, content='', tokenize='trigram case_sensitive 1', columnsize=0
);

CREATE TRIGGER search_keys_ai AFTER INSERT ON search_keys BEGIN
    INSERT INTO search_keys_fts(rowid, entry_key) VALUES (new.id, fold_for_matching(new.entry_key));
END;
CREATE TRIGGER search_keys_ad AFTER DELETE ON search_keys BEGIN
    INSERT INTO search_keys_fts(search_keys_fts, rowid, entry_key)
    VALUES ('delete', old.id, fold_for_matching(old.entry_key));
END;
CREATE TRIGGER search_index_additions_ii INSTEAD OF INSERT ON search_index_additions BEGIN
    INSERT INTO search_index_fts(rowid, content) VALUES (new.id, fold_for_matching(new.content));
    INSERT INTO search_keys(entry_key, rows) VALUES (new.entry_key, 1)
    ON CONFLICT (entry_key) DO UPDATE SET rows = rows + 1;
END;
CREATE TRIGGER search_index_removals_ii INSTEAD OF INSERT ON search_index_removals BEGIN
    INSERT INTO search_index_fts(search_index_fts, rowid, content)
    VALUES ('delete', new.id, fold_for_matching(new.content));
    UPDATE search_keys SET rows = rows - 1 WHERE entry_key = new.entry_key;
    DELETE FROM search_keys WHERE entry_key = new.entry_key AND rows = 0;
END;

INSERT INTO search_keys_fts(rowid, entry_key) SELECT id, fold_for_matching(entry_key) FROM search_keys ORDER BY id;
INSERT INTO search_index_fts(rowid, content)
SELECT r.id, fold_for_matching(r.content) FROM search_rows r
WHERE r.id >= 1099511627776 OR NOT {pending_id} ORDER BY r.id;
)sql";

/// A pair of the memory kept its source text's locale, format and hash beside the row of that text, which holds
/// them, with an index of the hash (the figures are in the performance page). A pair is found by its text's row now,
/// which the index of texts finds by hash. The table is made anew with its ids and its id sequence.
constexpr const char* kMemoryPairsBySource = R"sql(
CREATE TABLE tm_segments_rebuilt (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    target_locale TEXT NOT NULL,
    source_id INTEGER NOT NULL,
    target_text TEXT NOT NULL,
    origin TEXT NOT NULL DEFAULT 'human' CHECK (origin IN ('human', 'ai', 'import')),
    project_id INTEGER REFERENCES projects(id) ON DELETE SET NULL,
    usage_count INTEGER NOT NULL DEFAULT 1,
    last_used_at INTEGER NOT NULL
);
INSERT INTO tm_segments_rebuilt (id, target_locale, source_id, target_text, origin, project_id, usage_count,
                                 last_used_at)
SELECT id, target_locale, source_id, target_text, origin, project_id, usage_count, last_used_at
FROM tm_segments ORDER BY id;
DELETE FROM sqlite_sequence WHERE name = 'tm_segments_rebuilt';
INSERT INTO sqlite_sequence (name, seq) SELECT 'tm_segments_rebuilt', seq FROM sqlite_sequence WHERE name = 'tm_segments';
DROP TABLE tm_segments;
ALTER TABLE tm_segments_rebuilt RENAME TO tm_segments;
CREATE INDEX idx_tm_pairs ON tm_segments(source_id, target_locale);
)sql";

std::string search_folded_store_smaller() {
    return fmt::format(fmt::runtime(kSearchFolded), fmt::arg("pending_id", released_pending("r.id"))) +
           kMemoryPairsBySource;
}

/// A parsed form keeps the name a MessageFormat 2 function was written with where the model holds it under another,
/// `:integer` under NUMBER, as a kind of call that the programs before cannot read, and which this step has them leave
/// alone. The files whose messages call one of those are read again by the next sync, which stores their forms anew;
/// the other forms stay as they are, as they read the same.
constexpr const char* kFunctionsAsWritten = R"sql(
UPDATE source_files SET disk_hash = NULL
WHERE disk_hash IS NOT NULL AND project_id IN (SELECT id FROM projects WHERE source_format = 'icu_v2')
AND id IN (SELECT file_id FROM entries WHERE file_id IS NOT NULL AND (raw_body GLOB '*:integer*'
    OR raw_body GLOB '*:date*' OR raw_body GLOB '*:time*' OR raw_body GLOB '*:NUMBER*' OR raw_body GLOB '*:DATETIME*'));
)sql";

/// A plain message's parsed form was mostly a copy of its text, which its row holds: some 40 of its 50 bytes, and most
/// messages are plain. Its form keeps a mark in the value's place now, which its readers read as the row's text
/// (`encode_entry_beside_row`). Terms, and messages whose value is more than their text, keep theirs whole, as does a
/// form that does not decode.
Result<> plain_forms_by_row_text(sql::Database& database) {
    return rewrite_parsed_forms(
        database,
        "SELECT id, raw_body, ir_cache FROM entries WHERE id > ?1 AND entry_kind = 'message' "
        "AND ir_cache IS NOT NULL ORDER BY id LIMIT ?2",
        [](sql::Row& row) -> std::optional<sql::Blob> {
            const std::string_view text = row.text_view();
            const sql::Blob form = row.blob();
            Result<sql::Blob> kept =
                decode_message_entry_beside_row(form, text).and_then([&](const MessageEntry& entry) {
                    return encode_entry_beside_row(entry, text);
                });
            if (kept && *kept != form)
                return std::move(*kept);
            return std::nullopt;
        });
}

/// A pair of the memory copied its translation's text, which the translation's row holds too: some 40 bytes a pair,
/// and a first sync makes a pair of most keys of every locale. A pair names the row of an entry that holds its text
/// now, keeping none itself; when that row's text changes or the row goes, the pair takes the text it had. Its text is
/// `coalesce(target_text, (SELECT raw_body FROM entries WHERE id = entry_id))`. The pairs that an entry of their
/// project and locale holds the text of name it; the table is made anew, as SQLite changes no NOT NULL in place, with
/// its ids and its id sequence.
constexpr const char* kMemoryTextsInEntries = R"sql(
CREATE TABLE tm_segments_rebuilt (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    target_locale TEXT NOT NULL,
    source_id INTEGER NOT NULL,
    target_text TEXT,
    entry_id INTEGER,
    origin TEXT NOT NULL DEFAULT 'human' CHECK (origin IN ('human', 'ai', 'import')),
    project_id INTEGER REFERENCES projects(id) ON DELETE SET NULL,
    usage_count INTEGER NOT NULL DEFAULT 1,
    last_used_at INTEGER NOT NULL,
    CHECK ((target_text IS NULL) = (entry_id IS NOT NULL))
);
CREATE TEMP TABLE memory_texts_in_entries AS
SELECT project_id, locale, raw_body, min(id) AS id FROM entries WHERE entry_kind = 'message'
GROUP BY project_id, locale, raw_body;
CREATE INDEX temp.idx_memory_texts_in_entries ON memory_texts_in_entries(project_id, locale, raw_body);
INSERT INTO tm_segments_rebuilt (id, target_locale, source_id, target_text, entry_id, origin, project_id, usage_count,
                                 last_used_at)
SELECT t.id, t.target_locale, t.source_id, CASE WHEN e.id IS NULL THEN t.target_text END, e.id, t.origin,
       t.project_id, t.usage_count, t.last_used_at
FROM tm_segments t LEFT JOIN memory_texts_in_entries e
    ON e.project_id = t.project_id AND e.locale = t.target_locale AND e.raw_body = t.target_text
ORDER BY t.id;
DROP TABLE memory_texts_in_entries;
DELETE FROM sqlite_sequence WHERE name = 'tm_segments_rebuilt';
INSERT INTO sqlite_sequence (name, seq) SELECT 'tm_segments_rebuilt', seq FROM sqlite_sequence WHERE name = 'tm_segments';
DROP TABLE tm_segments;
ALTER TABLE tm_segments_rebuilt RENAME TO tm_segments;
CREATE INDEX idx_tm_pairs ON tm_segments(source_id, target_locale);
CREATE INDEX idx_tm_pairs_entry ON tm_segments(entry_id) WHERE entry_id IS NOT NULL;

CREATE TRIGGER entries_memory_texts_au AFTER UPDATE OF raw_body ON entries WHEN old.raw_body IS NOT new.raw_body BEGIN
    UPDATE tm_segments SET target_text = old.raw_body, entry_id = NULL WHERE entry_id = old.id;
END;
CREATE TRIGGER entries_memory_texts_ad AFTER DELETE ON entries BEGIN
    UPDATE tm_segments SET target_text = old.raw_body, entry_id = NULL WHERE entry_id = old.id;
END;
)sql";

/// The ranking of a search counted the tokens of every row that held the query from its key and text, reading each
/// whole: at 100,000 keys a common syllable read a million rows to return forty. Each indexed row's tokens, those of
/// its key and of its text as the index holds them, are kept beside its id and its key's, in the order of their size
/// too, counted as the row is indexed. The rows indexed before are counted after the step, at an open, in parts that
/// leave the write lock free between them: `search_sizes_backfill` holds the id the last part ended at, and goes once
/// every row is counted. A search of two characters finds the rows that hold them through the trigrams that begin or
/// end with them; a key or text folded to fewer than three characters has none, so the rows of those are kept by
/// that folded text, in `search_short_texts`, counted in the same parts.
constexpr const char* kSearchRowSizes = R"sql(
CREATE TABLE search_sizes (
    id INTEGER PRIMARY KEY,
    key_id INTEGER NOT NULL,
    tokens INTEGER NOT NULL
);
CREATE INDEX idx_search_sizes_tokens ON search_sizes(tokens);
CREATE TABLE search_short_texts (
    folded TEXT NOT NULL,
    id INTEGER NOT NULL,
    PRIMARY KEY (folded, id)
) WITHOUT ROWID;

DROP TRIGGER search_index_additions_ii;
DROP TRIGGER search_index_removals_ii;
CREATE TRIGGER search_index_additions_ii INSTEAD OF INSERT ON search_index_additions BEGIN
    INSERT INTO search_index_fts(rowid, content) VALUES (new.id, fold_for_matching(new.content));
    INSERT INTO search_keys(entry_key, rows) VALUES (new.entry_key, 1)
    ON CONFLICT (entry_key) DO UPDATE SET rows = rows + 1;
    INSERT INTO search_sizes(id, key_id, tokens)
    SELECT new.id, k.id, max(length(fold_for_matching(new.entry_key)) - 2, 0)
           + max(length(fold_for_matching(new.content)) - 2, 0)
    FROM search_keys k WHERE k.entry_key = new.entry_key;
    INSERT OR IGNORE INTO search_short_texts(folded, id)
    SELECT folded, new.id FROM (SELECT fold_for_matching(new.entry_key) AS folded
                                UNION SELECT fold_for_matching(new.content)) WHERE length(folded) < 3;
END;
CREATE TRIGGER search_index_removals_ii INSTEAD OF INSERT ON search_index_removals BEGIN
    INSERT INTO search_index_fts(search_index_fts, rowid, content)
    VALUES ('delete', new.id, fold_for_matching(new.content));
    DELETE FROM search_sizes WHERE id = new.id;
    DELETE FROM search_short_texts
    WHERE folded IN (fold_for_matching(new.entry_key), fold_for_matching(new.content)) AND id = new.id;
    UPDATE search_keys SET rows = rows - 1 WHERE entry_key = new.entry_key;
    DELETE FROM search_keys WHERE entry_key = new.entry_key AND rows = 0;
END;

CREATE TABLE search_sizes_backfill (after_id INTEGER NOT NULL);
INSERT INTO search_sizes_backfill (after_id) VALUES (-1);
)sql";

/// A snapshot keeps no hashes of its changes, so that loading one rebuilt every change of its history to hash it
/// again: some 200 ms for a locale of 10,000 keys, the first edit of a locale no longer in memory. They are kept
/// beside it; a snapshot of an older store, without them, is loaded as before until it is next taken.
constexpr const char* kSnapshotChangeHashes = R"sql(
ALTER TABLE lattiq_snapshots ADD COLUMN change_hashes BLOB;
ALTER TABLE glossary_lattiq_snapshots ADD COLUMN change_hashes BLOB;
)sql";

constexpr SchemaStep kSteps[] = {
    {1, "initial_schema", "tarvelin-v1-7f3c9a2e", kInitialSchema},
    {2, "drop_leading_indexes", "tarvelin-v2-4b81d0c5", kDropLeadingIndexes},
    {3, "preview_only_where_it_differs", "tarvelin-v3-e2a7c613", kPreviewOnlyWhereItDiffers},
    {4, "compress_logged_changes", "tarvelin-v4-91c5e0a8", "", compress_logged_changes},
    {5, "memory_sources_once", "tarvelin-v5-3d9f62b1", kMemorySourcesOnce},
    {6, "parsed_forms_beside_rows", "tarvelin-v6-a84e17d2", "", parsed_forms_beside_rows},
    {7, "states_by_key", "tarvelin-v7-5c20b9e4", kStatesByKey},
    {8, "entry_texts_searched_in_place", "tarvelin-v8-07bd3f95", "", nullptr, entry_texts_searched_in_place},
    {9, "changes_by_name", "tarvelin-v9-e61a4c37", "", name_stored_changes},
    {10, "translation_state_behind", "tarvelin-v10-3d6f2b97", kStatesBehind},
    {11, "sync_follow_ups", "tarvelin-v11-b4e8a1f6", kSyncFollowUps},
    {12, "memory_pairs_by_hash", "tarvelin-v12-c4f8a13e", kMemoryPairsByHash},
    {13, "entry_texts_follow_transaction", "tarvelin-v13-8e2d57a1", "", nullptr, entry_texts_follow_transaction},
    {14, "state_sources_by_reference", "tarvelin-v14-52c9e0b3", kStateSourcesByReference},
    {15, "entry_keys_indexed_once", "tarvelin-v15-d93b60f2", "", nullptr, entry_keys_indexed_once},
    {16, "stale_states_indexed", "tarvelin-v16-6a0e93c4", kStaleStatesIndexed},
    {17, "snapshots_apart", "tarvelin-v17-2f7b4e91", kSnapshotsApart},
    {18, "file_lists_apart", "tarvelin-v18-8c31d5a0", kFileListsApart},
    {19, "wide_fingerprints", "tarvelin-v19-b04e6d27", kWideFingerprints},
    {20, "search_folded_store_smaller", "tarvelin-v20-5e17c9d4", "", nullptr, search_folded_store_smaller},
    {21, "functions_as_written", "tarvelin-v21-9b3e71c5", kFunctionsAsWritten},
    {22, "plain_forms_by_row_text", "tarvelin-v22-9a3f6c58", "", plain_forms_by_row_text},
    {23, "memory_texts_in_entries", "tarvelin-v23-c7e20b4d", kMemoryTextsInEntries},
    {24, "search_row_sizes", "tarvelin-v24-4d8a2f61", kSearchRowSizes},
    {25, "snapshot_change_hashes", "tarvelin-v25-b7e39c04", kSnapshotChangeHashes},
};

/// The schema that the steps above leave, in one script, which a new store takes in place of them all: taking every
/// step, with tables made and then altered or made again and the whole schema read again after each change, was a
/// quarter of the window's start in a new home. It is the text that SQLite keeps of each object, in the order the steps
/// leave them, with `{spaces}` where the steps wrote the white space they trimmed and braces doubled, then the rows
/// the steps leave. A new step changes it too: `StoreSchema.ANewStoreIsTheSameAsOneThatTookEveryStep` says how.
constexpr const char* kLatestSchema = R"sql(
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
    disk_hash INTEGER,
    disk_mtime_ms INTEGER,
    updated_at INTEGER NOT NULL,
    UNIQUE (project_id, locale, rel_path)
);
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
CREATE TABLE "entries" (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    project_id INTEGER NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    locale TEXT NOT NULL,
    entry_kind TEXT NOT NULL CHECK (entry_kind IN ('message', 'term')),
    entry_key TEXT NOT NULL,
    file_id INTEGER REFERENCES source_files(id) ON DELETE SET NULL,
    raw_body TEXT NOT NULL,
    attributes_json TEXT NOT NULL DEFAULT '{{}}',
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
CREATE TABLE tm_sources (
    id INTEGER PRIMARY KEY,
    source_locale TEXT NOT NULL,
    source_format TEXT NOT NULL CHECK (source_format IN ('icu_v2', 'fluent')),
    source_hash INTEGER NOT NULL,
    source_text TEXT NOT NULL
);
CREATE INDEX idx_tm_sources_hash ON tm_sources(source_locale, source_format, source_hash);
CREATE VIRTUAL TABLE tm_sources_fts USING fts5(
    source_text, content='tm_sources', content_rowid='id', tokenize='trigram'
);
CREATE TRIGGER tm_sources_ai AFTER INSERT ON tm_sources BEGIN
    INSERT INTO tm_sources_fts(rowid, source_text) VALUES (new.id, new.source_text);
END;
CREATE TRIGGER tm_sources_ad AFTER DELETE ON tm_sources BEGIN
    INSERT INTO tm_sources_fts(tm_sources_fts, rowid, source_text) VALUES ('delete', old.id, old.source_text);
END;
CREATE TABLE "translation_state" (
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
) WITHOUT ROWID;
CREATE VIEW search_rows AS
SELECT e.id AS id, CAST(e.project_id AS TEXT) AS scope_key, e.project_id AS project_id, e.locale AS locale,
       e.entry_kind AS doc_type, e.entry_key AS entry_key, 'entry:' || e.id AS source_ref, e.raw_body AS content,
       e.updated_at AS updated_at
FROM entries e WHERE (e.raw_body <> '' AND instr('{spaces}', substr(e.raw_body, 1, 1)) = 0 AND instr('{spaces}', substr(e.raw_body, -1)) = 0)
UNION ALL
SELECT id, scope_key, project_id, locale, doc_type, entry_key, source_ref, content, updated_at FROM search_documents;
CREATE TABLE change_names (
    id INTEGER PRIMARY KEY,
    hash BLOB NOT NULL UNIQUE
);
CREATE TABLE translation_state_behind (
    project_id INTEGER NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    locale TEXT NOT NULL,
    PRIMARY KEY (project_id, locale)
) WITHOUT ROWID;
CREATE TABLE sync_follow_ups (
    id INTEGER PRIMARY KEY,
    project_id INTEGER NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    locale TEXT NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('search', 'memory')),
    first_entry INTEGER,
    last_entry INTEGER,
    pairs_json TEXT
, texts_pending INTEGER NOT NULL DEFAULT 0);
CREATE INDEX idx_sync_follow_ups_project ON sync_follow_ups(project_id, id);
CREATE INDEX idx_sync_follow_ups_texts ON sync_follow_ups(first_entry) WHERE texts_pending = 1;
CREATE TRIGGER entries_state_sources_au AFTER UPDATE OF project_id, locale, entry_kind, entry_key, raw_body ON entries
WHEN old.entry_kind = 'message' AND old.locale = (SELECT source_locale FROM projects WHERE id = old.project_id)
    AND (old.raw_body IS NOT new.raw_body OR old.entry_key IS NOT new.entry_key OR new.entry_kind != 'message'
         OR old.locale IS NOT new.locale OR old.project_id IS NOT new.project_id) BEGIN
    UPDATE translation_state SET source_body_at_translation = old.raw_body
    WHERE project_id = old.project_id AND locale IN (SELECT locale FROM lattiq_docs WHERE project_id = old.project_id)
    AND entry_key = old.entry_key AND typeof(source_body_at_translation) = 'blob';
END;
CREATE TRIGGER entries_state_sources_ad AFTER DELETE ON entries
WHEN old.entry_kind = 'message' AND old.locale = (SELECT source_locale FROM projects WHERE id = old.project_id) BEGIN
    UPDATE translation_state SET source_body_at_translation = old.raw_body
    WHERE project_id = old.project_id AND locale IN (SELECT locale FROM lattiq_docs WHERE project_id = old.project_id)
    AND entry_key = old.entry_key AND typeof(source_body_at_translation) = 'blob';
END;
CREATE TRIGGER lattiq_docs_state_sources_ad AFTER DELETE ON lattiq_docs BEGIN
    UPDATE translation_state SET source_body_at_translation = (SELECT e.raw_body FROM entries e
        WHERE e.project_id = old.project_id AND e.locale = (SELECT source_locale FROM projects WHERE id = old.project_id)
        AND e.entry_kind = 'message' AND e.entry_key = translation_state.entry_key)
    WHERE project_id = old.project_id AND locale = old.locale AND typeof(source_body_at_translation) = 'blob';
END;
CREATE TRIGGER projects_state_sources_au AFTER UPDATE OF source_locale ON projects
WHEN old.source_locale IS NOT new.source_locale BEGIN
    UPDATE translation_state SET source_body_at_translation = (SELECT e.raw_body FROM entries e
        WHERE e.project_id = old.id AND e.locale = old.source_locale AND e.entry_kind = 'message'
        AND e.entry_key = translation_state.entry_key)
    WHERE project_id = old.id AND typeof(source_body_at_translation) = 'blob';
END;
CREATE TABLE search_keys (
    id INTEGER PRIMARY KEY,
    entry_key TEXT NOT NULL UNIQUE,
    rows INTEGER NOT NULL
);
CREATE VIEW search_index_additions AS SELECT 0 AS id, '' AS entry_key, '' AS content WHERE 0;
CREATE VIEW search_index_removals AS SELECT 0 AS id, '' AS entry_key, '' AS content WHERE 0;
CREATE TRIGGER search_documents_ai AFTER INSERT ON search_documents BEGIN
    INSERT INTO search_index_additions(id, entry_key, content) VALUES (new.id, new.entry_key, new.content);
END;
CREATE TRIGGER search_documents_ad AFTER DELETE ON search_documents BEGIN
    INSERT INTO search_index_removals(id, entry_key, content) VALUES (old.id, old.entry_key, old.content);
END;
CREATE TRIGGER search_documents_au AFTER UPDATE OF entry_key, content ON search_documents BEGIN
    INSERT INTO search_index_removals(id, entry_key, content) VALUES (old.id, old.entry_key, old.content);
    INSERT INTO search_index_additions(id, entry_key, content) VALUES (new.id, new.entry_key, new.content);
END;
CREATE TRIGGER entries_search_ai AFTER INSERT ON entries WHEN (new.raw_body <> '' AND instr('{spaces}', substr(new.raw_body, 1, 1)) = 0 AND instr('{spaces}', substr(new.raw_body, -1)) = 0) AND NOT coalesce((SELECT last_entry >= new.id FROM sync_follow_ups WHERE texts_pending = 1 AND first_entry <= new.id ORDER BY first_entry DESC LIMIT 1), 0) BEGIN
    INSERT INTO search_index_additions(id, entry_key, content) VALUES (new.id, new.entry_key, new.raw_body);
END;
CREATE TRIGGER entries_search_ad AFTER DELETE ON entries WHEN (old.raw_body <> '' AND instr('{spaces}', substr(old.raw_body, 1, 1)) = 0 AND instr('{spaces}', substr(old.raw_body, -1)) = 0) AND NOT coalesce((SELECT last_entry >= old.id FROM sync_follow_ups WHERE texts_pending = 1 AND first_entry <= old.id ORDER BY first_entry DESC LIMIT 1), 0) BEGIN
    INSERT INTO search_index_removals(id, entry_key, content) VALUES (old.id, old.entry_key, old.raw_body);
END;
CREATE TRIGGER entries_search_au AFTER UPDATE OF entry_key, raw_body ON entries
WHEN (old.entry_key IS NOT new.entry_key OR old.raw_body IS NOT new.raw_body) AND NOT coalesce((SELECT last_entry >= old.id FROM sync_follow_ups WHERE texts_pending = 1 AND first_entry <= old.id ORDER BY first_entry DESC LIMIT 1), 0) BEGIN
    INSERT INTO search_index_removals(id, entry_key, content)
    SELECT old.id, old.entry_key, old.raw_body WHERE (old.raw_body <> '' AND instr('{spaces}', substr(old.raw_body, 1, 1)) = 0 AND instr('{spaces}', substr(old.raw_body, -1)) = 0);
    INSERT INTO search_index_additions(id, entry_key, content)
    SELECT new.id, new.entry_key, new.raw_body WHERE (new.raw_body <> '' AND instr('{spaces}', substr(new.raw_body, 1, 1)) = 0 AND instr('{spaces}', substr(new.raw_body, -1)) = 0);
END;
CREATE INDEX idx_translation_state_stale ON translation_state(project_id, locale) WHERE state = 'stale';
CREATE TABLE lattiq_snapshots (
    doc_id INTEGER PRIMARY KEY REFERENCES lattiq_docs(id) ON DELETE CASCADE,
    doc_snapshot BLOB NOT NULL
, change_hashes BLOB);
CREATE TABLE glossary_lattiq_snapshots (
    glossary_id TEXT PRIMARY KEY REFERENCES glossary_lattiq_docs(glossary_id) ON DELETE CASCADE,
    doc_snapshot BLOB NOT NULL
, change_hashes BLOB);
CREATE TABLE source_file_lists (
    file_id INTEGER PRIMARY KEY REFERENCES source_files(id) ON DELETE CASCADE,
    resource_comments_json TEXT NOT NULL DEFAULT '[]',
    entry_order_json TEXT NOT NULL DEFAULT '[]'
);
CREATE VIRTUAL TABLE search_index_fts USING fts5(
    content, content='', tokenize='trigram case_sensitive 1', columnsize=0
);
CREATE VIRTUAL TABLE search_keys_fts USING fts5(
    entry_key, content='', tokenize='trigram case_sensitive 1', columnsize=0
);
CREATE TRIGGER search_keys_ai AFTER INSERT ON search_keys BEGIN
    INSERT INTO search_keys_fts(rowid, entry_key) VALUES (new.id, fold_for_matching(new.entry_key));
END;
CREATE TRIGGER search_keys_ad AFTER DELETE ON search_keys BEGIN
    INSERT INTO search_keys_fts(search_keys_fts, rowid, entry_key)
    VALUES ('delete', old.id, fold_for_matching(old.entry_key));
END;
CREATE TABLE "tm_segments" (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    target_locale TEXT NOT NULL,
    source_id INTEGER NOT NULL,
    target_text TEXT,
    entry_id INTEGER,
    origin TEXT NOT NULL DEFAULT 'human' CHECK (origin IN ('human', 'ai', 'import')),
    project_id INTEGER REFERENCES projects(id) ON DELETE SET NULL,
    usage_count INTEGER NOT NULL DEFAULT 1,
    last_used_at INTEGER NOT NULL,
    CHECK ((target_text IS NULL) = (entry_id IS NOT NULL))
);
CREATE INDEX idx_tm_pairs ON tm_segments(source_id, target_locale);
CREATE INDEX idx_tm_pairs_entry ON tm_segments(entry_id) WHERE entry_id IS NOT NULL;
CREATE TRIGGER entries_memory_texts_au AFTER UPDATE OF raw_body ON entries WHEN old.raw_body IS NOT new.raw_body BEGIN
    UPDATE tm_segments SET target_text = old.raw_body, entry_id = NULL WHERE entry_id = old.id;
END;
CREATE TRIGGER entries_memory_texts_ad AFTER DELETE ON entries BEGIN
    UPDATE tm_segments SET target_text = old.raw_body, entry_id = NULL WHERE entry_id = old.id;
END;
CREATE TABLE search_sizes (
    id INTEGER PRIMARY KEY,
    key_id INTEGER NOT NULL,
    tokens INTEGER NOT NULL
);
CREATE INDEX idx_search_sizes_tokens ON search_sizes(tokens);
CREATE TABLE search_short_texts (
    folded TEXT NOT NULL,
    id INTEGER NOT NULL,
    PRIMARY KEY (folded, id)
) WITHOUT ROWID;
CREATE TRIGGER search_index_additions_ii INSTEAD OF INSERT ON search_index_additions BEGIN
    INSERT INTO search_index_fts(rowid, content) VALUES (new.id, fold_for_matching(new.content));
    INSERT INTO search_keys(entry_key, rows) VALUES (new.entry_key, 1)
    ON CONFLICT (entry_key) DO UPDATE SET rows = rows + 1;
    INSERT INTO search_sizes(id, key_id, tokens)
    SELECT new.id, k.id, max(length(fold_for_matching(new.entry_key)) - 2, 0)
           + max(length(fold_for_matching(new.content)) - 2, 0)
    FROM search_keys k WHERE k.entry_key = new.entry_key;
    INSERT OR IGNORE INTO search_short_texts(folded, id)
    SELECT folded, new.id FROM (SELECT fold_for_matching(new.entry_key) AS folded
                                UNION SELECT fold_for_matching(new.content)) WHERE length(folded) < 3;
END;
CREATE TRIGGER search_index_removals_ii INSTEAD OF INSERT ON search_index_removals BEGIN
    INSERT INTO search_index_fts(search_index_fts, rowid, content)
    VALUES ('delete', new.id, fold_for_matching(new.content));
    DELETE FROM search_sizes WHERE id = new.id;
    DELETE FROM search_short_texts
    WHERE folded IN (fold_for_matching(new.entry_key), fold_for_matching(new.content)) AND id = new.id;
    UPDATE search_keys SET rows = rows - 1 WHERE entry_key = new.entry_key;
    DELETE FROM search_keys WHERE entry_key = new.entry_key AND rows = 0;
END;
-- What the steps leave in the tables: search documents numbered apart from entries, and the full-text indexes' settings.
INSERT INTO sqlite_sequence (name, seq) VALUES ('search_documents', 1099511627776);
INSERT INTO tm_sources_fts(tm_sources_fts) VALUES ('rebuild');
INSERT INTO tm_sources_fts(tm_sources_fts, rank) VALUES ('usermerge', 8);
INSERT INTO tm_sources_fts(tm_sources_fts, rank) VALUES ('automerge', 0);
INSERT INTO search_index_fts(search_index_fts, rank) VALUES ('automerge', 0);
INSERT INTO search_index_fts(search_index_fts, rank) VALUES ('usermerge', 8);
)sql";

} // namespace

std::span<const SchemaStep> schema_steps() {
    return kSteps;
}

std::string schema_step_script(const SchemaStep& step) {
    return step.script ? step.sql + step.script() : std::string(step.sql);
}

int latest_schema_version() {
    return kSteps[std::size(kSteps) - 1].version;
}

std::string latest_schema_script() {
    return fmt::format(fmt::runtime(kLatestSchema), fmt::arg("spaces", kReleasedSpaces));
}

} // namespace tarvelin
