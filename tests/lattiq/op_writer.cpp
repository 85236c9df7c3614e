/*
 * Applies single edits to an op set and logs each one, so that tests can read the operations, take
 * them back and compare op sets. An edit first queries the op set as seen from `view`, builds an
 * operation from the answer, applies it and only then logs it. The log's length serves as the
 * clock and gives the next counter, so an operation must not be applied without being logged.
 */
#include "lattiq/op_writer.h"

#include "lattiq/op_set/index_builder.h"

namespace lattiq::test {
namespace {

template <class Column>
std::string saved(const Column& column) {
    Bytes bytes;
    column.save_to(bytes);
    return to_hex(bytes);
}

std::map<std::string, std::string> saved_indexes(const OpSet& ops) {
    const Indexes& index = ops.columns().index;
    std::map<std::string, std::string> columns = {{"text", saved(index.text)},
                                                  {"top", saved(index.top)},
                                                  {"visible", saved(index.visible)},
                                                  {"inc", saved(index.inc)},
                                                  {"mark", saved(index.mark.data)}};
    // The cached marks share the map with the columns, under their ids, so a missing or extra one
    // also shows as a difference.
    for (const auto& [id, mark] : index.mark.cache)
        columns[debug_string(id)] = mark.name;
    return columns;
}

} // namespace

OpWriter::OpWriter(TextEncoding encoding) : ops(encoding) {
    // The order matters: `actor` is an index into it, 0 for `aa`.
    ops.insert_actors(std::vector{actor_from_hex("aa"), actor_from_hex("bb"), actor_from_hex("cc")});
}

ObjMeta OpWriter::edit(ObjMeta obj, const Prop& prop, OpType type) {
    const OpId id{now() + 1, actor};
    const auto* key = std::get_if<std::string>(&prop);
    const OpsFound found = key != nullptr ? ops.seek_ops_by_map_key(obj.id, *key, scope())
                                          : ops.seek_ops_by_index(obj, std::get<size_t>(prop), scope());
    // A sequence edit needs an element at the index, as `at(0)` throws on an empty result. The
    // index found is used, since the one asked for may point inside a wide character.
    TxOp op = key != nullptr ? TxOp::map(id, obj, *key, std::move(type))
                             : TxOp::element(id, obj, found.index, found.ops.at(0).target().elem, std::move(type));
    ops.overwrite(op, found, scope());
    return record(std::move(op));
}

ObjMeta OpWriter::insert(ObjMeta obj, size_t index, OpType type) {
    const InsertPlace place = must(ops.query_insert_at(obj, index, scope()));
    TxOp op = TxOp::insert({now() + 1, actor}, obj, place.pos, place.index, place.after, std::move(type));
    ops.splice(place.pos, {&op, 1});
    return record(std::move(op));
}

void OpWriter::type(ObjMeta text, size_t index, std::string_view content) {
    for (const std::string_view piece : split_elements(ops.text_encoding(), content)) {
        insert(text, index, op::Put{std::string(piece)});
        // Steps by width, not by element: in UTF-16 "a😀b" goes in at 0, 1 and 3.
        index += width(ops.text_encoding(), piece);
    }
}

void OpWriter::mark(ObjMeta text, Range span, MarkData data, bool expand_begin, bool expand_end) {
    // The begin takes up no index, so `span.end` still holds after it. The end must come next and
    // from the same actor, as it is matched to the counter one below its own.
    insert(text, span.start, op::MarkBegin{expand_begin, std::move(data)});
    insert(text, span.end, op::MarkEnd{expand_end});
}

void OpWriter::undo_to(uint32_t time) {
    // Undoes the newest first, and drops the log entry only after `undo_op` has read it. A `time`
    // not before now changes nothing.
    for (; now() > time; log.pop_back())
        ops.undo_op(log.back());
}

ObjMeta OpWriter::record(TxOp op) {
    log.push_back(std::move(op));
    // Reads from the log because `op` has been moved away. For an operation that makes no object
    // the type falls back to a map, and the result names no real object.
    return {{log.back().id}, made_type(log.back().action).value_or(ObjType::Map)};
}

Parsed<OpSet> load_op_set(const std::vector<ActorId>& actors, const EncodedColumns& columns, TextEncoding encoding) {
    TRY_ASSIGN(OpSet ops, OpSet::load(actors, columns.meta, columns.data, encoding));
    IndexBuilder builder(encoding);
    // The loop goes by position because `try_next` can fail, and a damaged row must end the load
    // with its error.
    for (OpIter rows = ops.iter(); rows.pos() < ops.len();) {
        TRY_ASSIGN(const Op* op, rows.try_next());
        builder.process_op(*op);
    }
    // The builder collects this complaint while the rows pass through, so it is complete only
    // after the last one.
    if (builder.mark_order_error())
        return malformed(*builder.mark_order_error());
    ops.set_indexes(builder.finish());
    return ops;
}

void expect_same(const OpSet& actual, const OpSet& expected) {
    EXPECT_EQ(hex_columns(actual.export_columns()), hex_columns(expected.export_columns()));
    EXPECT_EQ(saved_indexes(actual), saved_indexes(expected));
    EXPECT_EQ(actual.actors(), expected.actors());
    EXPECT_TRUE(actual.objects() == expected.objects());
}

} // namespace lattiq::test
