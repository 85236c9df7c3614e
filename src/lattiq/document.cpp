/*
 * Ties the op set, the change graph and the authors together into one document that resolves
 * external ids, answers reads at an optional clock, prepares transactions and saves. The three
 * parts refer to actors by index into one table, so adding or removing an actor has to shift the
 * indexes in all of them and in the cached own actor. The own actor may stay outside the table
 * until a transaction is prepared.
 */
#include "lattiq/document.h"

#include "lattiq/history/change_collector.h"
#include "lattiq/storage/document_chunk.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstdio>

namespace lattiq {

Lattiq::Lattiq(TextEncoding encoding) : ops_(encoding), actor_(UnusedActor{ActorId::random()}) {}

Lattiq Lattiq::from_parts(OpSet ops, ChangeGraph history, Authors authors) {
    Lattiq doc(ops.text_encoding());
    doc.ops_ = std::move(ops);
    doc.history_ = std::move(history);
    doc.authors_ = std::move(authors);
    // Has to come last: the history tells which actors are unused, and each removal shifts the
    // indexes in all three parts.
    doc.remove_unused_actors();
    return doc;
}

std::vector<ChangeHash> Lattiq::get_heads() const {
    return {history_.heads().begin(), history_.heads().end()};
}

// The reference points into `actor_` or the actor table, so it must not be held across a change to
// either.
const ActorId& Lattiq::actor_id() const {
    if (const auto* unused = std::get_if<UnusedActor>(&actor_))
        return unused->id;
    return ops_.actors()[std::get<ActorIdx>(actor_)];
}

void Lattiq::set_actor(ActorId actor) {
    const ActorLookup found = ops_.lookup_actor(actor);
    actor_ = found.found ? Actor(found.index) : Actor(UnusedActor{std::move(actor)});
}

// The author is handed over only with an actor's first change, see `transaction_args`, so a
// different author needs a fresh actor.
void Lattiq::set_author(std::optional<Author> author) {
    if (author == author_)
        return;
    author_ = std::move(author);
    actor_ = UnusedActor{ActorId::random()};
}

ActorIdx Lattiq::put_actor(const ActorId& actor) {
    const ActorLookup found = ops_.lookup_actor(actor);
    if (found.found)
        return found.index;
    // Without a match, `found.index` is the place the new actor takes. If the cached index is 2,
    // an insert at 1 or 2 makes it 3, and one at 3 leaves it alone.
    ops_.insert_actor(actor);
    history_.insert_actor(found.index);
    authors_.insert_actor(found.index);
    if (auto* cached = std::get_if<ActorIdx>(&actor_); cached != nullptr && *cached >= found.index)
        ++*cached;
    return found.index;
}

void Lattiq::put_actors(std::span<const ActorId> added) {
    ops_.insert_actors(added);
    // Ascending, each at its final place, so that the ones before are already there.
    for (const ActorId& actor : added) {
        // If two actors end up at 1 and 3, a cached 2 becomes 3 with the first and 4 with the
        // second.
        const ActorIdx index = ops_.lookup_actor(actor).index;
        history_.insert_actor(index);
        authors_.insert_actor(index);
        if (auto* cached = std::get_if<ActorIdx>(&actor_); cached != nullptr && *cached >= index)
            ++*cached;
    }
}

void Lattiq::remove_actor(ActorIdx index) {
    // Has to run before the table shrinks, since the id of the own actor is still read from it.
    if (auto* cached = std::get_if<ActorIdx>(&actor_)) {
        if (*cached == index)
            actor_ = UnusedActor{ops_.actors()[index]};
        else if (*cached > index)
            --*cached;
    }
    ops_.remove_actor(index);
    history_.remove_actor(index);
    authors_.remove_actor(index);
}

void Lattiq::remove_unused_actors() {
    // The list is fetched anew after each removal, because the removal has shifted the indexes.
    for (auto unused = history_.unused_actors(); !unused.empty(); unused = history_.unused_actors())
        remove_actor(unused.back());
}

Result<OpId> Lattiq::exid_to_opid(const ExId& id) const {
    if (id.is_root())
        return OpId{};
    const auto& actors = ops_.actors();
    // The index in the id is only a hint. It counts if the table has the same actor there;
    // otherwise the actor is looked up by its id, as its index may have shifted since.
    ActorIdx index = id.actor_index;
    if (index >= actors.size() || actors[index] != id.actor) {
        const ActorLookup found = ops_.lookup_actor(id.actor);
        if (!found.found)
            return fail(ErrorKind::InvalidObjId, fmt::format("{}@{}", id.counter, id.actor.to_hex_string()));
        index = found.index;
    }
    // Checked before the cast below, which would turn 4294967296 into 0, the counter that
    // `exid_to_obj` takes for the root.
    if (id.counter > UINT32_MAX)
        return fail(ErrorKind::InvalidObjId, fmt::format("{}@{}", id.counter, id.actor.to_hex_string()));
    return OpId{static_cast<uint32_t>(id.counter), index};
}

Result<ObjMeta> Lattiq::exid_to_obj(const ExId& id) const {
    TRY_ASSIGN(const OpId op, exid_to_opid(id));
    if (op.counter == 0)
        return ObjMeta{};
    const auto type = ops_.objects().type_of({op});
    if (!type)
        return fail(ErrorKind::NotAnObject);
    return ObjMeta{{op}, *type};
}

Result<std::optional<TaggedValue>> Lattiq::get(const ExId& obj, const Prop& prop, const Clock* clock) const {
    TRY_ASSIGN(const ObjMeta meta, exid_to_obj(obj));
    const bool sequence = meta.type == ObjType::List || meta.type == ObjType::Text;
    const auto* key = std::get_if<std::string>(&prop);
    // A string key does not fit a sequence, nor an index any other object. In both mismatches the
    // two flags are equal.
    if ((key != nullptr) == sequence)
        return fail(ErrorKind::InvalidOp, to_string(meta.type));
    const OpsFound found = key != nullptr ? ops_.seek_ops_by_map_key(meta.id, *key, clock)
                                          : ops_.seek_ops_by_index(meta, std::get<size_t>(prop), clock);
    if (found.ops.empty())
        return std::optional<TaggedValue>();
    // The last op found wins; the ones before it are conflicting values.
    const Op& winner = found.ops.back();
    return std::optional(TaggedValue{winner.to_value(), ops_.id_to_exid(winner.id)});
}

std::vector<std::string> Lattiq::keys(const ExId& obj, const Clock* clock) const {
    // An id that does not resolve gives no keys rather than an error, just as `length` gives 0.
    const auto meta = exid_to_obj(obj);
    return meta ? ops_.keys(meta->id, clock) : std::vector<std::string>();
}

Result<std::vector<MapEntry>> Lattiq::map_entries(const ExId& obj, const Clock* clock) const {
    TRY_ASSIGN(const ObjMeta meta, exid_to_obj(obj));
    if (meta.type == ObjType::List || meta.type == ObjType::Text)
        return fail(ErrorKind::InvalidOp, to_string(meta.type));
    std::vector<MapEntry> entries;
    for (auto tops = ops_.top_ops(meta.id, clock); const Op* top = tops.next();) {
        const KeyRef key = top->target();
        if (key.is_map())
            entries.push_back({std::string(*key.map_key), TaggedValue{top->to_value(), ops_.id_to_exid(top->id)}});
    }
    return entries;
}

Result<std::vector<TaggedValue>> Lattiq::list_values(const ExId& obj, const Clock* clock) const {
    TRY_ASSIGN(const ObjMeta meta, exid_to_obj(obj));
    if (meta.type != ObjType::List)
        return fail(ErrorKind::InvalidOp, to_string(meta.type));
    std::vector<TaggedValue> values;
    for (auto tops = ops_.top_ops(meta.id, clock); const Op* top = tops.next();)
        values.push_back(TaggedValue{top->to_value(), ops_.id_to_exid(top->id)});
    return values;
}

Result<std::string> Lattiq::text(const ExId& obj, const Clock* clock) const {
    TRY_ASSIGN(const ObjMeta meta, exid_to_obj(obj));
    return ops_.text(meta.id, clock);
}

size_t Lattiq::length(const ExId& obj, const Clock* clock) const {
    const auto meta = exid_to_obj(obj);
    return meta ? ops_.seq_length(meta->id, clock) : 0;
}

// Without `heads` the transaction builds on the present state. With them it sees the document as
// of those heads, through `scope`, and needs an actor that has no changes beyond them.
TransactionArgs Lattiq::transaction_args(const std::vector<ChangeHash>* heads) {
    TransactionArgs args;
    // The copy is needed because `put_actor` may move the table and the next line overwrites
    // `actor_`, and the reference points into one of them.
    ActorIdx actor = put_actor(ActorId(actor_id()));
    actor_ = actor;
    if (heads == nullptr) {
        args.deps = get_heads();
        const auto changes = history_.changes_of(actor);
        if (!changes.empty()) {
            // The actor's own last change is named even when others have built on it and it is no
            // longer a head.
            const ChangeHash& last = history_.hash(changes.back());
            if (std::ranges::find(args.deps, last) == args.deps.end())
                args.deps.push_back(last);
        }
    } else {
        args.deps = *heads;
        args.scope = history_.clock_at(*heads);
        const ActorId own = actor_id(); // A copy: the table may move.
        // If the own actor's last change ends at op 12 but the scope covers it only up to 9, the
        // actor derived for level 1 is tried, then level 2, until one has no changes or only
        // covered ones. `actor_` stays the own actor throughout.
        for (uint64_t level = 1;; ++level) {
            const auto changes = history_.changes_of(actor);
            if (changes.empty() || history_.max_op_of(changes.back()) <= args.scope->max_ops[actor])
                break;
            actor = put_actor(own.with_concurrency(level));
            // The clock is indexed by actor, and `put_actor` may have shifted the indexes or added
            // one.
            args.scope = history_.clock_at(*heads);
        }
        // Lets the transaction see the ops it makes itself, whatever their counters.
        args.scope->max_ops[actor] = UINT32_MAX;
    }
    args.actor = actor;
    // Numbers start at 1, so an actor with 3 changes gets 4.
    args.seq = history_.changes_of(actor).size() + 1;
    queue_.remove_actor_branch_from(ops_.actors()[actor], args.seq);
    args.start_op = uint64_t{history_.max_op()} + 1;
    if (args.seq == 1)
        args.author = author_;
    return args;
}

void Lattiq::update_history(const Change& change) {
    const ActorLookup actor = ops_.lookup_actor(change.actor());
    colbin::require(actor.found, "Change's actor not already in the document");
    // The change is added by the checked expression itself, so the check cannot be dropped without
    // losing the change.
    colbin::require(!history_.add_change(change, actor.index, authors_).has_value(),
                    "Change's deps should already be in the document");
}

Bytes Lattiq::save(SaveOptions options) const {
    // `transaction_args` puts an actor into the table before it has any change, so one left like
    // that has to be removed before a save.
    if (const auto unused = history_.unused_actors(); !unused.empty()) {
        std::vector<std::string> actors;
        for (const ActorId& actor : ops_.actors())
            actors.push_back(debug_string(actor));
        fmt::print("LATTIQ :: unused actor found when none expected\n :: ops={}\n :: graph={}\n :: unused={}\n"
                   " :: actors=[{}]\n",
                   ops_.actors().size(), history_.actor_count(), unused, fmt::join(actors, ", "));
        // Gets the report out before the fatal stop.
        std::fflush(stdout);
        colbin::fatal("a full save found an actor without changes");
    }
    Bytes bytes = write_document(ops_, history_, options.deflate);
    // Queued changes are not part of the history, so their raw bytes follow the document.
    if (options.retain_queued) {
        for (const Change& change : queue_.changes())
            append_bytes(bytes, change.raw_bytes());
    }
    return bytes;
}

Bytes Lattiq::save_after(std::span<const ChangeHash> heads) const {
    // The clock stands for what `heads` already cover. The changes beyond it are rebuilt from the
    // ops and joined, with no document chunk in front.
    const SeqClock clock = history_.calculate_clock(history_.heads_to_nodes(heads));
    const std::vector<NodeIdx> nodes = history_.get_build_indexes(clock);
    Bytes bytes;
    for (const RebuiltChange& change : ChangeCollector::from_build_meta(ops_, history_, nodes))
        append_bytes(bytes, change.bytes);
    return bytes;
}

} // namespace lattiq
