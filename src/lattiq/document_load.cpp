/*
 * Turns saved bytes into a document and brings further changes into one that exists. A document
 * chunk at the front becomes op set and history directly; chunks after it, and runs without one,
 * become lists of changes. Those lists take the path of any incoming change: they are checked
 * against history and queue, queued, taken out once their dependencies are there, and merged. The
 * chunk readers hand errors up as text or `ParseError`, which a whole load turns into a load error
 * and an incremental one, once past its first chunk, into a warning.
 */
#include "lattiq/document.h"

#include "lattiq/diff/document_diff.h"
#include "lattiq/history/change_collector.h"
#include "lattiq/history/remote_apply.h"
#include "lattiq/op_set/row_check.h"
#include "lattiq/size_limits.h"
#include "lattiq/storage/bundle_chunk.h"
#include "lattiq/storage/change_chunk.h"
#include "lattiq/storage/document_chunk.h"
#include "lattiq/transaction/transaction.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <variant>

namespace lattiq {
namespace {

tl::unexpected<LattiqError> load_error(std::string text) {
    return tl::unexpected(LattiqError{ErrorKind::Load, std::move(text)});
}

std::string unparsable(const ParseError& error) {
    return "unable to parse chunk: " + error.message;
}

/// The body of a chunk, read as its type says.
using Body = std::variant<DocumentChunk, ChangeChunk, BundleChunk>;

/// Reads the body of `chunk` and then checks its checksum, so that a malformed body is reported as such.
tl::expected<Body, std::string> checked_body(const Chunk& chunk) {
    auto body = [&]() -> Parsed<Body> {
        switch (chunk.type()) {
        case ChunkType::Document: return DocumentChunk::parse(chunk);
        case ChunkType::Bundle: return BundleChunk::parse(chunk);
        default: return ChangeChunk::parse(chunk);
        }
    }();
    if (!body)
        return tl::unexpected(unparsable(body.error()));
    if (!chunk.header().checksum_valid())
        return tl::unexpected(std::string("bad checksum"));
    return std::move(*body);
}

/// The change of a change chunk, or the text of the load error.
tl::expected<Change, std::string> change_of(const Chunk& chunk, ChangeChunk stored) {
    // The error stays plain text because its two users wrap it differently: `load_unlogged` makes
    // a load error of it, `load_changes` stores it beside the changes read so far.
    auto change = Change::from_unverified(chunk, std::move(stored));
    if (!change)
        return tl::unexpected("invalid change columns: " + change.error().message);
    return std::move(*change);
}

/// The changes of a bundle, or the text of the load error.
tl::expected<std::vector<Change>, std::string> unbundle(const BundleChunk& bundle) {
    if (!bundle.verify())
        return tl::unexpected(std::string("a bundle contained an invalid column"));
    auto changes = bundle.to_changes();
    if (!changes)
        return tl::unexpected(std::string("a bundle contained an invalid change"));
    return std::move(*changes);
}

/// A document chunk's operations, indexes and rebuilt changes.
struct Rebuilt {
    OpSet ops;
    HistoryRows rows;
    // One entry for each history row, in row order. Entries made from known hashes have just
    // `hash` and `author` filled in; the `bytes` that `load_changes` needs come from rebuilding
    // the changes out of the operations.
    std::vector<RebuiltChange> changes;
    // Kept apart from `ops` until `reconstruct` installs them, after the heads have been checked.
    BuiltIndexes indexes;
};

/// Whether a snapshot may claim what it does: what loading it costs, and then what applying its changes costs if
/// they go into a document that has changes already, must fit what its stored size allows.
bool claims_fit(const DocumentChunk& doc, bool applied) {
    // The claims come from the stored columns and may be any number, so the cost is added up with
    // saturating arithmetic: a sum that wrapped around would look small and pass.
    const ClaimedRows ops = Columns::claimed_rows(doc.op_meta, doc.op_data);
    const ClaimedRows changes = ChangeGraph::claimed_rows(doc.change_meta, doc.change_data);
    // Inflated columns are held, and the op set's columns are loaded from them.
    uint64_t cost = saturating_sum(snapshot_cost(ops, changes), saturating_product(doc.inflated.size(), 2));
    if (applied)
        cost = saturating_sum(cost, applied_cost(saturating_sum(ops.rows, ops.links), changes.rows));
    // Two separate limits: no single count may exceed `kMaxRows`, however large the chunk is, and
    // the total cost must be in keeping with the chunk's stored size.
    return std::max({ops.rows, ops.links, changes.rows, changes.links}) <= kMaxRows &&
           cost <= allowed_cost(doc.stored_size);
}

// The hashes of the changes that no row names as a dependency. `changes` must have one entry for
// each row, since the dependencies are positions in it. With three changes where 1 and 2 both
// depend on 0, `depended_on` ends as true, false, false and the heads are the hashes of 1 and 2.
// The set puts them in ascending order, ready to be compared with the stored heads.
std::set<ChangeHash> derived_heads(const HistoryRows& rows, std::span<const RebuiltChange> changes) {
    std::vector<bool> depended_on(changes.size(), false);
    for (const NodeIdx dep : rows.deps)
        depended_on[dep] = true;
    std::set<ChangeHash> heads;
    for (size_t i = 0; i < changes.size(); ++i) {
        if (!depended_on[i])
            heads.insert(changes[i].hash);
    }
    return heads;
}

/// The changes of `rows` as `hashes` name them, if they account for every change and give the stored heads.
std::optional<std::vector<RebuiltChange>> named_changes(const DocumentChunk& doc, const HistoryRows& rows,
                                                        std::span<const ChangeHash> hashes) {
    // Hashes are matched to rows by position, so a differing count makes them useless. Returning
    // nothing is no failure: `rebuild` then works the changes out from the operations.
    if (hashes.empty() || rows.size() != hashes.size())
        return std::nullopt;
    std::vector<RebuiltChange> changes(rows.size());
    for (NodeIdx node = 0; node < rows.size(); ++node) {
        changes[node].hash = hashes[node];
        // The author is stored in the change's extra bytes, so it can be had without rebuilding
        // the change.
        changes[node].author = Change::author_in(rows.metadata(node).extra_bytes);
    }
    // Compared element by element, so the stored heads match only if they are ascending and
    // distinct, as the set yields them.
    if (!std::ranges::equal(doc.heads, derived_heads(rows, changes)))
        return std::nullopt;
    return changes;
}

/// Checks every row of `ops`, which is being loaded, and indexes it.
Parsed<> index_rows(const OpSet& ops, IndexBuilder& indexes) {
    RowCheck order;
    // The loop has no condition because it is left from inside: a null operation marks the end of
    // the rows, and an unreadable row or a failed check returns its error. A row reaches the index
    // builder only after both checks.
    for (OpIter rows = ops.iter();;) {
        TRY_ASSIGN(const Op* op, rows.try_next());
        if (op == nullptr)
            return {};
        TRY(op->check_increment());
        TRY(order.check(*op));
        indexes.process_op(*op);
    }
}

/// `hashes`, as the document's saver gave them, spare rebuilding every change from the operations only to hash it,
/// most of a large document's load.
Parsed<Rebuilt> rebuild(const DocumentChunk& doc, TextEncoding encoding, bool applied,
                        std::span<const ChangeHash> hashes = {}) {
    // Actor indexes are positions in a sorted table: every actor the document adds later is put in its place.
    if (std::ranges::adjacent_find(doc.actors, std::greater_equal()) != doc.actors.end())
        return malformed("the actor table is not sorted");
    // Has to come before the columns are loaded below, so that a chunk claiming far too many rows
    // is refused before they are read in.
    if (!claims_fit(doc, applied))
        return malformed("out of memory");
    TRY_ASSIGN(OpSet ops, OpSet::load(doc.actors, doc.op_meta, doc.op_data, encoding));
    TRY_ASSIGN(HistoryRows rows, ChangeGraph::decode(doc.change_meta, doc.change_data, doc.actors.size()));
    IndexBuilder indexes(encoding);
    // Decides which way the operations are gone through. With usable hashes they are checked and
    // indexed and nothing more; without them the collector also needs each row's metadata to put
    // the changes together again.
    std::optional<std::vector<RebuiltChange>> named = named_changes(doc, rows, hashes);
    std::vector<BuildChangeMetadata> metas;
    if (!named) {
        metas.reserve(rows.size());
        for (NodeIdx node = 0; node < rows.size(); ++node)
            metas.push_back(rows.metadata(node));
    }
    ChangeCollector collector(std::move(metas));
    // Either way the rows are gone through once here and fill the same builder. When the hashes
    // are usable, the collector was made without metadata and is not run.
    TRY(named ? index_rows(ops, indexes) : collector.process_ops(ops, indexes));
    // Asked after the pass, when the builder has seen every row, and before `finish` hands out the
    // indexes on either path.
    if (const auto& error = indexes.mark_order_error())
        return malformed("invalid mark operation order: " + *error);
    if (named)
        return Rebuilt{std::move(ops), std::move(rows), std::move(*named), indexes.finish()};
    auto changes = collector.collect(ops.actors());
    if (!changes)
        return malformed("invalid changes: " + changes.error().message);
    return Rebuilt{std::move(ops), std::move(rows), std::move(*changes), indexes.finish()};
}

/// The changes of a run of chunks, and the error that stopped the reading early, if one did.
struct StreamChanges {
    std::vector<Change> changes;
    // When this is set, `changes` still holds what was read before the stop, and `apply_stream`
    // applies it.
    std::optional<std::string> error;
};

/// Reads change, compressed change and document chunks into changes.
StreamChanges load_changes(ByteView bytes, TextEncoding encoding, const ChangeGraph& history) {
    StreamChanges result;
    Input input(bytes);
    while (!input.empty()) {
        auto chunk = Chunk::parse(input);
        if (!chunk) {
            result.error = unparsable(chunk.error());
            return result;
        }
        auto body = checked_body(*chunk);
        if (!body) {
            result.error = std::move(body.error());
            return result;
        }
        if (auto* stored = std::get_if<ChangeChunk>(&*body)) {
            const bool compressed = !chunk->compressed_bytes().empty();
            spdlog::trace(compressed ? "loading compressed change chunk" : "loading change chunk");
            // Most of what the store loads again is known already; decoding it would be wasted.
            if (history.contains(chunk->header().hash))
                continue;
            auto change = change_of(*chunk, std::move(*stored));
            if (!change) {
                result.error = std::move(change.error());
                return result;
            }
            if (!compressed)
                spdlog::trace("loaded change: actor={} num_ops={}", debug_string(change->actor()), change->num_ops());
            result.changes.push_back(std::move(*change));
        } else if (const auto* doc = std::get_if<DocumentChunk>(&*body)) {
            spdlog::trace("loading document chunk");
            // A change enters the history after its dependencies, so a history that holds all the
            // heads holds the whole snapshot. A chunk without heads is skipped too, as `all_of` is
            // true for an empty range. `history` does not grow while this loop runs; changes that
            // occur twice in one run are dropped later by `check_incoming`.
            if (std::ranges::all_of(doc->heads, [&](const ChangeHash& head) { return history.contains(head); }))
                continue;
            // No known hashes are passed, because the loop below needs the bytes of each change.
            // `true` counts the cost of applying these changes as well as that of loading them.
            auto rebuilt = rebuild(*doc, encoding, true);
            if (!rebuilt) {
                result.error = "error inflating document chunk ops: " + rebuilt.error().message;
                return result;
            }
            for (const RebuiltChange& written : rebuilt->changes)
                result.changes.push_back(*Change::from_bytes(written.bytes));
        } else {
            spdlog::trace("loading bundle chunk");
            auto changes = unbundle(std::get<BundleChunk>(*body));
            if (!changes) {
                result.error = std::move(changes.error());
                return result;
            }
            std::ranges::move(*changes, std::back_inserter(result.changes));
        }
    }
    return result;
}

} // namespace

Result<Lattiq> Lattiq::reconstruct(const DocumentChunk& doc, VerificationMode mode, TextEncoding encoding,
                                   std::span<const ChangeHash> known_hashes) {
    auto rebuilt = rebuild(doc, encoding, false, known_hashes);
    if (!rebuilt)
        return load_error("error inflating document chunk ops: " + rebuilt.error().message);
    const std::set<ChangeHash> heads = derived_heads(rebuilt->rows, rebuilt->changes);
    // Known hashes have passed this comparison in `named_changes` already, so it can fail only for
    // rebuilt changes. With `DontCheck` a mismatch is let through.
    if (mode == VerificationMode::Check && !std::ranges::equal(doc.heads, heads)) {
        spdlog::error("mismatching heads");
        return load_error("error inflating document chunk ops: mismatching heads");
    }
    rebuilt->ops.set_indexes(std::move(rebuilt->indexes));
    std::vector<ChangeHash> hashes;
    std::vector<std::optional<Author>> authors_of_changes;
    // Both lists are filled in row order, so that entry i of each belongs to row i when
    // `from_rows` joins them with the rows.
    for (RebuiltChange& change : rebuilt->changes) {
        hashes.push_back(change.hash);
        authors_of_changes.push_back(std::move(change.author));
    }
    // Read while `ops` is still in place, as it is moved out at the end. The author table and the
    // graph are both sized by it because they use the same actor indexes.
    const size_t actor_count = rebuilt->ops.actors().size();
    Authors authors = Authors::with_actors(actor_count);
    ChangeGraph history =
        ChangeGraph::from_rows(std::move(rebuilt->rows), actor_count, hashes, authors_of_changes, authors);
    return from_parts(std::move(rebuilt->ops), std::move(history), std::move(authors));
}

namespace {

std::string debug_string(const LoadOptions& options) {
    // Looked up by the numeric value of `text_encoding`, so the names have to stay in the order of
    // the enumerators. `at` throws for a value past the last name.
    static constexpr std::array kEncodings{"UnicodeCodePoint", "Utf8CodeUnit", "Utf16CodeUnit", "GraphemeCluster"};
    return fmt::format(
        "LoadOptions {{ on_partial_load: {}, verification_mode: {}, string_migration: {}, patch_log: {}, "
        "text_encoding: {}, author: {} }}",
        options.on_partial_load == OnPartialLoad::Ignore ? "Ignore" : "Error",
        options.verification_mode == VerificationMode::Check ? "Check" : "DontCheck",
        options.string_migration == StringMigration::NoMigration ? "NoMigration" : "ConvertToText",
        options.patch_log == nullptr     ? "None"
        : options.patch_log->is_active() ? "active"
                                         : "inactive",
        kEncodings.at(static_cast<size_t>(options.text_encoding)),
        options.author ? options.author->to_hex_string() : "None");
}

} // namespace

Result<Lattiq> Lattiq::load(ByteView bytes, const LoadOptions& options) {
    // The many early returns of `load_unlogged` meet here, so that a failure is logged in one
    // place.
    Result<Lattiq> loaded = load_unlogged(bytes, options);
    // The load is the context of its events: the options are described only for an event that a log shows.
    if (!loaded && spdlog::should_log(spdlog::level::err))
        spdlog::error("load_with_options{{options={}}}: error={}", debug_string(options), loaded.error().message);
    return loaded;
}

Result<Lattiq> Lattiq::load_unlogged(ByteView bytes, const LoadOptions& options) {
    // No bytes at all count as a new document and not as an error. There is no content to migrate
    // or to log, so just the author is set.
    if (bytes.empty()) {
        spdlog::trace("no data, initializing empty document");
        Lattiq doc(options.text_encoding);
        doc.set_author(options.author);
        return doc;
    }
    spdlog::trace("loading first chunk");
    Input input(bytes);
    auto first = Chunk::parse(input);
    if (!first)
        return load_error(unparsable(first.error()));
    auto body = checked_body(*first);
    if (!body)
        return load_error(std::move(body.error()));

    // Starts empty. A document chunk replaces it whole, while the changes of any other first chunk
    // are applied to it further down.
    Lattiq doc(options.text_encoding);
    std::vector<Change> first_changes;
    const bool is_document = first->type() == ChunkType::Document;
    if (const auto* stored = std::get_if<DocumentChunk>(&*body)) {
        spdlog::trace("first chunk is document chunk, inflating");
        TRY_ASSIGN(doc, reconstruct(*stored, options.verification_mode, options.text_encoding, options.change_hashes));
    } else if (const auto* bundle = std::get_if<BundleChunk>(&*body)) {
        auto changes = unbundle(*bundle);
        if (!changes)
            return load_error(std::move(changes.error()));
        first_changes = std::move(*changes);
    } else {
        spdlog::trace(first->compressed_bytes().empty() ? "first chunk is change chunk"
                                                        : "first chunk is compressed change");
        auto change = change_of(*first, std::move(std::get<ChangeChunk>(*body)));
        if (!change)
            return load_error(std::move(change.error()));
        first_changes.push_back(std::move(*change));
    }

    spdlog::trace("loading change chunks");
    // Reading goes on behind the first chunk. The history is that of the snapshot, if there was
    // one, so changes it already covers are not decoded again.
    StreamChanges rest = load_changes(input.unread(), options.text_encoding, doc.history_);
    if (rest.error) {
        if (options.on_partial_load == OnPartialLoad::Error)
            return load_error(*rest.error);
    } else {
        // The first chunk's changes and the rest are applied in one call, so a change may stand
        // before its dependencies in the bytes and still be applied.
        std::ranges::move(rest.changes, std::back_inserter(first_changes));
        TRY(doc.apply_changes(std::move(first_changes)));
        // After a document chunk, waiting changes are normal, because a save also writes the
        // queue. For a run of plain changes they mean that dependencies are missing, which fails
        // the load unless partial loads are ignored; then they stay queued.
        if (!doc.queue_.empty() && !is_document && options.on_partial_load == OnPartialLoad::Error)
            return fail(ErrorKind::MissingDeps);
    }
    // Comes before the logging, so that the log shows the text objects and not the strings they
    // replace.
    if (options.string_migration == StringMigration::ConvertToText)
        TRY(doc.convert_scalar_strings_to_text());
    if (options.patch_log != nullptr && options.patch_log->is_active())
        TRY(doc.log_current_state(*options.patch_log));
    // Last, because a new author brings a new actor: the string migration above is still written
    // by the loaded document's own actor.
    doc.set_author(options.author);
    return doc;
}

Result<> Lattiq::log_current_state(PatchLog& log) const {
    // Comes first because this step can refuse a log that belongs to another document, and no
    // event should be written to such a log.
    TRY(log.migrate_actors(ops_.actors()));
    log.set_path_hint(log_diff(ops_, ObjMeta{}, ClockRange{}, log));
    return {};
}

Result<> Lattiq::convert_scalar_strings_to_text() {
    struct Conversion {
        ExId obj;
        Prop prop;
        std::string text;
    };
    // The conversions are gathered, with their own copies of key and text, before the first write,
    // since each write changes the op set that this loop walks.
    std::vector<Conversion> conversions;
    for (const ObjectRows& object : ops_.iter_objs()) {
        // The strings in a text are its content; converting them would break it up into nested
        // objects.
        if (object.obj.type == ObjType::Table || object.obj.type == ObjType::Text)
            continue;
        for (auto visible = ops_.visible_ops(object.rows, nullptr); const Op* op = visible.next();) {
            if (op->action != Action::Set || op->value.type != ValueType::Str)
                continue;
            Conversion conversion{ops_.id_to_exid(object.obj.id.id), {}, std::string(op->value.bytes)};
            if (object.obj.type == ObjType::Map) {
                conversion.prop = std::string(*op->key.map_key);
            } else {
                // The index is looked up now but used after other elements of the same list may
                // have been converted. It stays right because a put replaces an element and does
                // not shift those behind it.
                const auto found = ops_.seek_list_opid(object.obj, op->id, nullptr);
                if (!found)
                    continue;
                conversion.prop = found->index;
            }
            conversions.push_back(std::move(conversion));
        }
    }
    // Leaves before a transaction is opened, so that a document without such strings gets no extra
    // change.
    if (conversions.empty())
        return {};

    Transaction tx(*this, PatchLog::inactive());
    for (const Conversion& conversion : conversions) {
        TransactionInner& inner = tx.inner();
        // The lambda catches the early returns of the `TRY` macros. Used directly in the loop,
        // they would leave the function without reaching the rollback below.
        auto converted = [&]() -> Result<> {
            TRY_ASSIGN(const ExId text, inner.put_object(*this, conversion.obj, conversion.prop, ObjType::Text));
            TRY_ASSIGN(const ObjMeta meta, inner.exid_to_obj(*this, text));
            if (meta.type != ObjType::Text)
                return fail(ErrorKind::InvalidOp, to_string(meta.type));
            return inner.splice_text(*this, text, 0, 0, conversion.text);
        }();
        if (!converted) {
            // Takes back the conversions already made as well, so the document is converted
            // completely or not at all.
            std::move(tx).rollback();
            return converted;
        }
    }
    std::move(tx).commit();
    return {};
}

Result<size_t> Lattiq::load_incremental(ByteView bytes, PatchLog* log) {
    // A second reader finds the type and the end of the first chunk while `bytes` stays whole for
    // the calls below.
    Input peek(bytes);
    const auto first = Chunk::parse(peek);
    // An empty document can be replaced outright, which spares applying a snapshot change by
    // change. Input whose first chunk cannot be parsed also goes this way, so `load` gives the
    // error, or an empty document if there were no bytes.
    if (history_.empty() && queue_.empty() && (!first || first->type() == ChunkType::Document)) {
        // Only the snapshot is loaded whole. What follows it is applied as into any other document, so that a
        // damaged tail keeps the changes before it.
        const LoadOptions options{
            OnPartialLoad::Ignore, VerificationMode::Check, StringMigration::NoMigration, nullptr, text_encoding(),
            std::nullopt};
        // The length of the first chunk is what the peek has consumed: of 1000 bytes with 300
        // unread, the first 700 are loaded here and the 300 go to `apply_stream`.
        TRY_ASSIGN(Lattiq loaded, load(first ? bytes.first(bytes.size() - peek.unread().size()) : bytes, options));
        // The loaded document takes the place of this one, so it must carry on with the actor this
        // one was using.
        loaded.set_actor(actor_id());
        // A log of another document is refused before this one is replaced.
        if (log != nullptr && log->is_active())
            TRY(loaded.log_current_state(*log));
        // Works on `loaded`, so that an error here returns before this document has been touched.
        TRY(loaded.apply_stream(peek.unread(), log));
        *this = std::move(loaded);
        // This document had no history, so all rows it has now were added by this call.
        return ops_.len();
    }
    return apply_stream(bytes, log);
}

Result<size_t> Lattiq::apply_stream(ByteView bytes, PatchLog* log) {
    StreamChanges read = load_changes(bytes, text_encoding(), history_);
    if (read.error)
        spdlog::warn("partial load: successful_chunks={} err={}", read.changes.size(), *read.error);
    // Rows are counted, not changes: applied changes can release queued ones, whose rows count
    // too, while changes that go on waiting add none.
    const size_t before = ops_.len();
    TRY(apply_changes(std::move(read.changes), log));
    return ops_.len() - before;
}

Result<ChangeBatch> Lattiq::check_incoming(std::vector<Change> changes) {
    // Queued changes are not in the history yet but already lay claim to their sequence numbers.
    // Accepted changes are added below, so clashes within one call are found as well.
    std::set<std::pair<ActorId, uint64_t>> queued_seqs;
    // Holds actors, not authors: those with a change, queued or accepted in this call, that
    // carries an author.
    std::set<ActorId> queued_authors;
    for (const Change& change : queue_.changes()) {
        queued_seqs.emplace(change.actor(), change.seq());
        if (change.author())
            queued_authors.insert(change.actor());
    }
    ChangeBatch batch;
    std::set<ChangeHash> accepted;
    for (Change& change : changes) {
        // A change that is already known is passed over without an error, so sending the same
        // changes again does no harm.
        if (history_.contains(change.hash()) || queue_.contains(change.hash()) || accepted.contains(change.hash()))
            continue;
        const ActorLookup actor = ops_.lookup_actor(change.actor());
        // An actor's sequence numbers start at 1 and have no gaps, so the count of its applied
        // changes is also its highest applied number. With 3 applied, another change numbered 3 is
        // refused as a duplicate, while 4 or 6 gets past this test.
        const uint64_t applied = actor.found ? history_.changes_of(actor.index).size() : 0;
        if (change.seq() <= applied) {
            // Takes effect although the call fails: the queue is told to drop this actor's changes
            // that follow the refused number.
            queue_.remove_actor_branch_from(change.actor(), change.seq() + 1);
            return fail(ErrorKind::DuplicateSeqNumber, change.seq(), change.actor().to_hex_string());
        }
        if (queued_seqs.contains({change.actor(), change.seq()}))
            return fail(ErrorKind::DuplicateSeqNumber, change.seq(), change.actor().to_hex_string());
        if (change.author()) {
            // An actor gets an author at most once, be it in the history, in the queue or earlier
            // in this call.
            if ((actor.found && authors_.author_of(actor.index) != nullptr) || queued_authors.contains(change.actor()))
                return duplicate_author(change);
            queued_authors.insert(change.actor());
        }
        // Hash, actor and number are noted before the next step moves the change into the batch.
        accepted.insert(change.hash());
        queued_seqs.emplace(change.actor(), change.seq());
        TRY(batch.push(std::move(change)));
    }
    return batch;
}

Result<> Lattiq::apply_changes(std::vector<Change> changes, PatchLog* log) {
    // Done before the queue is touched, so a log of another document is refused with nothing
    // changed.
    if (log != nullptr)
        TRY(log->migrate_actors(ops_.actors()));
    TRY_ASSIGN(ChangeBatch batch, check_incoming(std::move(changes)));
    return apply_checked(std::move(batch), log);
}

Result<> Lattiq::apply_checked(ChangeBatch batch, PatchLog* log) {
    // The copy is what makes a failed merge leave no trace in the queue: it brings back changes
    // that were waiting before and have just been taken out, and leaves out the new batch.
    ChangeQueue before = queue_;
    queue_.extend(std::move(batch));
    // Takes the changes whose dependencies are met, in an order that puts dependencies first. The
    // others remain queued for a later call.
    const std::vector<Change> ready = queue_.pop_topo_sorted_ready(history_);
    if (auto merged = merge_changes(*this, ready, log); !merged) {
        queue_ = std::move(before);
        return merged;
    }
    // The merge may have entered new actors and so shifted the indexes; the log has to follow the
    // table again.
    if (log != nullptr)
        TRY(log->migrate_actors(ops_.actors()));
    return {};
}

} // namespace lattiq
