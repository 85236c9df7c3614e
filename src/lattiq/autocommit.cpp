/*
 * Wraps a document so that edits need no explicit transaction: the first edit opens one and later
 * edits join it. Calls that save, load, merge, report heads or change the actor or isolation first
 * commit what is open, so they work on finished changes. The value reads commit nothing; they pass
 * the document the clock from scope, or null for its current state. Isolation pins both reads and
 * edits to chosen heads, and save_heads marks where the next incremental save begins.
 */
#include "lattiq/autocommit.h"

#include "lattiq/document.h"
#include "lattiq/hydrate.h"
#include "lattiq/transaction/text_diff.h"
#include "lattiq/transaction/transaction.h"

namespace lattiq {

struct AutoCommit::State {
    Lattiq doc;
    std::vector<ChangeHash> save_heads;
    std::optional<TransactionInner> transaction;
    std::optional<std::vector<ChangeHash>> isolation;

    // Hands out the open transaction, or starts one at the isolated heads if there are any. Every
    // editing method goes through here, so edits gather in one transaction until something closes
    // it.
    TransactionInner& open() {
        if (!transaction)
            transaction.emplace(doc.transaction_args(isolation ? &*isolation : nullptr));
        return *transaction;
    }

    std::optional<ChangeHash> close(const CommitOptions& options = {}, Bytes* bytes = nullptr) {
        if (!transaction)
            return std::nullopt;
        // Moved out and cleared before the commit, so the state no longer counts a transaction as
        // open while the document changes.
        TransactionInner open = std::move(*transaction);
        transaction.reset();
        const std::optional<ChangeHash> hash = std::move(open).commit(doc, options, bytes);
        // Isolation follows its own work: when isolated at X, a commit that yields Y makes Y the
        // only isolated head, and the next transaction builds on it. Without a hash the heads stay
        // as they were.
        if (hash && isolation)
            isolation = std::vector{*hash};
        return hash;
    }

