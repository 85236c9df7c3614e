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

private:
    std::array<Entries, 2> entries_;
    std::vector<std::string> file_names_;
    StringMap<std::uint32_t> file_ids_;
    /// By file, of messages and of terms.
    std::vector<std::array<std::size_t, 2>> counts_;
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

/// Keeps the digest of the documents at `heads`, for the last few documents of the process.
void keep_doc_digest(std::span<const lattiq::ChangeHash> heads, LocaleDocDigest digest);
/// Lets go of the digests but those of the documents that `keep_recent_stored_docs` keeps, the most recent. Made beside
/// their documents, entry by entry, a digest left alone keeps the pages of its let-go document from the system.
void keep_recent_doc_digests();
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
