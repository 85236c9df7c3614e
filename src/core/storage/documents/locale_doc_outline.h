#pragma once

#include "base/ordered_map.h"
#include "core/storage/documents/locale_doc_digest.h"
#include "core/storage/documents/locale_document.h"
#include "lattiq/ids.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What an edit of the bodies of a few entries needs of a locale document that is no longer kept in memory: the heads
// it builds on, the next counter, the actors, and for each entry the id of its body's text and of each of the text's
// characters. A change made from it is the one that loading the document and editing it would make, byte for byte,
// at a few hundred bytes an entry where the document took some kilobytes and a load of a large locale a fifth of a
// second.

namespace tarvelin {

class LocaleDocOutline {
public:
    /// The outline of a document that holds no open edits, for changes of `actor`, which the document has not met
    /// or has met only as its own.
    static LocaleDocOutline of(const lattiq::AutoCommit& handle, const lattiq::ActorId& actor);

    /// The heads it was made at, as the store keeps them.
    const sql::Blob& heads() const { return heads_; }
    std::span<const lattiq::ChangeHash> head_hashes() const { return head_hashes_; }

private:
    friend class OutlinedEdit;

    /// The characters of a body with consecutive counters of one actor, as one typing makes them.
    struct Run {
        lattiq::OpId first;
        std::uint32_t count = 0;
    };
    /// An entry whose body the outline can edit: only characters, each with its one operation.
    struct Entry {
        lattiq::OpId body;
        std::string text;
        std::vector<Run> runs;
    };
    /// The entries of a collection as read, in key order, one after another: the maps of entries took some three
    /// times the room.
    struct Packed {
        struct Row {
            std::uint32_t key_end = 0;
            std::uint32_t text_end = 0;
            std::uint32_t runs_end = 0;
            lattiq::OpId body;
        };
        std::string keys;
        std::string texts;
        std::vector<Run> runs;
        std::vector<Row> rows;

        void add(std::string_view key, const Entry& entry);
        std::optional<Entry> find(std::string_view key) const;
    };

    std::optional<Entry> find(EntryCollection collection, std::string_view key) const;
    void put(EntryCollection collection, std::string_view key, Entry entry);

    sql::Blob heads_;
    std::vector<lattiq::ChangeHash> head_hashes_;
    /// Sorted, with the actor of its changes among them.
    std::vector<lattiq::ActorId> actors_;
    lattiq::ActorIdx own_ = 0;
    /// Of the own actor's next change.
    std::uint64_t seq_ = 1;
    std::uint32_t max_op_ = 0;
    std::array<Packed, 2> packed_;
    /// The entries edited since it was read.
    std::array<StringMap<Entry>, 2> edited_;
};

/// Edits an outline as `LocaleDoc` edits its document, as far as an outline can: where an edit needs more, it is
/// refused and the outline serves no more, and the document is to be loaded and edited whole.
class OutlinedEdit {
public:
    /// `digest` tells what the document holds of each entry, as it stands before each edit.
    OutlinedEdit(LocaleDocOutline outline, const LocaleDocDigest& digest)
        : outline_(std::move(outline)), digest_(&digest) {}

    /// Only an entry that the digest says is held just as `value` but for its body is edited.
    Result<> upsert_entry(EntryCollection collection, std::string_view key, const EntryDocValue& value);
    Result<> delete_entry(EntryCollection collection, std::string_view key);
    Result<> upsert_file_meta(std::string_view rel_path, const FileDocMeta& meta);

    std::span<const lattiq::ChangeHash> heads() const { return outline_.head_hashes(); }
    /// Whether an edit was refused.
    bool refused() const { return refused_; }

    /// The change of every edit, as `ReplicatedDoc::commit_incremental` makes it; none without edits. The outline
    /// is then at the change's heads.
    std::optional<IncrementalCommit> commit(const std::optional<std::string>& message);
    LocaleDocOutline& outline() { return outline_; }

private:
    /// An operation of the change, with its one predecessor where it deletes a character.
    struct PendingOp {
        lattiq::OpId id;
        lattiq::OpId text;
        lattiq::ElemId key;
        std::string inserted;
        std::optional<lattiq::OpId> deleted;
    };

    Result<> refuse();
    lattiq::OpId next_id() const;

    LocaleDocOutline outline_;
    const LocaleDocDigest* digest_;
    std::vector<PendingOp> ops_;
    bool refused_ = false;
};

/// Keeps the outline of a locale document let go under its place (`stored_doc_place`), for the 32 most recent.
void keep_doc_outline(std::string place, LocaleDocOutline outline);
/// The outline kept under the place, taken out, where it was made at the stored heads.
std::optional<LocaleDocOutline> take_doc_outline(const std::string& place, const sql::Blob& stored_heads);

} // namespace tarvelin
