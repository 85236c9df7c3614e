/*
 * Writes the change for an edit of entry bodies from a small extract of a locale document, without
 * the document itself in memory. `LocaleDocOutline::of` takes the extract from a loaded document;
 * `OutlinedEdit` turns the difference of each body into pending operations, and `commit` writes
 * them as one change and moves the outline to its heads. An edited entry goes back into the
 * outline, so that a later edit of the same key builds on it. An edit that the extract cannot
 * express is refused, and from then on nothing is written. Between uses, outlines wait in one
 * cache of the process.
 */
#include "core/storage/documents/locale_doc_outline.h"

#include "base/lru_cache.h"
#include "base/utf8.h"
#include "lattiq/document.h"
#include "lattiq/history/change_writer.h"
#include "lattiq/op_set/tx_op.h"
#include "lattiq/transaction/text_diff.h"

#include <algorithm>

namespace tarvelin {
namespace {

// The names must stay those that `collection_name` gives in locale_document.cpp: under another
// name the map would not be found and its collection would be left empty.
constexpr std::array<std::pair<EntryCollection, const char*>, 2> kCollections{
    {{EntryCollection::Messages, "messages"}, {EntryCollection::Terms, "terms"}}};

// A failed read, a missing key, a scalar and an object of another type all give none, so callers
// need only one test.
std::optional<lattiq::ExId> object_at(const lattiq::AutoCommit& handle, const lattiq::ExId& object,
                                      std::string_view key, lattiq::ObjType type) {
    const auto value = handle.get(object, std::string(key));
    if (!value || !*value)
        return std::nullopt;
    const auto* found = std::get_if<lattiq::ObjType>(&(*value)->value);
    return found && *found == type ? std::optional((*value)->id) : std::nullopt;
}

/// Adds a character to the runs of a body, as the run before it goes on or as a new one.
template <class Run>
void add_character(std::vector<Run>& runs, lattiq::OpId id) {
    // A run goes on only with the very next counter of the same actor: counters 5, 6, 7 make one
    // run of 3 from 5, and a 9 after them begins a new one.
    if (!runs.empty() && runs.back().first.actor == id.actor &&
        runs.back().first.counter + runs.back().count == id.counter)
        ++runs.back().count;
    else
        runs.push_back({id, 1});
}

bool one_character(std::string_view text) {
    // Counted in characters, not bytes: a two-byte "é" passes, while "ab" and the empty string do
    // not.
    return !text.empty() && take_chars(text, 1).size() == text.size();
}

LruCache<LocaleDocOutline>& kept_outlines() {
    // Never destroyed: pool threads may still use it while the program ends.
    static auto& kept = *new LruCache<LocaleDocOutline>(32);
    return kept;
}

} // namespace

// Rows hold only where their parts end, as each part begins where the row before ends: after the
// keys "ab" and "c" the ends are 2 and 3. Keys must be added in ascending order, or the binary
// search of `find` misses them.
void LocaleDocOutline::Packed::add(std::string_view key, const Entry& entry) {
    keys += key;
    texts += entry.text;
    runs.insert(runs.end(), entry.runs.begin(), entry.runs.end());
    rows.push_back({static_cast<std::uint32_t>(keys.size()), static_cast<std::uint32_t>(texts.size()),
                    static_cast<std::uint32_t>(runs.size()), entry.body});
}

std::optional<LocaleDocOutline::Entry> LocaleDocOutline::Packed::find(std::string_view key) const {
    const auto key_of = [&](std::size_t row) {
        const std::uint32_t start = row == 0 ? 0 : rows[row - 1].key_end;
        return std::string_view(keys).substr(start, rows[row].key_end - start);
    };
    std::size_t low = 0;
    std::size_t high = rows.size();
    // Ends with `low` at the first key not less than the one sought, which is `rows.size()` where
    // every key is less or there are no rows. Hence both tests that follow.
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (key_of(middle) < key)
            low = middle + 1;
        else
            high = middle;
    }
    if (low == rows.size() || key_of(low) != key)
        return std::nullopt;
    const Row& row = rows[low];
    const std::uint32_t text_start = low == 0 ? 0 : rows[low - 1].text_end;
    const std::uint32_t runs_start = low == 0 ? 0 : rows[low - 1].runs_end;
    // A copy of the entry's slices: the packed room itself is never edited, and a changed entry
    // goes to `edited_` instead.
    return Entry{row.body, texts.substr(text_start, row.text_end - text_start),
                 std::vector<Run>(runs.begin() + runs_start, runs.begin() + row.runs_end)};
}

