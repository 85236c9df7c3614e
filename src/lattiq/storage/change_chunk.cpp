/*
 * Reads the body of a change into its metadata and the positions of its operation columns, leaving
 * the operations undecoded. Since only positions are kept, callers pass the same body again to
 * iterate or verify. Verification limits what the runs claim, then decodes every operation and
 * checks that the counters fit.
 */
#include "lattiq/storage/change_chunk.h"

#include "lattiq/size_limits.h"

#include <algorithm>

namespace lattiq {
namespace {

// The reads follow the stored order, each starting where the last one ended.
Parsed<> parse_metadata(Input& input, ChangeChunk& change) {
    TRY_ASSIGN(change.dependencies, input.list(&Input::change_hash));
    TRY_ASSIGN(change.actor, input.actor_id());
    TRY_ASSIGN(change.seq, input.leb128_u64());
    TRY_ASSIGN(change.start_op, input.leb128_u64());
    // A start of at least 1 also keeps `start_op + count - 1` in `verify_ops` from wrapping when
    // there are no operations.
    if (change.start_op == 0)
        return malformed("leb128 was zero when it was expected to be nonzero");
    TRY_ASSIGN(change.timestamp, input.leb128_i64());
    TRY_ASSIGN(const std::string_view message, input.utf_8());
    if (!message.empty())
        change.message = message;
    TRY_ASSIGN(change.other_actors, input.list(&Input::actor_id));
    return {};
}

Parsed<ChangeOpsColumns> locate_columns(const RawColumns& raw) {
    TRY_ASSIGN(const auto layout, parse_layout(raw.total_length(), raw.columns()));
    return ChangeOpsColumns::locate(layout);
}

Parsed<ChangeChunk> parse_body(Input& input) {
    ChangeChunk change;
    TRY(parse_metadata(input, change));
    TRY_ASSIGN(const RawColumns raw, within("failed to parse change columns", RawColumns::parse(input)));
    const size_t data_start = input.position();
    TRY(input.take(raw.total_length()));
    change.ops_data = {data_start, input.position()};
    input.take_rest();
    // All bytes after the columns belong to the change as extra bytes.
    change.extra_bytes = {change.ops_data.end, input.position()};

    if (raw.any_deflated())
        return malformed("change contained compressed columns");
    TRY_ASSIGN(change.ops_meta, within("invalid change cols", locate_columns(raw)));
    return change;
}

} // namespace

Parsed<ChangeChunk> ChangeChunk::parse(const Chunk& chunk) {
    TRY_ASSIGN(ChangeChunk change, chunk.read_body(parse_body));
    const ByteView compressed = chunk.compressed_bytes();
    // A deflated chunk is judged by its compressed size, less the plain form held in memory. A
    // thousand bytes inflated to 10,000,000 may claim 57,208,864 / 384, or 148,981 rows.
    change.max_rows = compressed.empty() ? change_row_budget(chunk.body().size())
                                         : change_row_budget(compressed.size(), chunk.bytes().size());
    return change;
}

// The start is narrowed to 32 bits here; `verify_ops` is what checks that it fits.
ChangeOpsIter ChangeChunk::iter_ops(ByteView body) const {
    return {ops_meta, slice(body, ops_data), static_cast<uint32_t>(start_op)};
}

Parsed<size_t> ChangeChunk::verify_ops(ByteView body, std::vector<ChangeOp>* decoded) const {
    const ByteView data = slice(body, ops_data);
    const uint64_t claimed = std::max(columnar::run_totals(slice(data, ops_meta.action)).rows,
                                      columnar::run_totals(slice(data, ops_meta.pred_count)).sum);
    if (claimed > max_rows)
        return columnar::oversized(claimed, max_rows);

    // Operations are appended as they are decoded, so after an error the vector holds those before
    // it.
    if (decoded != nullptr)
        decoded->reserve(claimed);
    ChangeOpsIter ops = iter_ops(body);
    size_t count = 0;
    while (true) {
        TRY_ASSIGN(const OpBuilder* op, ops.try_next());
        if (op == nullptr)
            break;
        // A delete is kept only as the successor of what it deletes: anything else it carried would be lost, and
        // the change could not be written again.
        if (op->is_delete() && (op->value.type != ValueType::Null || op->expand || op->mark_name))
            return malformed("a delete that carries a value");
        if (decoded != nullptr)
            decoded->push_back(ChangeOp{*op});
        ++count;
    }
    // Testing the start alone first keeps the sum from wrapping. A start of 4294967295 leaves room
    // for one operation, not two.
    if (start_op > UINT32_MAX || start_op + count - 1 > UINT32_MAX)
        return malformed("counter too large");
    return count;
}

} // namespace lattiq