    /// The state that reads see.
    std::optional<Clock> scope() const {
        if (!isolation)
            return std::nullopt;
        // An open transaction carries its own scope, which takes precedence over the isolated
        // heads.
        if (transaction)
            return transaction->scope() ? std::optional(*transaction->scope()) : std::nullopt;
        // Isolated at the document's present heads, a read needs no clock, so the cost of building
        // one is avoided.
        if (*isolation == doc.get_heads())
            return std::nullopt;
        return doc.clock_at(*isolation);
    }
};

AutoCommit::AutoCommit() : AutoCommit(Lattiq()) {}

AutoCommit::AutoCommit(Lattiq document) : state_(std::make_unique<State>(State{std::move(document), {}, {}, {}})) {}

// These are defined here because destroying the State behind the unique_ptr needs its full type,
// which only this source has.
AutoCommit::AutoCommit(AutoCommit&&) noexcept = default;
AutoCommit& AutoCommit::operator=(AutoCommit&&) noexcept = default;
AutoCommit::~AutoCommit() = default;

Result<AutoCommit> AutoCommit::load(ByteView bytes, std::span<const ChangeHash> change_hashes) {
    TRY_ASSIGN(Lattiq doc, Lattiq::load(bytes, LoadOptions{.change_hashes = change_hashes}));
    return AutoCommit(std::move(doc));
}

Result<size_t> AutoCommit::load_incremental(ByteView bytes) {
    state_->close();
    return state_->doc.load_incremental(bytes);
}

Result<size_t> AutoCommit::load_incremental_batch(std::span<const Bytes> saves) {
    state_->close();
    // The saves are joined in the given order and loaded by a single call, whose result stands for
    // all of them.
    Bytes joined;
    for (const Bytes& save : saves)
        append_bytes(joined, save);
    return state_->doc.load_incremental(joined);
}

Bytes AutoCommit::save(SaveOptions options) {
    state_->close();
    state_->doc.remove_unused_actors();
    Bytes bytes = state_->doc.save(options);
    // The mark moves only when bytes were produced, so a save that yields nothing does not make
    // later incremental saves skip changes.
    if (!bytes.empty())
        state_->save_heads = state_->doc.get_heads();
    return bytes;
}

Bytes AutoCommit::save_incremental() {
    state_->close();
    Bytes bytes = state_->doc.save_after(state_->save_heads);
    if (!bytes.empty())
        state_->save_heads = state_->doc.get_heads();
    return bytes;
}

// Takes its starting point from the caller and leaves save_heads alone, so it does not disturb the
// run of incremental saves.
Bytes AutoCommit::save_after(std::span<const ChangeHash> heads) {
    state_->close();
    return state_->doc.save_after(heads);
}

std::optional<ChangeHash> AutoCommit::commit_with(const CommitOptions& options) {
    // With nothing open there is nothing to commit, and opening would enter the actor only to remove it again.
    return state_->close(options);
}

std::optional<AutoCommit::CommittedChange> AutoCommit::commit_change(const CommitOptions& options) {
    Bytes bytes;
    const std::optional<ChangeHash> hash = state_->close(options, &bytes);
    if (!hash)
        return std::nullopt;
    return CommittedChange{*hash, std::move(bytes)};
}

// Not a plain read: it commits pending edits first, so that the heads include them. Under
// isolation it gives the isolated heads, not those of the whole document.
std::vector<ChangeHash> AutoCommit::get_heads() {
    state_->close();
    return state_->isolation ? *state_->isolation : state_->doc.get_heads();
}

bool AutoCommit::has_change(const ChangeHash& hash) const {
    return state_->doc.has_change(hash);
}

const ActorId& AutoCommit::actor() const {
    return state_->doc.actor_id();
}

void AutoCommit::set_actor(ActorId actor) {
    // Pending edits are committed under the actor that made them, before the new one takes over.
    state_->close();
    state_->doc.set_actor(std::move(actor));
}

void AutoCommit::set_isolation(std::optional<std::vector<ChangeHash>> heads) {
    // Must come before the assignment: the commit belongs to the old isolation, and close may
    // itself write new heads there, which would otherwise replace the ones passed in.
    state_->close();
    state_->isolation = std::move(heads);
}

Result<std::optional<TaggedValue>> AutoCommit::get(const ExId& obj, const Prop& prop) const {
    const auto scope = state_->scope();
    return state_->doc.get(obj, prop, scope ? &*scope : nullptr);
}

std::vector<std::string> AutoCommit::keys(const ExId& obj) const {
    const auto scope = state_->scope();
    return state_->doc.keys(obj, scope ? &*scope : nullptr);
}

Result<std::vector<MapEntry>> AutoCommit::map_entries(const ExId& obj) const {
    const auto scope = state_->scope();
    return state_->doc.map_entries(obj, scope ? &*scope : nullptr);
}

Result<std::vector<TaggedValue>> AutoCommit::list_values(const ExId& obj) const {
    const auto scope = state_->scope();
    return state_->doc.list_values(obj, scope ? &*scope : nullptr);
}

Result<std::string> AutoCommit::text(const ExId& obj) const {
    const auto scope = state_->scope();
    return state_->doc.text(obj, scope ? &*scope : nullptr);
}

size_t AutoCommit::length(const ExId& obj) const {
    const auto scope = state_->scope();
    return state_->doc.length(obj, scope ? &*scope : nullptr);
}

Result<> AutoCommit::put(const ExId& obj, const Prop& prop, ScalarValue value) {
    return state_->open().put(state_->doc, obj, prop, std::move(value));
}

Result<ExId> AutoCommit::put_object(const ExId& obj, const Prop& prop, ObjType type) {
    return state_->open().put_object(state_->doc, obj, prop, type);
}

Result<> AutoCommit::insert(const ExId& obj, size_t index, ScalarValue value) {
    return state_->open().insert(state_->doc, obj, index, std::move(value));
}

Result<ExId> AutoCommit::insert_object(const ExId& obj, size_t index, ObjType type) {
    return state_->open().insert_object(state_->doc, obj, index, type);
}

Result<> AutoCommit::insert_all(const ExId& obj, size_t index, std::span<const hydrate::Value> values) {
    // A splice that deletes nothing, so all the values go in through one call.
    return state_->open().splice(state_->doc, obj, index, 0, values);
}

Result<> AutoCommit::remove(const ExId& obj, const Prop& prop) {
    return state_->open().remove(state_->doc, obj, prop);
}

Result<> AutoCommit::increment(const ExId& obj, const Prop& prop, int64_t amount) {
    return state_->open().increment(state_->doc, obj, prop, amount);
}

Result<> AutoCommit::splice_text(const ExId& obj, size_t index, int64_t deleted, std::string_view text) {
    return state_->open().splice_text(state_->doc, obj, index, deleted, text);
}

Result<> AutoCommit::update_text(const ExId& obj, std::string_view text) {
    return lattiq::update_text(state_->doc, state_->open(), obj, text);
}

Result<> AutoCommit::apply_changes(std::vector<Change> changes) {
    state_->close();
    return state_->doc.apply_changes(std::move(changes));
}

// Both sides commit first, so that pending edits of the other document are included and the heads
// compared are final. The changes are all decoded before any is applied, so a decoding error
// leaves this document without a part of them.
Result<> AutoCommit::merge(AutoCommit& other) {
    state_->close();
    other.state_->close();
    std::vector<Change> changes;
    const Bytes missing = other.state_->doc.save_after(state_->doc.get_heads());
    for (Input input(missing); !input.empty();) {
        const size_t start = input.position();
        // Parsing serves only to move the input past one chunk, so that its bytes can be cut out.
        // Chunks of 40 and 25 bytes give the slices 0 to 40 and 40 to 65.
        colbin::require(Chunk::parse(input).has_value(), "a document's own changes do not read back");
        TRY_ASSIGN(Change change, Change::from_bytes(ByteView(missing).subspan(start, input.position() - start)));
        changes.push_back(std::move(change));
    }
    return state_->doc.apply_changes(std::move(changes));
}

size_t AutoCommit::rollback() {
    if (!state_->transaction)
        return 0;
    // Taken out of the state as in close, so the next edit opens a fresh transaction; the isolated
    // heads do not change.
    TransactionInner open = std::move(*state_->transaction);
    state_->transaction.reset();
    return std::move(open).rollback(state_->doc);
}

size_t AutoCommit::pending_ops() const {
    return state_->transaction ? state_->transaction->pending_ops() : 0;
}

const Lattiq& AutoCommit::document() const {
    return state_->doc;
}

const std::vector<ChangeHash>& AutoCommit::save_heads() const {
    return state_->save_heads;
}

} // namespace lattiq
