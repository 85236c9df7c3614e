/*
 * Condenses a locale's document into one 64-bit FNV-1a digest per entry plus entry counts per
 * file, and caches the result under the document's heads. A digest is built by read, changed
 * through place and erase, and handed over with keep_doc_digest and take_doc_digest. Digests in
 * the cache may be packed into a few flat arrays to save memory, and are unpacked again when
 * taken. Since the heads identify the document's state, stored_doc_heads_where can answer
 * questions about it from the stored heads and the cache, without loading the document.
 */
#include "core/storage/documents/locale_doc_digest.h"

#include "base/fnv.h"
#include "base/lru_cache.h"

#include <algorithm>
#include <variant>

namespace tarvelin {
namespace {

// The length goes in before the text, so neighbouring texts cannot run together: "ab" then "c"
// hashes a different sequence from "a" then "bc".
std::uint64_t add(std::uint64_t state, std::string_view text) {
    return fnv1a(text, fnv1a_step(state, text.size()));
}

// The count in front marks where one list ends and the next begins, which layout_digest needs for
// its two lists in a row.
std::uint64_t add(std::uint64_t state, std::span<const std::string> texts) {
    state = fnv1a_step(state, texts.size());
    for (const std::string& text : texts)
        state = add(state, text);
    return state;
}

// The raw hash bytes are joined in the order given, without sorting, so the same heads in another
// order make another key. The order must match that of the heads column, whose bytes are used
// directly as a key further down.
std::string heads_key(std::span<const lattiq::ChangeHash> heads) {
    std::string key;
    key.reserve(heads.size() * 32);
    for (const lattiq::ChangeHash& head : heads)
        key.append(reinterpret_cast<const char*>(head.bytes.data()), head.bytes.size());
    return key;
}

/// As the last syncs left it, or packed once the program was quiet.
using KeptDigest = std::variant<LocaleDocDigest, PackedDocDigest>;

/// Digests by the heads of their document, one for each locale of a large project or two.
LruCache<KeptDigest>& kept_digests() {
    // Never destroyed: pool threads may still use it while the program ends.
    static auto& kept = *new LruCache<KeptDigest>(32);
    return kept;
}

LocaleDocDigest unpacked(KeptDigest kept) {
    if (auto* packed = std::get_if<PackedDocDigest>(&kept))
        return LocaleDocDigest::unpack(*packed);
    return std::get<LocaleDocDigest>(std::move(kept));
}

} // namespace

std::size_t LocaleDocDigest::count_in(EntryCollection collection, std::string_view file) const {
    const auto found = file_ids_.find(file);
    return found == file_ids_.end() ? 0 : counts_[found->second][static_cast<std::size_t>(collection)];
}

// Moves an entry to a file and keeps the counts right: the old file loses one, the new file gains
// one. An entry whose file id lies outside counts_ has not been counted yet, so nothing is
// subtracted for it.
void LocaleDocDigest::place(EntryCollection collection, Entry& entry, std::string_view file,
                            std::optional<std::uint64_t> value) {
    const auto kind = static_cast<std::size_t>(collection);
    if (entry.file < counts_.size())
        --counts_[entry.file][kind];
    // A new file takes the next free index as its id, and both vectors grow together, so id 2
    // stands for file_names_[2] and counts_[2].
    auto [id, added] = file_ids_.try_emplace(std::string(file), static_cast<std::uint32_t>(file_names_.size()));
    if (added) {
        file_names_.emplace_back(file);
        counts_.emplace_back();
    }
    ++counts_[id->second][kind];
    entry = {id->second, value.has_value(), value.value_or(0)};
}

// The count is lowered first, because the entry's file can no longer be read once it is erased.
// The file keeps its name and id even at a count of zero, so the ids in other entries stay valid.
LocaleDocDigest::Entries::iterator LocaleDocDigest::erase(EntryCollection collection, Entries::iterator entry) {
    if (entry->second.file < counts_.size())
        --counts_[entry->second.file][static_cast<std::size_t>(collection)];
    return of(collection).erase(entry);
}

Result<LocaleDocDigest> LocaleDocDigest::read(const LocaleDoc& doc) {
    LocaleDocDigest digest;
    for (const EntryCollection collection : {EntryCollection::Messages, EntryCollection::Terms}) {
        using Stored = OrderedMap<std::string, StoredEntryDoc>;
        TRY_ASSIGN(Stored stored, doc.read_stored_entries(collection));
        Entries& entries = digest.of(collection);
        entries.reserve(stored.size());
        for (auto& [key, entry] : stored) {
            // An entry without a value still counts towards its file, but place marks it as not
            // exact and stores 0 for its digest.
            const std::optional<std::uint64_t> value =
                entry.value ? std::optional(digest_of(*entry.value)) : std::nullopt;
            digest.place(collection, entries[key], entry.file, value);
        }
    }
    return digest;
}

PackedDocDigest LocaleDocDigest::pack() const {
    PackedDocDigest packed{.files = {files.begin(), files.end()}, .file_names = file_names_, .counts = counts_};
    std::size_t bytes = 0;
    // The key lengths are summed first so that the joined string is allocated once.
    for (const Entries& entries : entries_) {
        for (const auto& [key, entry] : entries)
            bytes += key.size();
    }
    packed.keys.reserve(bytes);
    packed.entries.reserve(entries_[0].size() + entries_[1].size());
    for (const EntryCollection collection : {EntryCollection::Messages, EntryCollection::Terms}) {
        for (const auto& [key, entry] : of(collection)) {
            // Keys stand end to end in one string, and an entry records just where its own key
            // ends: "ab" and "cde" give "abcde" with the ends 2 and 5.
            packed.keys += key;
            packed.entries.push_back(
                {static_cast<std::uint32_t>(packed.keys.size()), entry.file, entry.value, entry.exact, collection});
        }
    }
    return packed;
}

LocaleDocDigest LocaleDocDigest::unpack(const PackedDocDigest& packed) {
    LocaleDocDigest digest;
    digest.files = {packed.files.begin(), packed.files.end()};
    digest.file_names_ = packed.file_names;
    // The ids are rebuilt from the positions of the names, since the counts and the entries refer
    // to files by those positions.
    for (std::uint32_t id = 0; id < digest.file_names_.size(); ++id)
        digest.file_ids_.emplace(digest.file_names_[id], id);
    digest.counts_ = packed.counts;
    const auto terms = static_cast<std::size_t>(
        std::ranges::count(packed.entries, EntryCollection::Terms, &PackedDocDigest::Entry::collection));
    digest.of(EntryCollection::Messages).reserve(packed.entries.size() - terms);
    digest.of(EntryCollection::Terms).reserve(terms);
    // Where a key begins is where the one before it ended: the ends 2 and 5 cut "abcde" into "ab"
    // and "cde". This runs on across both collections, so the entries must be walked in the order
    // they were packed.
    std::uint32_t begin = 0;
    for (const PackedDocDigest::Entry& entry : packed.entries) {
        digest.of(entry.collection)
            .emplace(packed.keys.substr(begin, entry.key_end - begin), Entry{entry.file, entry.exact, entry.value});
        begin = entry.key_end;
    }
    return digest;
}

std::uint64_t digest_of(const EntryDocValue& value) {
    return entry_digest(value.file, value.body, value.attributes, value.comment);
}

// Attributes are hashed in the map's order, so the same attributes in another order give another
// digest. Their number goes in first, to set them apart from the comment that follows.
std::uint64_t entry_digest(std::string_view file, std::string_view body,
                           const OrderedMap<std::string, std::string>& attributes,
                           const std::optional<std::string>& comment) {
    std::uint64_t state = add(add(kFnvOffsetBasis, file), body);
    state = fnv1a_step(state, attributes.size());
    for (const auto& [name, text] : attributes)
        state = add(add(state, name), text);
    // The leading 1 or 0 tells an empty comment from an absent one.
    return comment ? add(fnv1a_step(state, 1), *comment) : fnv1a_step(state, 0);
}

std::uint64_t digest_of(const FileDocMeta& meta) {
    return layout_digest(meta.is_flat_file, meta.resource_comments, meta.entry_order);
}

std::uint64_t layout_digest(bool is_flat_file, std::span<const std::string> resource_comments,
                            std::span<const std::string> entry_order) {
    const std::uint64_t state = fnv1a_step(kFnvOffsetBasis, is_flat_file ? 1 : 0);
    return add(add(state, resource_comments), entry_order);
}

void keep_doc_digest(std::span<const lattiq::ChangeHash> heads, LocaleDocDigest digest) {
    kept_digests().keep(heads_key(heads), std::move(digest));
}

void pack_kept_doc_digests() {
    kept_digests().remake_but_newest(kDocsKeptWhenQuiet, [](KeptDigest& kept) {
        // Digests that are already packed are left alone, so calling this repeatedly does no harm.
        if (const auto* digest = std::get_if<LocaleDocDigest>(&kept))
            kept = digest->pack();
    });
}

Result<> keep_locale_doc_longest(sql::Database& database, std::int64_t project_id, std::string_view locale) {
    struct Stored {
        std::int64_t id;
        sql::Blob heads;
    };
    TRY_ASSIGN(const std::optional<Stored> stored,
               database.query_optional("SELECT id, heads FROM lattiq_docs WHERE project_id = ?1 AND locale = ?2",
                                       {project_id, locale}, [](sql::Row& row) {
                                           return Stored{row.integer(), row.blob()};
                                       }));
    // A locale that has no stored document is not an error; there is simply nothing to keep.
    if (!stored)
        return {};
    keep_stored_doc_longest(database, kLocaleDocTables, stored->id);
    // The stored heads are those the digest is kept under, one after another.
    kept_digests().touch(std::string(stored->heads.begin(), stored->heads.end()));
    return {};
}

// Returns the stored heads if a digest is cached for them and the condition holds for it. An empty
// result does not prove the condition false, as it also stands for a missing document, unusable
// heads or a digest that is not in the cache.
Result<std::vector<lattiq::ChangeHash>>
stored_doc_heads_where(sql::Database& database, std::int64_t project_id, std::string_view locale,
                       const std::function<bool(const LocaleDocDigest&)>& holds) {
    TRY_ASSIGN(const std::optional<sql::Blob> stored,
               database.query_optional("SELECT heads FROM lattiq_docs WHERE project_id = ?1 AND locale = ?2",
                                       {project_id, locale}, [](sql::Row& row) { return row.blob(); }));
    // The heads must divide into whole hashes: with 32-byte hashes, 64 bytes are two heads, while
    // 70 bytes count as none.
    if (!stored || stored->empty() || stored->size() % sizeof(lattiq::ChangeHash::bytes) != 0)
        return std::vector<lattiq::ChangeHash>();
    const std::string key(stored->begin(), stored->end());
    std::optional<KeptDigest> kept = kept_digests().take(key);
    if (!kept)
        return std::vector<lattiq::ChangeHash>();
    const auto* digest = std::get_if<LocaleDocDigest>(&*kept);
    const bool held = digest ? holds(*digest) : holds(LocaleDocDigest::unpack(std::get<PackedDocDigest>(*kept)));
    // The digest goes back before the outcome is looked at, so it stays cached when the condition
    // fails too. It returns in the form it had, since a packed one was unpacked into a temporary
    // just for the check.
    kept_digests().keep(key, std::move(*kept));
    if (!held)
        return std::vector<lattiq::ChangeHash>();
    std::vector<lattiq::ChangeHash> heads(stored->size() / sizeof(lattiq::ChangeHash::bytes));
    for (std::size_t i = 0; i < heads.size(); ++i)
        std::copy_n(stored->begin() + static_cast<std::ptrdiff_t>(i * heads[i].bytes.size()), heads[i].bytes.size(),
                    heads[i].bytes.begin());
    return heads;
}

// The caller gets a digest it can work on, whether it was cached packed or not, and nullopt if
// none is cached for exactly these heads.
std::optional<LocaleDocDigest> take_doc_digest(std::span<const lattiq::ChangeHash> heads) {
    std::optional<KeptDigest> kept = kept_digests().take(heads_key(heads));
    if (!kept)
        return std::nullopt;
    return unpacked(std::move(*kept));
}

} // namespace tarvelin
