/*
 * Writes a document as one framed chunk and reads such a body back. The body holds actors, heads,
 * the change and op column tables, the change data, the op data and finally the head indexes.
 * Nothing in it marks where a part begins, so writer and reader must keep to the same order. On
 * reading, deflated columns are inflated into a buffer of the result, and both tables are then
 * checked for a valid layout.
 */
#include "lattiq/storage/document_chunk.h"

#include "colbin/leb128.h"
#include "lattiq/size_limits.h"
#include "lattiq/storage/column_layout.h"

namespace lattiq {
namespace {

Bytes frame(ByteView body) {
    const Header header = Header::for_body(ChunkType::Document, body);
    Bytes chunk;
    chunk.reserve(body.size() + 19);
    header.write(chunk);
    append_bytes(chunk, body);
    return chunk;
}

void write_prefix(Bytes& body, const OpSet& ops, const ChangeGraph& history) {
    colbin::write_unsigned(body, ops.actors().size());
    for (const ActorId& actor : ops.actors()) {
        colbin::write_unsigned(body, actor.bytes().size());
        append_bytes(body, actor.bytes());
    }
    colbin::write_unsigned(body, history.heads().size());
    for (const ChangeHash& head : history.heads())
        append_bytes(body, head.bytes);
}

Parsed<DocumentChunk> parse_body(Input& input) {
    DocumentChunk doc;
    // Taken before the first read, while the unread bytes are still the whole body.
    doc.stored_size = input.unread().size();
    TRY_ASSIGN(doc.actors, input.list(&Input::actor_id));
    TRY_ASSIGN(doc.heads, input.list(&Input::change_hash));
    TRY_ASSIGN(doc.change_meta, RawColumns::parse(input));
    TRY_ASSIGN(doc.op_meta, RawColumns::parse(input));
    // The tables still give stored lengths here; `uncompress` below replaces them with plain ones.
    TRY_ASSIGN(doc.change_data, input.take(doc.change_meta.total_length()));
    TRY_ASSIGN(doc.op_data, input.take(doc.op_meta.total_length()));
    // The head indexes may be absent. If present, they are read only to use up the body, since
    // `read_body` rejects leftovers, and their values are dropped.
    if (!input.empty()) {
        for (size_t i = 0; i < doc.heads.size(); ++i)
            TRY(input.leb128_u64());
    }

    if (doc.change_meta.any_deflated() || doc.op_meta.any_deflated()) {
        // Both kinds of column together inflate to no more than the stored body allows.
        const size_t limit = inflation_limit(doc.stored_size);
        // The limit applies to the total size of `inflated`, so the op columns get what the change
        // columns left over.
        TRY_ASSIGN(doc.change_meta, doc.change_meta.uncompress(doc.change_data, doc.inflated, limit));
        const size_t split = doc.inflated.size();
        TRY_ASSIGN(doc.op_meta, doc.op_meta.uncompress(doc.op_data, doc.inflated, limit));
        // Both views are set only now, because the second `uncompress` may have moved the buffer
        // while growing it.
        doc.change_data = ByteView(doc.inflated).first(split);
        doc.op_data = ByteView(doc.inflated).subspan(split);
    }

    // Run for its checks alone; the grouping is discarded. As inflated columns have lost their
    // deflate flag by now, a plain 0x15 next to a former 0x1D counts as a duplicate.
    const auto layout = [](std::string_view kind, const RawColumns& meta, ByteView data) -> Parsed<> {
        if (auto checked = parse_layout(data.size(), meta.columns()); !checked)
            return malformed(fmt::format("bad column layout for {}s: {}", kind, checked.error().message));
        return {};
    };
    TRY(layout("op", doc.op_meta, doc.op_data));
    TRY(layout("change", doc.change_meta, doc.change_data));
    return doc;
}

} // namespace

Parsed<DocumentChunk> DocumentChunk::parse(const Chunk& chunk) {
    return chunk.read_body(parse_body);
}

Bytes write_document(const OpSet& ops, const ChangeGraph& history, bool deflate) {
    const EncodedColumns op_columns = ops.export_columns();
    Bytes change_data;
    const RawColumns change_meta = history.encode(change_data);

    Bytes body;
    body.reserve(change_data.size() + op_columns.data.size() + 64);
    write_prefix(body, ops, history);
    Bytes tail;
    for (const uint64_t index : history.head_indexes())
        colbin::write_unsigned(tail, index);

    if (!deflate) {
        change_meta.write(body);
        op_columns.meta.write(body);
        append_bytes(body, change_data);
        append_bytes(body, op_columns.data);
    } else {
        // Both tables append to one buffer, changes first, which is the order of the plain branch.
        // Each table counts its ranges from its own first column, so a reader can split the data
        // by total length.
        Bytes stored;
        const RawColumns change_stored = change_meta.compress(change_data, stored, kDeflateThreshold);
        const RawColumns op_stored = op_columns.meta.compress(op_columns.data, stored, kDeflateThreshold);
        change_stored.write(body);
        op_stored.write(body);
        append_bytes(body, stored);
    }
    append_bytes(body, tail);
    return frame(body);
}

} // namespace lattiq
