/*
 * Decodes a bundle in two stages. Parsing inflates the columns, weighs what their runs claim
 * against the stored size, and works out the counter of every operation. Later calls walk the
 * plain columns again, row by row, to check them or to rebuild separate changes. Each column has
 * its own decoder, and the decoders must advance in step, because a row is whatever they all yield
 * at the same turn. The row limit and the counters are set during parsing, and the later walks
 * rely on both.
 */
#include "lattiq/storage/bundle_chunk.h"

#include "lattiq/columnar/decoders.h"
#include "lattiq/history/change_collector.h"
#include "lattiq/size_limits.h"
#include "lattiq/storage/column_spec.h"

#include <algorithm>

namespace lattiq {
namespace {

using columnar::BooleanDecoder;
using columnar::DeltaDecoder;
using columnar::RawDecoder;
using columnar::RleDecoder;

namespace change_column {

inline constexpr ColumnSpec kActor{0x01};
inline constexpr ColumnSpec kSeq{0x03};
inline constexpr ColumnSpec kStartOp{0x13};
inline constexpr ColumnSpec kMaxOp{0x23};
inline constexpr ColumnSpec kTime{0x33};
inline constexpr ColumnSpec kMessage{0x45};
inline constexpr ColumnSpec kDepsCount{0x50};
inline constexpr ColumnSpec kDeps{0x53};
inline constexpr ColumnSpec kExtraLength{0x60};
inline constexpr ColumnSpec kExtra{0x67};

constexpr std::array kAll = {kActor, kSeq, kStartOp, kMaxOp, kTime, kMessage, kDepsCount, kDeps, kExtraLength, kExtra};

} // namespace change_column

namespace bundle_op {

inline constexpr ColumnSpec kObjCtr{0x03};
// An alternative to `kIdCtr`. It gives, for each operation in order of actor, sequence number and
// counter, the row at which that operation stands.
inline constexpr ColumnSpec kInverseIdCtr{0xB3};

constexpr std::array kAll = {op_column::kObjActor,  kObjCtr,
                             op_column::kKeyActor,  op_column::kKeyCtr,
                             op_column::kKeyStr,    op_column::kIdActor,
                             op_column::kIdCtr,     op_column::kInsert,
                             op_column::kAction,    op_column::kValueMeta,
                             op_column::kValue,     op_column::kPredCount,
                             op_column::kPredActor, op_column::kPredCtr,
                             op_column::kExpand,    op_column::kMarkName,
                             kInverseIdCtr};

} // namespace bundle_op

// Both column tables are closed lists: a column outside them fails the parse instead of being
// dropped unnoticed.
template <size_t N>
bool all_known(const RawColumns& meta, const std::array<ColumnSpec, N>& known) {
    return std::ranges::all_of(meta.columns(), [&](const RawColumn& column) {
        return std::ranges::find(known, column.spec.normalized()) != known.end();
    });
}

tl::unexpected<ParseError> missing(std::string_view column) {
    return malformed(fmt::format("missing value: {}", column));
}

// Counters are kept in 32 bits. Without the upper check 4294967296 would be cut to 0 and name a
// different operation.
Parsed<uint32_t> counter_of(int64_t value) {
    if (value < 0)
        return malformed("invalid OpId: negative counter");
    if (value > UINT32_MAX)
        return malformed("invalid OpId: counter too large");
    return static_cast<uint32_t>(value);
}

/// The running values of a delta column, its run totals checked first.
Parsed<std::vector<int64_t>> deltas(ByteView bytes, uint64_t limit) {
    // The totals come from the runs without expanding them, so an oversized claim is refused
    // before the vector grows.
    const uint64_t rows = columnar::run_totals(bytes).rows;
    if (rows > limit)
        return columnar::oversized(rows, limit);
    std::vector<int64_t> values;
    DeltaDecoder decoder(bytes);
    // Every row must hold a value. A null among them is an error, since a skipped row would shift
    // all later ones.
    while (values.size() < rows) {
        TRY_ASSIGN(const std::optional<int64_t> value, decoder.next());
        if (!value)
            return malformed("failed to decode ID_CTR_INVERSE column");
        values.push_back(*value);
    }
    return values;
}

} // namespace

Parsed<BundleChunk> BundleChunk::parse(const Chunk& chunk) {
    return chunk.read_body([](Input& input) -> Parsed<BundleChunk> {
        BundleChunk bundle;
        const size_t stored_size = input.unread().size();
        // Measured before anything is read, so it covers the whole body. For 1,000 bytes the
        // budget is (67,108,864 + 100,000) / 384, or 175,023 rows.
        bundle.max_rows_ = change_row_budget(stored_size);
        TRY_ASSIGN(bundle.dependencies_, input.list(&Input::change_hash));
        TRY_ASSIGN(bundle.actors_, input.list(&Input::actor_id));
        TRY_ASSIGN(const RawColumns change_meta, RawColumns::parse(input));
        TRY_ASSIGN(const ByteView change_data, input.take(change_meta.total_length()));
        TRY_ASSIGN(const RawColumns op_meta, RawColumns::parse(input));
        TRY_ASSIGN(const ByteView op_data, input.take(op_meta.total_length()));
        // Whatever follows the operation columns is consumed but not kept.
        input.take_rest();

        const size_t limit = inflation_limit(stored_size);
        auto changes = change_meta.uncompress(change_data, bundle.change_data_, limit);
        if (!changes)
            return malformed("compression error in change columns");
        // Both sets of columns share one inflation limit, so the operations get what the changes
        // left over. With a limit of 22,402,954 bytes and 20,000,000 taken, 2,402,954 remain. The
        // inner `min` keeps the subtraction from wrapping below zero.
        auto ops = op_meta.uncompress(op_data, bundle.op_data_, limit - std::min(limit, bundle.change_data_.size()));
        if (!ops)
            return malformed("compression error in op columns");
        bundle.change_meta_ = std::move(*changes);
        bundle.op_meta_ = std::move(*ops);
        if (!all_known(bundle.change_meta_, change_column::kAll))
            return malformed("invalid change cols: invalid change column");
        // Must precede `extract_counters`, which expands runs into vectors: this check reads only
        // their totals.
        TRY(bundle.fits(stored_size));
        // Needs the row limit and the plain columns of both kinds in place, because the inverse
        // form of the counters is resolved through `changes()`.
        TRY(bundle.extract_counters());
        if (!all_known(bundle.op_meta_, bundle_op::kAll))
            return malformed("invalid change cols: invalid op column");
        return bundle;
    });
}

Parsed<> BundleChunk::fits(size_t stored_size) const {
    // Its changes are split off and applied one by one, each at the cost of a change chunk of its own, beside the
    // plain columns that are held.
    const auto totals = [](const RawColumns& meta, ColumnSpec spec, ByteView data) {
        return columnar::run_totals(meta.find(spec, data));
    };
    const uint64_t changes = totals(change_meta_, change_column::kActor, change_data_).rows;
    const uint64_t ops = saturating_sum(totals(op_meta_, op_column::kIdActor, op_data_).rows,
                                        totals(op_meta_, op_column::kPredCount, op_data_).sum);
    // For 1,000 stored bytes the allowance is 67,208,864. Ten thousand changes with 50,000
    // operations and predecessors cost 40,960,000 + 19,200,000 and fit if the plain columns take
    // no more than the remaining 7,048,864; twenty thousand changes alone cost 81,920,000 and do
    // not.
    const uint64_t cost = saturating_sum(applied_cost(ops, changes), change_data_.size() + op_data_.size());
    if (cost > allowed_cost(stored_size))
        return columnar::oversized(cost, allowed_cost(stored_size));
    return {};
}

Parsed<std::vector<BuildChangeMetadata>> BundleChunk::changes() const {
    using namespace change_column;
    const auto column = [&](ColumnSpec spec) { return change_meta_.find(spec, change_data_); };
    const uint64_t rows = columnar::run_totals(column(kActor)).rows;
    const uint64_t deps_total = columnar::run_totals(column(kDepsCount)).sum;
    // Rows and dependencies are limited separately, before any decoding: a short run can claim a
    // great many of either.
    if (rows > max_rows_ || deps_total > max_rows_)
        return columnar::oversized(std::max(rows, deps_total), max_rows_);

    RleDecoder<uint64_t> actors(column(kActor)), dep_counts(column(kDepsCount)), extra_lengths(column(kExtraLength));
    DeltaDecoder seqs(column(kSeq)), start_ops(column(kStartOp)), max_ops(column(kMaxOp)), times(column(kTime)),
        deps(column(kDeps));
    RleDecoder<std::string_view> messages(column(kMessage));
    RawDecoder extra(column(kExtra));
    // For columns that must have a value in every change. A null, a column that ends early and a
    // negative number all count as missing.
    const auto required = [](DeltaDecoder& decoder, std::string_view name) -> Parsed<uint64_t> {
        TRY_ASSIGN(const std::optional<int64_t> value, decoder.next());
        if (!value || *value < 0)
            return missing(name);
        return static_cast<uint64_t>(*value);
    };

    std::vector<BuildChangeMetadata> changes;
    while (true) {
        // The actor column decides how many changes there are: the first absent actor ends the
        // loop, and the other columns are not asked whether they hold more.
        TRY_ASSIGN(const std::optional<uint64_t> actor, actors.next());
        if (!actor)
            return changes;
        BuildChangeMetadata meta;
        // Clamped before narrowing, so that a huge index stays huge. Cut to 32 bits, 4294967296
        // would turn into actor 0.
        meta.actor = static_cast<ActorIdx>(std::min<uint64_t>(*actor, UINT32_MAX));
        TRY_ASSIGN(meta.seq, required(seqs, "seq"));
        TRY_ASSIGN(meta.start_op, required(start_ops, "start_op"));
        TRY_ASSIGN(meta.max_op, required(max_ops, "max_op"));
        // Also keeps `max_op + 1` in `extract_counters` from overflowing.
        if (meta.max_op > UINT32_MAX)
            return malformed("invalid OpId: counter too large");
        TRY_ASSIGN(const std::optional<int64_t> time, times.next());
        meta.timestamp = time.value_or(0);
        TRY_ASSIGN(const std::optional<std::string_view> message, messages.next());
        // An empty message is treated like an absent one.
        if (message && !message->empty())
            meta.message = std::string(*message);
        // The dependencies of all changes lie in one flat column, and the count says how many
        // belong to this one. Counts 1, 2 over the values 0, 0, 1 give the first change 0 and the
        // second 0 and 1.
        TRY_ASSIGN(const std::optional<uint64_t> dep_count, dep_counts.next());
        for (uint64_t i = 0; i < dep_count.value_or(0); ++i) {
            TRY_ASSIGN(const uint64_t dep, required(deps, "dep"));
            meta.deps.push_back(dep);
        }
        TRY_ASSIGN(const std::optional<uint64_t> extra_length, extra_lengths.next());
        // The extra bytes are also stored end to end, so each change must take exactly its own
        // length or the next would start in the wrong place.
        TRY_ASSIGN(const ByteView extra_bytes, extra.read_bytes(extra_length.value_or(0)));
        meta.extra_bytes = to_bytes(extra_bytes);
        changes.push_back(std::move(meta));
    }
}

// Fills `counters_` with one counter per operation row. If the inverse column has any bytes it is
// used and the direct one is not read.
Parsed<> BundleChunk::extract_counters() {
    const ByteView inverse = op_meta_.find(bundle_op::kInverseIdCtr, op_data_);
    if (inverse.empty()) {
        const ByteView direct = op_meta_.find(op_column::kIdCtr, op_data_);
        TRY_ASSIGN(const std::vector<int64_t> values, deltas(direct, max_rows_));
        // A negative value survives the trip through `uint64_t` and back, so `counter_of` still
        // rejects it in `for_each_op`.
        counters_.assign(values.begin(), values.end());
        return {};
    }
    TRY_ASSIGN(std::vector<BuildChangeMetadata> changes, this->changes());
    // Puts the changes in the order that the inverse column counts in. This is a decoded copy, so
    // the order `to_changes` returns is unaffected.
    std::ranges::sort(changes, {}, [](const BuildChangeMetadata& meta) { return std::pair(meta.actor, meta.seq); });
    std::vector<uint64_t> enumerated;
    for (const BuildChangeMetadata& meta : changes) {
        // A change without operations has a `max_op` one below its `start_op`, which passes and
        // adds nothing; 5 to 7 adds 5, 6 and 7. Comparing with the room left bounds the sum over
        // all changes, and since each change is checked before it is added, that room never drops
        // below zero.
        if (meta.max_op + 1 < meta.start_op || meta.max_op + 1 - meta.start_op > max_rows_ - enumerated.size())
            return malformed("ID_CTR_INVERSE length does not match op count");
        for (uint64_t counter = meta.start_op; counter <= meta.max_op; ++counter)
            enumerated.push_back(counter);
    }
    TRY_ASSIGN(const std::vector<int64_t> positions, deltas(inverse, max_rows_));
    if (positions.size() != enumerated.size())
        return malformed("ID_CTR_INVERSE length does not match op count");
    counters_.assign(positions.size(), 0);
    // Entry `k` names the row of the `k`-th enumerated counter. Counters 1, 2, 3 with positions 2,
    // 0, 1 put 1 in row 2, 2 in row 0 and 3 in row 1, so the rows read 2, 3, 1.
    for (size_t k = 0; k < positions.size(); ++k) {
        // The position becomes an index on the next step, so it must lie within the rows.
        if (positions[k] < 0 || std::cmp_greater_equal(positions[k], positions.size()))
            return malformed("failed to decode ID_CTR_INVERSE column");
        counters_[static_cast<size_t>(positions[k])] = enumerated[k];
    }
    return {};
}

// Stops at the first error, by which time `take` may already have received earlier operations.
template <class Take>
Parsed<> BundleChunk::for_each_op(Take take) const {
    const auto column = [&](ColumnSpec spec) { return op_meta_.find(spec, op_data_); };
    // Predecessors need their own check, as a single row can claim any number of them.
    const uint64_t preds_total = columnar::run_totals(column(op_column::kPredCount)).sum;
    if (preds_total > max_rows_)
        return columnar::oversized(preds_total, max_rows_);
    RleDecoder<uint64_t> obj_actor(column(op_column::kObjActor)), key_actor(column(op_column::kKeyActor)),
        id_actor(column(op_column::kIdActor)), action(column(op_column::kAction)),
        value_meta(column(op_column::kValueMeta)), pred_count(column(op_column::kPredCount)),
        pred_actor(column(op_column::kPredActor));
    DeltaDecoder obj_ctr(column(bundle_op::kObjCtr)), key_ctr(column(op_column::kKeyCtr)),
        pred_ctr(column(op_column::kPredCtr));
    RleDecoder<std::string_view> key_str(column(op_column::kKeyStr)), mark_name(column(op_column::kMarkName));
    BooleanDecoder insert(column(op_column::kInsert)), expand(column(op_column::kExpand));
    RawDecoder values(column(op_column::kValue));

    const auto actor_index = [&](uint64_t actor) -> Parsed<ActorIdx> {
        if (actor >= actors_.size())
            return malformed("a change referenced an actor index we couldn't find");
        return static_cast<ActorIdx>(actor);
    };

    // One builder serves all rows, so each field has to be set or cleared on every pass, and a
    // `take` that wants to keep an operation must copy it.
    OpBuilder op;
    for (size_t i = 0; i < counters_.size(); ++i) {
        TRY_ASSIGN(const std::optional<uint64_t> actor, id_actor.next());
        if (!actor)
            return {};
        TRY_ASSIGN(const uint32_t counter, counter_of(static_cast<int64_t>(counters_[i])));
        TRY_ASSIGN(op.id.actor, actor_index(*actor));
        op.id.counter = counter;

        TRY_ASSIGN(const std::optional<uint64_t> object_actor, obj_actor.next());
        TRY_ASSIGN(const std::optional<int64_t> object_counter, obj_ctr.next());
        if (object_actor.has_value() != object_counter.has_value())
            return malformed("invalid OpId: missing actor or counter");
        op.obj = {};
        // The actor and counter of the object come together or not at all. When both are absent,
        // or the counter is 0, the object keeps its default id.
        if (object_actor && *object_counter != 0) {
            TRY_ASSIGN(op.obj.id.counter, counter_of(*object_counter));
            TRY_ASSIGN(op.obj.id.actor, actor_index(*object_actor));
        }

        TRY_ASSIGN(const std::optional<std::string_view> text_key, key_str.next());
        TRY_ASSIGN(const std::optional<uint64_t> elem_actor, key_actor.next());
        TRY_ASSIGN(const std::optional<int64_t> elem_counter, key_ctr.next());
        // A row has exactly one kind of key: a text, the head (no actor, counter 0) or an element
        // (an actor and a positive counter). Actor 1 with counter 0, or counter 5 without an
        // actor, is none of these and is refused, as is a text beside either of the other two.
        const bool head = !elem_actor && elem_counter == 0;
        const bool element = elem_actor && elem_counter && *elem_counter > 0;
        if (!head && !element && (elem_actor || elem_counter))
            return malformed("invalid key");
        if (text_key && (head || element))
            return malformed("invalid key");
        if (!text_key && !head && !element)
            return malformed("missing key");
        // The default element id stands for the head; an element overwrites it below.
        op.key = text_key ? KeyRef::map(*text_key) : KeyRef::seq({});
        if (element) {
            TRY_ASSIGN(op.key.elem.id.counter, counter_of(*elem_counter));
            TRY_ASSIGN(op.key.elem.id.actor, actor_index(*elem_actor));
        }

        TRY_ASSIGN(const std::optional<uint64_t> code, action.next());
        if (!code)
            return missing("action");
        const auto known = action_from_code(*code);
        if (!known)
            return malformed(fmt::format("unrecognized action index {}", *code));
        op.action = *known;
        TRY_ASSIGN(const std::optional<bool> inserts, insert.next());
        op.insert = inserts.value_or(false);
        TRY_ASSIGN(const std::optional<bool> expands, expand.next());
        op.expand = expands.value_or(false);
        TRY_ASSIGN(op.mark_name, mark_name.next());

        TRY_ASSIGN(const std::optional<uint64_t> meta, value_meta.next());
        if (!meta)
            return missing("value_meta");
        // The metadata gives both the type and the length of the value, whose bytes are then cut
        // from the front of what remains in the raw column.
        const ValueMeta described{*meta};
        const auto payload = values.read_bytes(described.length());
        if (!payload)
            return missing("value");
        const auto value = ScalarRef::read(described.type(), *payload);
        // A double must take exactly eight bytes, whatever length the metadata claims.
        if (!value || (described.type() == ValueType::F64 && payload->size() != sizeof(double)))
            return missing("value");
        op.value = *value;
        TRY(op.check_increment());

        TRY_ASSIGN(const std::optional<uint64_t> preds, pred_count.next());
        // Drops the predecessors of the previous row, which the shared builder still holds.
        op.pred.clear();
        for (uint64_t k = 0; k < preds.value_or(0); ++k) {
            TRY_ASSIGN(const std::optional<uint64_t> pred_actor_index, pred_actor.next());
            TRY_ASSIGN(const std::optional<int64_t> pred_counter, pred_ctr.next());
            if (!pred_actor_index || !pred_counter)
                return malformed("invalid OpId: missing actor or counter");
            OpId pred;
            TRY_ASSIGN(pred.counter, counter_of(*pred_counter));
            TRY_ASSIGN(pred.actor, actor_index(*pred_actor_index));
            op.pred.push_back(pred);
        }
        take(op);
    }
    return {};
}

// Covers the metadata and the operation rows, but rebuilds no change.
Parsed<> BundleChunk::verify() const {
    TRY(changes());
    return for_each_op([](const OpBuilder&) {});
}

Parsed<std::vector<Change>> BundleChunk::to_changes() const {
    TRY_ASSIGN(std::vector<BuildChangeMetadata> metas, changes());
    // The collector takes the metadata first, then every operation, and only then can it split
    // them into changes.
    ChangeCollector collector(std::move(metas));
    TRY(for_each_op([&](const OpBuilder& op) { collector.add_op(op); }));
    auto rebuilt = collector.unbundle(actors_, dependencies_);
    if (!rebuilt)
        return malformed("failed to unbundle: " + rebuilt.error().message);
    std::vector<Change> changes;
    for (const RebuiltChange& change : *rebuilt) {
        // Each rebuilt chunk is read back like any stored change. One failure discards the whole
        // result, so a caller never gets part of a bundle.
        auto parsed = Change::from_bytes(change.bytes);
        if (!parsed)
            return malformed("failed to unbundle: " + parsed.error().message);
        changes.push_back(std::move(*parsed));
    }
    return changes;
}

} // namespace lattiq