std::optional<LocaleDocOutline::Entry> LocaleDocOutline::find(EntryCollection collection, std::string_view key) const {
    const auto index = static_cast<std::size_t>(collection);
    // The edited entry must come first, as the packed one of the same key still has the body from
    // before the edit.
    if (const auto edited = edited_[index].find(key); edited != edited_[index].end())
        return edited->second;
    return packed_[index].find(key);
}

void LocaleDocOutline::put(EntryCollection collection, std::string_view key, Entry entry) {
    edited_[static_cast<std::size_t>(collection)].insert_or_assign(std::string(key), std::move(entry));
}

// Where it returns early, the outline has its heads but no entries. Every edit through it is then
// refused, and the caller falls back to the whole document.
LocaleDocOutline LocaleDocOutline::of(const lattiq::AutoCommit& handle, const lattiq::ActorId& actor) {
    const lattiq::Lattiq& doc = handle.document();
    LocaleDocOutline outline;
    outline.head_hashes_ = doc.get_heads();
    outline.heads_ = encode_heads(outline.head_hashes_);
    outline.max_op_ = doc.history().max_op();
    const std::vector<lattiq::ActorId>& actors = doc.ops().actors();
    // The actors are sorted, so this is the actor's index if the document has met it, and
    // otherwise the index at which it has to be inserted to keep them sorted.
    const auto place = std::ranges::lower_bound(actors, actor);
    const bool met = place != actors.end() && *place == actor;
    outline.own_ = static_cast<lattiq::ActorIdx>(place - actors.begin());
    outline.actors_ = actors;
    // Sequence numbers count an actor's changes from 1: after three own changes the next is 4. A
    // new actor keeps the default of 1.
    if (met)
        outline.seq_ = doc.history().changes_of(outline.own_).size() + 1;
    else
        outline.actors_.insert(outline.actors_.begin() + outline.own_, actor);
    // An actor that has written changes that the heads do not end with would depend on its last one too.
    if (met && outline.seq_ > 1 &&
        std::ranges::find(outline.head_hashes_, doc.history().hash(doc.history().changes_of(outline.own_).back())) ==
            outline.head_hashes_.end())
        return outline;
    // Inserting a new actor moves those behind it up by one: with B put between A and C, C goes
    // from index 1 to 2. The ids read from the document still have the old indexes, so each must
    // pass through here before it is stored.
    const auto renumbered = [&](lattiq::OpId id) { return met ? id : id.with_new_actor(outline.own_); };
    // Indexes count code points in such a document, one character an element.
    if (doc.text_encoding() != lattiq::TextEncoding::UnicodeCodePoint)
        return outline;
    for (const auto& [collection, name] : kCollections) {
        const std::optional<lattiq::ExId> map = object_at(handle, lattiq::ExId{}, name, lattiq::ObjType::Map);
        const auto entries = map ? handle.map_entries(*map) : lattiq::Result<std::vector<lattiq::MapEntry>>();
        if (!map || !entries)
            continue;
        Packed& packed = outline.packed_[static_cast<std::size_t>(collection)];
        // In key order, as the lookups want them.
        for (const lattiq::MapEntry& entry : *entries) {
            const auto* type = std::get_if<lattiq::ObjType>(&entry.value.value);
            if (!type || *type != lattiq::ObjType::Map)
                continue;
            const std::optional<lattiq::ExId> body = object_at(handle, entry.value.id, "body", lattiq::ObjType::Text);
            const auto meta = body ? doc.exid_to_obj(*body) : lattiq::Result<lattiq::ObjMeta>();
            if (!body || !meta)
                continue;
            // An empty body has no operations to visit, so it stays plain and is kept with no text
            // and no runs; text can still be inserted at its start.
            Entry read{renumbered(meta->id.id), {}, {}};
            bool plain = true;
            lattiq::VisibleOps ops = doc.ops().visible_ops(doc.ops().object_range(meta->id), nullptr);
            for (const lattiq::Op* op = ops.next(); op != nullptr && plain; op = ops.next()) {
                // A character written over, a mark or anything but one code point is left to the document.
                plain = op->insert && op->action == lattiq::Action::Set && !op->mark_name &&
                        op->value.type == lattiq::ValueType::Str && one_character(op->value.bytes);
                // One such operation leaves the whole entry out, not just the character: with a
                // gap, indexes into the text would no longer match the character ids.
                if (!plain)
                    break;
                read.text += op->value.bytes;
                add_character(read.runs, renumbered(op->id));
            }
            if (plain)
                packed.add(entry.key, read);
        }
        // Built once and kept long: the room that growing left is given back.
        packed.keys.shrink_to_fit();
        packed.texts.shrink_to_fit();
        packed.runs.shrink_to_fit();
        packed.rows.shrink_to_fit();
    }
    return outline;
}

