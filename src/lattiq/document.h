#pragma once

#include "lattiq/author.h"
#include "lattiq/history/change_graph.h"
#include "lattiq/history/change_queue.h"
#include "lattiq/op_set/op_set.h"
#include "lattiq/options.h"
#include "lattiq/patch_log.h"
#include "lattiq/value.h"

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace lattiq {

struct DocumentChunk;

enum class OnPartialLoad : uint8_t { Ignore, Error };
enum class VerificationMode : uint8_t { Check, DontCheck };
enum class StringMigration : uint8_t { NoMigration, ConvertToText };

struct LoadOptions {
    /// Whether chunks after the first that cannot be read, or changes left waiting, fail the load.
    OnPartialLoad on_partial_load = OnPartialLoad::Error;
    /// Whether a document's stored heads must be those of its rebuilt changes.
    VerificationMode verification_mode = VerificationMode::Check;
    /// Whether strings outside texts become text objects, in one change of the loaded document's actor.
    StringMigration string_migration = StringMigration::NoMigration;
    /// An active log receives the loaded content as events.
    PatchLog* patch_log = nullptr;
    TextEncoding text_encoding = TextEncoding::UnicodeCodePoint;
    std::optional<Author> author;
    /// The hashes of the first chunk's changes, in the order `ChangeGraph::hashes` gave them as it was saved. A
    /// document chunk keeps none, so that its load otherwise rebuilds every change to hash it again; hashes that do
    /// not account for every change or do not give the stored heads are left aside.
    std::span<const ChangeHash> change_hashes{};
};

/// Where a local transaction starts.
struct TransactionArgs {
    std::vector<ChangeHash> deps;
    /// What an isolated transaction reads at.
    std::optional<Clock> scope;
    std::optional<Author> author;
    uint64_t start_op = 1;
    ActorIdx actor = 0;
    uint64_t seq = 1;
};

/// One replicated document: its operations, its history, the changes that wait for their dependencies, and the
/// actor that writes its local changes.
///
/// Every actor index is a position in the sorted actor table of the op set. Outside a transaction every actor in
/// the table has written a change; actors that have not are removed again, the highest index first.
class Lattiq {
public:
    explicit Lattiq(TextEncoding encoding = TextEncoding::UnicodeCodePoint);
    Lattiq(Lattiq&&) noexcept = default;
    Lattiq& operator=(Lattiq&&) noexcept = default;

    /// Loads saved bytes: a run of chunks, as a rule one document chunk and the changes that were still waiting.
    static Result<Lattiq> load(ByteView bytes, const LoadOptions& options = {});
    /// Applies the changes in further saved bytes and returns the number of rows they added. Unreadable bytes end
    /// the input with a warning.
    Result<size_t> load_incremental(ByteView bytes, PatchLog* log = nullptr);
    /// Checks incoming changes, queues them, and applies those whose dependencies are known. On an error nothing
    /// is applied or queued. An active log receives what the applied changes did.
    Result<> apply_changes(std::vector<Change> changes, PatchLog* log = nullptr);
    /// Logs the whole content as events; a log of another document is refused.
    Result<> log_current_state(PatchLog& log) const;

    /// Turns every string value of a map or list into a text object holding it, in one change.
    Result<> convert_scalar_strings_to_text();

    /// The whole document.
    Bytes save(SaveOptions options = {}) const;
    /// The changes that `heads` do not cover, in history order.
    Bytes save_after(std::span<const ChangeHash> heads) const;

    /// Ascending.
    std::vector<ChangeHash> get_heads() const;
    bool has_change(const ChangeHash& hash) const { return history_.contains(hash); }
    const ChangeGraph& history() const { return history_; }
    const ChangeQueue& queue() const { return queue_; }
    const OpSet& ops() const { return ops_; }
    OpSet& ops() { return ops_; }
    TextEncoding text_encoding() const { return ops_.text_encoding(); }

    /// The actor of local changes.
    const ActorId& actor_id() const;
    void set_actor(ActorId actor);
    /// Changes the author; a new author gets a new actor.
    void set_author(std::optional<Author> author);

    Result<ObjMeta> exid_to_obj(const ExId& id) const;
    Result<OpId> exid_to_opid(const ExId& id) const;

    Result<std::optional<TaggedValue>> get(const ExId& obj, const Prop& prop, const Clock* clock) const;
    std::vector<std::string> keys(const ExId& obj, const Clock* clock) const;
    Result<std::vector<MapEntry>> map_entries(const ExId& obj, const Clock* clock) const;
    Result<std::vector<TaggedValue>> list_values(const ExId& obj, const Clock* clock) const;
    Result<std::string> text(const ExId& obj, const Clock* clock) const;
    size_t length(const ExId& obj, const Clock* clock) const;
    Clock clock_at(std::span<const ChangeHash> heads) const { return history_.clock_at(heads); }

    /// Enters the local actor in the table if needed and settles what a new transaction depends on.
    TransactionArgs transaction_args(const std::vector<ChangeHash>* heads = nullptr);
    /// Records a change whose operations are already in the op set.
    void update_history(const Change& change);
    /// Removes the actors without changes, the highest index first.
    void remove_unused_actors();
    /// The index of an actor, entered in the table if it is not there.
    ActorIdx put_actor(const ActorId& actor);
    /// Enters sorted, distinct actors that are not in the table, renumbering the stored indexes once.
    void put_actors(std::span<const ActorId> added);
    void remove_actor(ActorIdx index);

private:
    struct UnusedActor {
        ActorId id;
    };
    using Actor = std::variant<UnusedActor, ActorIdx>;

    static Lattiq from_parts(OpSet ops, ChangeGraph history, Authors authors);
    static Result<Lattiq> load_unlogged(ByteView bytes, const LoadOptions& options);
    /// Applies the changes of a run of chunks and returns the rows they added; a chunk that cannot be read ends the
    /// run with a warning.
    Result<size_t> apply_stream(ByteView bytes, PatchLog* log);
    static Result<Lattiq> reconstruct(const DocumentChunk& doc, VerificationMode mode, TextEncoding encoding,
                                      std::span<const ChangeHash> known_hashes);
    /// Applies `changes`, which passed `check_incoming`, and queues those still waiting.
    Result<> apply_checked(ChangeBatch batch, PatchLog* log);
    Result<ChangeBatch> check_incoming(std::vector<Change> changes);

    ChangeQueue queue_;
    ChangeGraph history_;
    Authors authors_;
    OpSet ops_;
    Actor actor_;
    std::optional<Author> author_;
};

} // namespace lattiq
