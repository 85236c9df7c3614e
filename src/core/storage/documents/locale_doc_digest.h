#pragma once

#include "base/ordered_map.h"
#include "core/storage/documents/locale_document.h"
#include "lattiq/ids.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What a sync knows that a locale document holds, so that a sync after a one-key edit need not read every entry
// again. A document's state follows from its heads alone, so what was true of it at some heads is true of every
// document at those heads.

namespace tarvelin {

struct PackedDocDigest;

struct LocaleDocDigest {
    /// Small, as one is kept for each of many documents of 10,000 entries.
    struct Entry {
        /// Into the names of the files that the digest has met; none for an entry not placed yet.
        std::uint32_t file = UINT32_MAX;
        /// Whether the document holds the value just as `upsert_entry` writes it, and the digest of that value.
        bool exact = false;
        std::uint64_t value = 0;

        /// Whether the document holds the value of this digest just as `upsert_entry` writes it, so that writing it
        /// would add nothing.
        bool holds(std::uint64_t written) const { return exact && value == written; }
    };
    using Entries = StringMap<Entry>;
    /// Of the layout last written for each file; a file not here is written once.
    StringMap<std::uint64_t> files;

    /// To be changed through `place` and `erase` only, which keep the count of each file's entries.
    Entries& of(EntryCollection collection) { return entries_[static_cast<std::size_t>(collection)]; }
    const Entries& of(EntryCollection collection) const { return entries_[static_cast<std::size_t>(collection)]; }
    bool in_file(const Entry& entry, std::string_view file) const {
        return entry.file < file_names_.size() && file_names_[entry.file] == file;
    }
    /// How many entries of the collection lie in the file, without looking at them.
    std::size_t count_in(EntryCollection collection, std::string_view file) const;
    /// Puts an entry of the collection, one of `of(collection)`, in the file with that value.
    void place(EntryCollection collection, Entry& entry, std::string_view file, std::optional<std::uint64_t> value);
    Entries::iterator erase(EntryCollection collection, Entries::iterator entry);

    /// Every entry of the document, which holds no open edits.
    static Result<LocaleDocDigest> read(const LocaleDoc& doc);

    /// The digest in a few blocks, to be kept long, and made again from them.
    PackedDocDigest pack() const;
    static LocaleDocDigest unpack(const PackedDocDigest& packed);

private:
    std::array<Entries, 2> entries_;
    std::vector<std::string> file_names_;
    StringMap<std::uint32_t> file_ids_;
    /// By file, of messages and of terms.
    std::vector<std::array<std::size_t, 2>> counts_;
};

/// A digest as a kept one waits for its next use: its keys' bytes one after another and 24 bytes an entry, where the
/// maps held some 110 an entry in blocks of their own.
struct PackedDocDigest {
    struct Entry {
        /// Where the key ends in `keys`, where the next begins.
        std::uint32_t key_end = 0;
        std::uint32_t file = UINT32_MAX;
        std::uint64_t value = 0;
        bool exact = false;
        EntryCollection collection = EntryCollection::Messages;
    };
    std::string keys;
    std::vector<Entry> entries;
    std::vector<std::pair<std::string, std::uint64_t>> files;
    std::vector<std::string> file_names;
    std::vector<std::array<std::size_t, 2>> counts;
};

/// 64-bit FNV-1a over the fields, each with its length.
std::uint64_t digest_of(const EntryDocValue& value);
/// The same of a value's parts, where they lie.
std::uint64_t entry_digest(std::string_view file, std::string_view body,
                           const OrderedMap<std::string, std::string>& attributes,
                           const std::optional<std::string>& comment);
std::uint64_t digest_of(const FileDocMeta& meta);
std::uint64_t layout_digest(bool is_flat_file, std::span<const std::string> resource_comments,
                            std::span<const std::string> entry_order);

/// Keeps the digest of the documents at `heads`, for the last 32 documents of the process: every locale of a large
/// project or two.
void keep_doc_digest(std::span<const lattiq::ChangeHash> heads, LocaleDocDigest digest);
/// Keeps every digest, so that the first edit of a locale whose document `keep_recent_stored_docs` let go loads that
/// document but no longer reads each of its entries again, some two fifths of that edit's work at 10,000 entries. The
/// digests of the documents let go are packed (`PackedDocDigest`): apart from those documents' blocks, which they would
/// otherwise keep from the system, and at a third of their size.
void pack_kept_doc_digests();
/// Makes the kept document of the project's locale and its digest, where they are kept, the most recent, so that they
/// stay when the others go: the locale that the window shows is the one its next edit most likely goes to, and
/// loading its document and digest again would cost that edit more than the rest of it in a large project.
Result<> keep_locale_doc_longest(sql::Database& database, std::int64_t project_id, std::string_view locale);
/// The heads of the project's locale's document as stored, where the digest kept for those heads says `holds` of it:
/// whoever finds the document at those heads again knows that `holds` is true of it. None where no digest is kept for
/// them, or it says no.
Result<std::vector<lattiq::ChangeHash>>
stored_doc_heads_where(sql::Database& database, std::int64_t project_id, std::string_view locale,
                       const std::function<bool(const LocaleDocDigest&)>& holds);
/// What was kept for `heads`, taken out.
std::optional<LocaleDocDigest> take_doc_digest(std::span<const lattiq::ChangeHash> heads);

} // namespace tarvelin
