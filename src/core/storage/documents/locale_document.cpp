/*
 * Lays out a locale's entries, file metadata and annotations as nested maps of a replicated
 * document, and creates, loads and commits that document in the database. Bodies, attributes and
 * comments are text objects, edited in place rather than replaced, so that edits made elsewhere
 * can merge with them. Entries are read back in two ways: `read_entry_map` fills gaps with
 * defaults, while `read_stored_entries` gives a value only where the entry has the exact shape
 * that `upsert_entry` writes. `load_or_create_locale_doc` hands out the document with its row, and
 * `persist_locale_doc_commit` stores its edits and gives the document up to be kept for the next
 * use.
 */
#include "core/storage/documents/locale_document.h"

#include <algorithm>

namespace tarvelin {
namespace {

// These names are keys inside stored documents: with another name here, the entries already stored
// would no longer be found.
std::string collection_name(EntryCollection collection) {
    return collection == EntryCollection::Messages ? "messages" : "terms";
}

// None for a scalar. An empty optional equals no type, so callers can compare the result with a
// type directly.
std::optional<lattiq::ObjType> object_type(const lattiq::TaggedValue& value) {
    const auto* type = std::get_if<lattiq::ObjType>(&value.value);
    return type ? std::optional(*type) : std::nullopt;
}

// The pointer goes into `value` and lives no longer than it does. Null for an object and for a
// scalar that is not a string.
const std::string* string_of(const lattiq::TaggedValue& value) {
    const auto* scalar = std::get_if<lattiq::ScalarValue>(&value.value);
    return scalar ? std::get_if<std::string>(scalar) : nullptr;
}

} // namespace

Result<LocaleDoc> LocaleDoc::create(SourceFormat format) {
    LocaleDoc doc{lattiq::AutoCommit()};
    const ExId root;
    auto& handle = doc.handle_;
    TRY(doc.checked(handle.put(root, std::string("schema_version"), lattiq::ScalarValue(std::uint64_t{1}))));
    TRY(doc.checked(
        handle.put(root, std::string("source_format"), lattiq::ScalarValue(std::string(format_info(format).name)))));
    // Made at once, so that every copy of the document shares the same four maps. Were two copies
    // to create "messages" on their own, they would hold two rival maps under one key, and a merge
    // would show the entries of only one.
    for (const char* key : {"files", "messages", "terms", "annotations"})
        TRY(doc.checked(handle.put_object(root, std::string(key), lattiq::ObjType::Map)));
    return doc;
}

// Brings a stored entry to `value` with as few operations as it can, so that an edit of one field
// leaves the history of the others alone.
Result<> LocaleDoc::upsert_entry(EntryCollection collection, std::string_view key, const EntryDocValue& value) {
    TRY_ASSIGN(const ExId entries, ensure_child_map(ExId{}, collection_name(collection)));
    TRY_ASSIGN(const std::optional<ExId> stored, child(entries, key, lattiq::ObjType::Map));
    // Also the way for a key that holds something other than a map, which the new map then
    // replaces.
    if (!stored)
        return write_new_entry(entries, key, value);
    const ExId& entry = *stored;
    // A missing file name reads as none, which differs from any string, so it is written too.
    if (read_string(entry, "file") != value.file)
        TRY(checked(handle_.put(entry, std::string("file"), lattiq::ScalarValue(value.file))));
    TRY(put_or_update_text(entry, "body", value.body));
    TRY_ASSIGN(const ExId attributes, ensure_child_map(entry, "attributes"));
    // Attributes dropped from the value go first, and those left are then added or updated: from
    // {title, label} to {title, hint}, label is deleted, title updated and hint created.
    TRY(delete_keys_except(attributes, [&](const std::string& name) { return value.attributes.contains(name); }));
    for (const auto& [name, text] : value.attributes)
        TRY(put_or_update_text(attributes, name, text));
    return sync_optional_text(entry, "comment", value.comment);
}

Result<> LocaleDoc::write_new_entry(const ExId& entries, std::string_view key, const EntryDocValue& value) {
    // The operations of `upsert_entry` on an empty entry, without asking the new maps what they hold: a first sync
    // writes every entry so, and those reads were a fifth of its edit.
    TRY_ASSIGN(const ExId entry, checked(handle_.put_object(entries, std::string(key), lattiq::ObjType::Map)));
    // Fields are written in the order of `upsert_entry`; a field added to one of the two methods
    // has to be added to the other, or new and updated entries would differ in shape.
    TRY(checked(handle_.put(entry, std::string("file"), lattiq::ScalarValue(value.file))));
    TRY(put_new_text(entry, "body", value.body));
    TRY_ASSIGN(const ExId attributes,
               checked(handle_.put_object(entry, std::string("attributes"), lattiq::ObjType::Map)));
    for (const auto& [name, text] : value.attributes)
        TRY(put_new_text(attributes, name, text));
    if (value.comment)
        return put_new_text(entry, "comment", *value.comment);
    // No comment is written as null rather than left out: `read_exact_entry` takes an entry
    // without this field as not exact.
    return checked(handle_.put(entry, std::string("comment"), lattiq::ScalarValue(lattiq::Null{})));
}

// Removes the key with all that lies under it, and nothing else: the `entry_order` of its file and
// the annotations that name the key stay as they are until they are written themselves.
Result<> LocaleDoc::delete_entry(EntryCollection collection, std::string_view key) {
    TRY_ASSIGN(const ExId entries, ensure_child_map(ExId{}, collection_name(collection)));
    return checked(handle_.remove(entries, std::string(key)));
}

Result<> LocaleDoc::upsert_file_meta(std::string_view rel_path, const FileDocMeta& meta) {
    TRY_ASSIGN(const ExId files, ensure_child_map(ExId{}, "files"));
    TRY_ASSIGN(const ExId file, ensure_child_map(files, rel_path));
    TRY(checked(handle_.put(file, std::string("is_flat_file"), lattiq::ScalarValue(meta.is_flat_file))));

    TRY_ASSIGN(const std::optional<ExId> stored_list, child(file, "resource_comments", lattiq::ObjType::List));
    // A missing list reads as an empty one, so a file without comments gets no list. Elements that
    // are not text are passed over in the comparison.
    std::vector<std::string> stored;
    if (stored_list) {
        for (std::size_t index = 0; index < handle_.length(*stored_list); ++index) {
            TRY_ASSIGN(const std::optional<lattiq::TaggedValue> element, checked(handle_.get(*stored_list, index)));
            const auto* type = element ? std::get_if<lattiq::ObjType>(&element->value) : nullptr;
            if (type && *type == lattiq::ObjType::Text) {
                TRY_ASSIGN(std::string text, checked(handle_.text(element->id)));
                stored.push_back(std::move(text));
            }
        }
    }
    // Any difference replaces the whole list: from ["a", "b"] to ["a"], a new list with one text
    // is made. An unchanged list is left alone and adds no operations.
    if (stored != meta.resource_comments) {
        TRY_ASSIGN(const ExId list,
                   checked(handle_.put_object(file, std::string("resource_comments"), lattiq::ObjType::List)));
        for (std::size_t index = 0; index < meta.resource_comments.size(); ++index) {
            // The index equals the length of the new list so far, so each insertion appends and
            // the order is kept.
            TRY_ASSIGN(const ExId text, checked(handle_.insert_object(list, index, lattiq::ObjType::Text)));
            TRY(checked(handle_.update_text(text, meta.resource_comments[index])));
        }
    }
    return replace_string_list(file, "entry_order", meta.entry_order);
}

// Annotations are kept by their id, so writing one again updates it in place and adds no second
// one.
Result<> LocaleDoc::upsert_annotation(const AnnotationDocValue& annotation) {
    TRY_ASSIGN(const ExId annotations, ensure_child_map(ExId{}, "annotations"));
    TRY_ASSIGN(const ExId map, ensure_child_map(annotations, annotation.id));
    TRY(checked(handle_.put(map, std::string("entry_key"), lattiq::ScalarValue(annotation.entry_key))));
    // An absent id is stored as null, so the field is overwritten when an annotation loses its
    // parent.
    TRY(put_string_or_null(map, "parent_id", annotation.parent_id));
    TRY(put_string_or_null(map, "author_person_id", annotation.author_person_id));
    TRY(checked(handle_.put(map, std::string("author_label"), lattiq::ScalarValue(annotation.author_label))));
    // The one field held as a text object, so that two people's edits of it can merge; for the
    // others, one whole value wins.
    TRY(put_or_update_text(map, "body", annotation.body));
    TRY(checked(handle_.put(map, std::string("resolved"), lattiq::ScalarValue(annotation.resolved))));
    return checked(handle_.put(map, std::string("created_at"), lattiq::ScalarValue(annotation.created_at)));
}

// Calls `read` with the key and the object id of each entry, and stops at the first failure, which
// it returns. A document without the collection counts as one without entries.
template <class Read>
Result<> LocaleDoc::for_each_entry(EntryCollection collection, Read read) const {
    TRY_ASSIGN(const std::optional<ExId> map, child(ExId{}, collection_name(collection), lattiq::ObjType::Map));
    if (!map)
        return {};
    // One pass over the collection: a lookup of each key would seek through the whole map again.
    TRY_ASSIGN(const std::vector<lattiq::MapEntry> entries, checked(handle_.map_entries(*map)));
    for (const lattiq::MapEntry& entry : entries) {
        // A value that is not a map cannot be an entry and is passed over without an error.
        if (object_type(entry.value) == lattiq::ObjType::Map)
            TRY(read(entry.key, entry.value.id));
    }
    return {};
}

// The forgiving read: a missing file or body becomes an empty string, and a comment that is not
// text becomes none. The result thus cannot tell an incomplete entry from one with empty fields;
// `read_stored_entries` can.
Result<OrderedMap<std::string, EntryDocValue>> LocaleDoc::read_entry_map(EntryCollection collection) const {
    OrderedMap<std::string, EntryDocValue> entries;
    TRY(for_each_entry(collection, [&](const std::string& key, const ExId& entry) -> Result<> {
        EntryDocValue value;
        value.file = read_string(entry, "file").value_or("");
        TRY_ASSIGN(const std::optional<std::string> body, read_text(entry, "body"));
        value.body = body.value_or("");
        TRY_ASSIGN(value.comment, read_text(entry, "comment"));
        TRY_ASSIGN(const std::optional<ExId> attributes, child(entry, "attributes", lattiq::ObjType::Map));
        if (attributes) {
            for (const std::string& name : handle_.keys(*attributes)) {
                TRY_ASSIGN(std::optional<std::string> text, read_text(*attributes, name));
                // An attribute without text is left out, where `read_exact_entry` would turn down
                // the whole entry.
                if (text)
                    value.attributes.emplace(name, std::move(*text));
            }
        }
        entries.emplace(key, std::move(value));
        return {};
    }));
    return entries;
}

Result<OrderedMap<std::string, StoredEntryDoc>> LocaleDoc::read_stored_entries(EntryCollection collection) const {
    OrderedMap<std::string, StoredEntryDoc> entries;
    TRY(for_each_entry(collection, [&](const std::string& key, const ExId& entry) -> Result<> {
        // All the fields in one read, to be searched in memory, rather than one lookup in the
        // document for each field.
        TRY_ASSIGN(const std::vector<lattiq::MapEntry> fields, checked(handle_.map_entries(entry)));
        TRY_ASSIGN(StoredEntryDoc stored, read_exact_entry(fields));
        entries.emplace(key, std::move(stored));
        return {};
    }));
    return entries;
}

// Gives the file name alone, with no `value`, for an entry of any other shape, and fails only
// where the document cannot be read. Callers can so tell an entry that has to be written again
// from one that already is as `upsert_entry` would leave it.
Result<StoredEntryDoc> LocaleDoc::read_exact_entry(const std::vector<lattiq::MapEntry>& fields) const {
    const auto field = [&](std::string_view name) -> const lattiq::TaggedValue* {
        // The binary search relies on `map_entries` giving the fields in key order. A name that is
        // absent lands on the next greater key or the end, hence both tests.
        const auto found = std::ranges::lower_bound(fields, name, {}, &lattiq::MapEntry::key);
        return found != fields.end() && found->key == name ? &found->value : nullptr;
    };
    const lattiq::TaggedValue* const file = field("file");
    const std::string* const file_name = file ? string_of(*file) : nullptr;
    // Kept even where the rest is not exact, so that the entry can still be assigned to its file;
    // empty where the file is no string.
    StoredEntryDoc stored{.file = file_name ? *file_name : std::string()};
    // What `upsert_entry` writes: the file as a string, texts as text objects, the attributes in their own map, and
    // no comment as null.
    const lattiq::TaggedValue* const body = field("body");
    const lattiq::TaggedValue* const attributes = field("attributes");
    const lattiq::TaggedValue* const comment = field("comment");
    // The comment has to be present but may be null, so its type is looked at only further down.
    if (!file_name || !body || object_type(*body) != lattiq::ObjType::Text || !attributes ||
        object_type(*attributes) != lattiq::ObjType::Map || !comment)
        return stored;
    EntryDocValue value{.file = *file_name};
    TRY_ASSIGN(value.body, checked(handle_.text(body->id)));
    TRY_ASSIGN(const std::vector<lattiq::MapEntry> texts, checked(handle_.map_entries(attributes->id)));
    for (const lattiq::MapEntry& text : texts) {
        // A single attribute that is not text makes the whole entry inexact, and those read before
        // it are dropped.
        if (object_type(text.value) != lattiq::ObjType::Text)
            return stored;
        TRY_ASSIGN(std::string content, checked(handle_.text(text.value.id)));
        value.attributes.emplace(text.key, std::move(content));
    }
    // Three cases: a text gives the comment, a null leaves it empty, and anything else, such as a
    // plain string, makes the entry inexact.
    if (object_type(*comment) == lattiq::ObjType::Text) {
        TRY_ASSIGN(value.comment, checked(handle_.text(comment->id)));
    } else if (const auto* scalar = std::get_if<lattiq::ScalarValue>(&comment->value);
               !scalar || !std::holds_alternative<lattiq::Null>(*scalar)) {
        return stored;
    }
    // Set only after every field has passed, so a present `value` means that the whole entry was
    // exact.
    stored.value = std::move(value);
    return stored;
}

Result<std::int64_t> insert_locale_doc(sql::Database& database, std::int64_t project_id, std::string_view locale,
                                       const DocSnapshot& snapshot) {
    // The row comes before the snapshot, which is stored under the row's id. The count starts at
    // 0, as the snapshot already holds what the new document contains.
    TRY(database.execute("INSERT INTO lattiq_docs (project_id, locale, heads, change_count, updated_at) "
                         "VALUES (?1, ?2, ?3, 0, ?4)",
                         {project_id, locale, snapshot.heads, now_epoch_ms()}));
    // Has to be read before the snapshot is stored, as an insert there could change the last row
    // id.
    const std::int64_t id = database.last_insert_rowid();
    TRY(insert_snapshot(database, kLocaleDocTables, id, snapshot));
    return id;
}

Result<LoadedLocaleDoc> load_or_create_locale_doc(sql::Database& database, std::int64_t project_id,
                                                  std::string_view locale, SourceFormat format) {
    TRY_ASSIGN(const std::optional<std::int64_t> doc_id,
               database.query_optional("SELECT id FROM lattiq_docs WHERE project_id = ?1 AND locale = ?2",
                                       {project_id, locale}, [](sql::Row& row) { return row.integer(); }));
    if (doc_id) {
        TRY_ASSIGN(std::optional<LoadedDoc> loaded, load_stored_doc(database, kLocaleDocTables, *doc_id));
        // A row whose document cannot be found is an error. Creating a new one here would put an
        // empty document in place of a locale that should have content.
        if (!loaded)
            return fail(sql::Database::no_rows_error());
        return LoadedLocaleDoc{LocaleDoc(std::move(loaded->handle)), *doc_id, loaded->change_count,
                               loaded->last_change_row};
    }
    TRY_ASSIGN(LocaleDoc doc, LocaleDoc::create(format));
    // Taken before the document is moved into the result, and stored at once, so that a new
    // document has its row before its first edit.
    const DocSnapshot snapshot = doc.save_snapshot();
    TRY_ASSIGN(const std::int64_t id, insert_locale_doc(database, project_id, locale, snapshot));
    return LoadedLocaleDoc{std::move(doc), id, 0};
}

// Where storing fails, it returns before the handle is moved, and `loaded` still holds its
// document.
Result<std::optional<lattiq::ChangeHash>> persist_locale_doc_commit(sql::Database& database, LoadedLocaleDoc& loaded,
                                                                    const ChangeAuthor& author,
                                                                    const std::optional<std::string>& message) {
    TRY_ASSIGN(std::optional<lattiq::ChangeHash> hash,
               persist_doc_commit(database, kLocaleDocTables, loaded.doc_id, loaded.doc, loaded.change_count, author,
                                  message));
    // The handle moves out of `loaded`, whether or not there was a hash to return. The caller must
    // not edit or read `loaded.doc` after this and has to load the document again.
    keep_stored_doc(database, kLocaleDocTables, loaded.doc_id,
                    LoadedDoc{std::move(loaded.doc.handle()), 0, loaded.last_change_row});
    return hash;
}

} // namespace tarvelin
