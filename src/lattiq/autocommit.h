#pragma once

#include "lattiq/bytes.h"
#include "lattiq/change.h"
#include "lattiq/error.h"
#include "lattiq/ids.h"
#include "lattiq/options.h"
#include "lattiq/value.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lattiq {

class Lattiq;
namespace hydrate {
struct Value;
}

/// A document that manages its own transactions: the first edit opens one, and committing, saving, loading more or
/// asking for the heads turns it into a change. Reads see the open transaction's edits.
///
/// `ExId{}` is the root map. A `Prop` is a key or an index. One thread at a time may use a handle.
class AutoCommit {
public:
    /// An empty document with a random actor.
    AutoCommit();
    explicit AutoCommit(Lattiq document);
    AutoCommit(AutoCommit&&) noexcept;
    AutoCommit& operator=(AutoCommit&&) noexcept;
    ~AutoCommit();

    /// Loads and verifies saved bytes, all of which must be sound. The handle has a random actor and no save point.
    /// `change_hashes`, as `change_hashes()` gave them when the bytes were saved, spare the load rebuilding every
    /// change to hash it.
    static Result<AutoCommit> load(ByteView bytes, std::span<const ChangeHash> change_hashes = {});

    /// Applies the changes in `bytes` that are new and returns the number of rows they added. A chunk that cannot be
    /// read ends the bytes with a warning; a change that cannot be applied fails the call and nothing is applied.
    Result<size_t> load_incremental(ByteView bytes);
    /// The same for several saves, merged in one pass.
    Result<size_t> load_incremental_batch(std::span<const Bytes> saves);

    /// The whole document. Moves the save point to the current heads.
    Bytes save(SaveOptions options = {});
    /// The changes since the save point, or all of them if there is none. Moves the save point.
    Bytes save_incremental();
    /// The changes that `heads` do not cover.
    Bytes save_after(std::span<const ChangeHash> heads);

    /// The hash of the new change; nothing if there were no edits.
    std::optional<ChangeHash> commit() { return commit_with({}); }
    std::optional<ChangeHash> commit_with(const CommitOptions& options);
    struct CommittedChange {
        ChangeHash hash;
        /// The change's chunk, which `save_after` the heads before the commit gives too.
        Bytes bytes;
    };
    /// Commits as `commit_with` does, and keeps the chunk that the commit wrote rather than writing it again.
    std::optional<CommittedChange> commit_change(const CommitOptions& options);

    /// Ascending.
    std::vector<ChangeHash> get_heads();
    bool has_change(const ChangeHash& hash) const;

    /// The actor that writes this handle's changes.
    const ActorId& actor() const;
    void set_actor(ActorId actor);

    /// Reads and writes at `heads` from now on, or at the current state again when given none.
    void set_isolation(std::optional<std::vector<ChangeHash>> heads);

    /// The winning value at `prop`, if there is one.
    Result<std::optional<TaggedValue>> get(const ExId& obj, const Prop& prop) const;
    /// In byte order. Empty for an id that names no object.
    std::vector<std::string> keys(const ExId& obj) const;
    /// Each key of a map with its winning value, in byte order: one pass where `get` for each key would seek anew.
    Result<std::vector<MapEntry>> map_entries(const ExId& obj) const;
    /// Each element of a list, in its order: one pass where `get` for each index would seek anew.
    Result<std::vector<TaggedValue>> list_values(const ExId& obj) const;
    Result<std::string> text(const ExId& obj) const;
    /// 0 for an id that names no object.
    size_t length(const ExId& obj) const;

    /// Does nothing if `value` is already the only value there.
    Result<> put(const ExId& obj, const Prop& prop, ScalarValue value);
    /// Replaces the value at `prop` by a new, empty object.
    Result<ExId> put_object(const ExId& obj, const Prop& prop, ObjType type);
    Result<> insert(const ExId& obj, size_t index, ScalarValue value);
    Result<ExId> insert_object(const ExId& obj, size_t index, ObjType type);
    /// Inserts `values` into a list at `index`, each after the one before, with the operations of one `insert` per
    /// value but in one splice of the columns.
    Result<> insert_all(const ExId& obj, size_t index, std::span<const hydrate::Value> values);
    /// Deletes a key, which need not exist, or an element.
    Result<> remove(const ExId& obj, const Prop& prop);
    /// Turns a text object into `text` with the fewest insertions and deletions.
    Result<> update_text(const ExId& obj, std::string_view text);
    /// Deletes `deleted` units of a text or list at `index`, a negative count those before it, and inserts `text`
    /// there, one element per character.
    Result<> splice_text(const ExId& obj, size_t index, int64_t deleted, std::string_view text);
    Result<> increment(const ExId& obj, const Prop& prop, int64_t amount);

    /// Applies changes received from another replica; those whose dependencies are missing wait.
    Result<> apply_changes(std::vector<Change> changes);
    /// Takes in the changes of another document that this one lacks.
    Result<> merge(AutoCommit& other);

    /// Takes back the edits of the open transaction and returns their number.
    size_t rollback();
    /// The number of operations in the open transaction.
    size_t pending_ops() const;

    /// Includes the edits of the open transaction.
    const Lattiq& document() const;

    /// The changes after the save point, empty when there is none yet.
    const std::vector<ChangeHash>& save_heads() const;

private:
    struct State;

    std::unique_ptr<State> state_;
};

} // namespace lattiq