Result<> OutlinedEdit::refuse() {
    // Refusing is no error, so the result is a success and the caller has to ask `refused()`. The
    // flag is never cleared; operations queued earlier stay, but `commit` will not write them.
    refused_ = true;
    return {};
}

// Counts the operations already queued, so an id must be taken before its own operation is pushed:
// with a highest counter of 40 and two pending, the next is 43.
lattiq::OpId OutlinedEdit::next_id() const {
    return {static_cast<std::uint32_t>(outline_.max_op_ + 1 + ops_.size()), outline_.own_};
}

Result<> OutlinedEdit::upsert_entry(EntryCollection collection, std::string_view key, const EntryDocValue& value) {
    if (refused_)
        return {};
    std::optional<LocaleDocOutline::Entry> entry = outline_.find(collection, key);
    if (!entry)
        return refuse();
    // The document holds the value but for its body, just as `upsert_entry` writes it: its one edit is the body's.
    const LocaleDocDigest::Entries& known = digest_->of(collection);
    const auto found = known.find(key);
    // The digest is taken of the new file, attributes and comment but the outline's present body.
    // A match therefore proves that only the body can differ. It also means that, after an edit,
    // the caller's digest must tell the new value before the same key is edited again.
    if (found == known.end() || !digest_->in_file(found->second, value.file) ||
        !found->second.holds(entry_digest(value.file, entry->text, value.attributes, value.comment)))
        return refuse();
    if (entry->text == value.body)
        return {};
    // The runs spread out to one id for each code point, so that an index into the text is also an
    // index here. The splices below keep it in step with the text as it changes.
    std::vector<lattiq::OpId> characters;
    for (const LocaleDocOutline::Run& run : entry->runs) {
        for (std::uint32_t i = 0; i < run.count; ++i)
            characters.push_back({run.first.counter + i, run.first.actor});
    }
    const lattiq::OpId text = entry->body;
    // What `TransactionInner::splice_text` makes of each step: the characters, each after the one before, or the
    // deletes of those at the index.
    const lattiq::TextSplice splice = [&](std::size_t index, std::size_t deleted,
                                          std::string_view inserted) -> lattiq::Result<> {
        // A new character names the one it follows; the default element stands for the start of
        // the text. Inserting "xy" at index 2 of "abcd" puts x after b, and y after x.
        lattiq::ElemId after = index == 0 ? lattiq::ElemId{} : lattiq::ElemId{characters.at(index - 1)};
        std::size_t at = index;
        for (const std::string_view piece : lattiq::split_elements(lattiq::TextEncoding::UnicodeCodePoint, inserted)) {
            const lattiq::OpId id = next_id();
            ops_.push_back({id, text, after, std::string(piece), std::nullopt});
            characters.insert(characters.begin() + static_cast<std::ptrdiff_t>(at++), id);
            after = lattiq::ElemId{id};
        }
        for (std::size_t i = 0; i < deleted; ++i) {
            // The index stays put, as each erase moves the next character down to it: a step that
            // only deletes two at index 1 of "abcd" takes b, then c.
            const lattiq::OpId gone = characters.at(index);
            ops_.push_back({next_id(), text, lattiq::ElemId{gone}, {}, gone});
            characters.erase(characters.begin() + static_cast<std::ptrdiff_t>(index));
        }
        return {};
    };
    // A diff that fails midway may have queued some of its operations; refusing keeps them out of
    // any change.
    if (!lattiq::diff_text(entry->text, value.body, lattiq::TextEncoding::UnicodeCodePoint, splice))
        return refuse();
    LocaleDocOutline::Entry edited{text, value.body, {}};
    // Runs are built anew, since an edit can split them: a character with counter 9 put in the
    // middle of a run 5 to 8 leaves 5 to 6, 9, and 7 to 8.
    for (const lattiq::OpId id : characters)
        add_character(edited.runs, id);
    outline_.put(collection, key, std::move(edited));
    return {};
}

