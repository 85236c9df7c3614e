#pragma once

#include "base/ordered_map.h"
#include "core/storage/locale_document.h"
#include "lattiq/ids.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// What a sync knows that a locale document holds, so that a sync after a one-key edit need not read every entry
// again. A document's state follows from its heads alone, so what was true of it at some heads is true of every
// document at those heads.

namespace tarvelin {

struct LocaleDocDigest {
    struct Entry {
        std::string file;
        /// Of the value, where the document holds it just as `upsert_entry` writes it.
        std::optional<std::uint64_t> value;
    };
    std::array<StringMap<Entry>, 2> entries;
    /// Of the layout last written for each file; a file not here is written once.
    StringMap<std::uint64_t> files;

    StringMap<Entry>& of(EntryCollection collection) { return entries[static_cast<std::size_t>(collection)]; }

    /// Every entry of the document, which holds no open edits.
    static Result<LocaleDocDigest> read(const LocaleDoc& doc);
};

/// 64-bit FNV-1a over the fields, each with its length: the same check that finds a source file unchanged.
std::uint64_t digest_of(const EntryDocValue& value);
std::uint64_t digest_of(const FileDocMeta& meta);

/// Keeps the digest of the documents at `heads`, for the last few documents of the process.
void keep_doc_digest(std::span<const lattiq::ChangeHash> heads, LocaleDocDigest digest);
/// What was kept for `heads`, taken out.
std::optional<LocaleDocDigest> take_doc_digest(std::span<const lattiq::ChangeHash> heads);

} // namespace tarvelin