// The outline knows nothing of an entry beyond its body, so it cannot name the operations that a
// deletion replaces.
Result<> OutlinedEdit::delete_entry(EntryCollection, std::string_view) {
    return refuse();
}

Result<> OutlinedEdit::upsert_file_meta(std::string_view, const FileDocMeta&) {
    return refuse();
}

std::optional<IncrementalCommit> OutlinedEdit::commit(const std::optional<std::string>& message) {
    if (refused_ || ops_.empty())
        return std::nullopt;
    lattiq::BuildChangeMetadata meta;
    meta.message = message && !message->empty() ? message : std::nullopt;
    meta.actor = outline_.own_;
    meta.seq = outline_.seq_;
    // Must equal the counter of the first pending operation, which `next_id` took from the same
    // `max_op_`: from 40, three operations span 41 to 43.
    meta.start_op = std::uint64_t{outline_.max_op_} + 1;
    meta.max_op = outline_.max_op_ + ops_.size();
    // Each write of the change goes through the operations twice, as the commit's writer does.
    const lattiq::ChangeOpSource source = [this](const std::function<void(const lattiq::ChangeOpView&)>& visit) {
        for (const PendingOp& op : ops_) {
            const lattiq::ObjId text{op.text};
            // An insertion replaces nothing and so has no predecessors. A deletion has exactly
            // one, the operation that made the character.
            if (!op.deleted) {
                visit({lattiq::OpFields{op.id, text, lattiq::KeyRef::seq(op.key), lattiq::ScalarRef::text(op.inserted),
                                        std::nullopt, lattiq::Action::Set, true, false},
                       {}});
                continue;
            }
            const lattiq::TxOp deleting = lattiq::TxOp::element(op.id, lattiq::ObjMeta{text, lattiq::ObjType::Text}, 0,
                                                                op.key, lattiq::op::Delete{});
            visit({deleting.fields(), std::span<const lattiq::OpId>(&*op.deleted, 1)});
        }
    };
    std::vector<lattiq::ChangeHash> deps = outline_.head_hashes_;
    // Sorted, so that the order in which the heads were listed has no effect on the bytes written.
    std::ranges::sort(deps);
    lattiq::WrittenChange written = lattiq::write_change_from(meta, deps, source, outline_.actors_);
    IncrementalCommit commit;
    commit.change_hash = written.hash;
    // The size has to be read before the next line moves the bytes away.
    commit.change_size = written.bytes.size();
    commit.change_bytes = loggable_change(std::move(written.bytes));
    // The change depends on all the former heads, so it alone is the head now.
    outline_.head_hashes_ = {written.hash};
    outline_.heads_ = encode_heads(outline_.head_hashes_);
    commit.heads = outline_.heads_;
    commit.actor_id = outline_.actors_[outline_.own_].to_hex_string();
    ++outline_.seq_;
    outline_.max_op_ = static_cast<std::uint32_t>(meta.max_op);
    // Only now, as the writer reads these operations through `source`. Left in place, they would
    // be written again and counted twice by `next_id`, since `max_op_` already includes them.
    ops_.clear();
    return commit;
}

void keep_doc_outline(std::string place, LocaleDocOutline outline) {
    kept_outlines().keep(std::move(place), std::move(outline));
}

std::optional<LocaleDocOutline> take_doc_outline(const std::string& place, const sql::Blob& stored_heads) {
    std::optional<LocaleDocOutline> taken = kept_outlines().take(place);
    // An outline at other heads is dropped for good, as it has already left the cache: a change
    // built on it would miss what the store has gained since.
    if (!taken || taken->heads() != stored_heads)
        return std::nullopt;
    return taken;
}

} // namespace tarvelin
