#include "lattiq/transaction/transaction.h"

#include "lattiq/history/change_writer.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace lattiq {
namespace {

bool is_sequence(ObjType type) {
    return type == ObjType::List || type == ObjType::Text;
}

/// The element a found key or element names.
Result<ElemId> element_of(const OpsFound& found, size_t index) {
    const Op& first = found.ops.front();
    if (first.insert)
        return ElemId{first.id};
    if (first.key.is_map())
        return fail(ErrorKind::InvalidIndex, index);
    return first.key.elem;
}

} // namespace

Result<OpId> Transaction::next_id() const {
    const uint64_t counter = args_.start_op + ops_.size();
    if (counter > UINT32_MAX)
        return tl::unexpected(LattiqError{ErrorKind::EncodingError, "counter too large"});
    return OpId{static_cast<uint32_t>(counter), args_.actor};
}

Result<ObjMeta> Transaction::exid_to_obj(const Lattiq& doc, const ExId& id) const {
    TRY_ASSIGN(const ObjMeta obj, doc.exid_to_obj(id));
    const OpId made = obj.id.id;
    const bool own =
        made.actor == args_.actor && made.counter >= args_.start_op && made.counter < args_.start_op + ops_.size();
    if (args_.scope && !obj.id.is_root() && !own && !args_.scope->covers(made))
        return fail(ErrorKind::InvalidObjId, to_string(id));
    return obj;
}

Result<std::optional<OpId>> Transaction::local_op(Lattiq& doc, ObjMeta obj, const Prop& prop, OpType type) {
    TRY_ASSIGN(const OpId id, next_id());
    OpSet& ops = doc.ops();
    const auto* key = std::get_if<std::string>(&prop);
    OpsFound found;
    TxOp op;
    if (key != nullptr) {
        found = ops.seek_ops_by_map_key(obj.id, *key, scope());
    } else {
        if (!is_sequence(obj.type))
            return fail(ErrorKind::InvalidOp, to_string(obj.type));
        const size_t index = std::get<size_t>(prop);
        found = ops.seek_ops_by_index(obj, index, scope());
        if (found.ops.empty())
            return fail(ErrorKind::InvalidIndex, index);
        TRY_ASSIGN(const ElemId elem, element_of(found, index));
        op = TxOp::element(id, obj, found.index, elem, type);
    }

    const bool increment = std::holds_alternative<op::Increment>(type);
    if (increment && std::ranges::none_of(found.ops, [](const Op& value) { return value.value.is_counter(); }))
        return fail(ErrorKind::MissingCounter);
    const ResolvedAction resolved = found.resolve_action(type);
    if (resolved == ResolvedAction::Nothing)
        return std::optional<OpId>();
    if (key != nullptr)
        op = TxOp::map(id, obj, *key, resolved == ResolvedAction::DeleteConflicts ? OpType(op::Delete{}) : type);
    else if (resolved == ResolvedAction::DeleteConflicts)
        op = TxOp::element(id, obj, op.index, op.elem, op::Delete{});
    op.noop = resolved == ResolvedAction::DeleteConflicts;
    std::optional<hydrate::Value> old;
    if (obj.type == ObjType::Text && active_log() != nullptr)
        old = found.ops.front().hydrate_value(ops.text_encoding());
    ops.overwrite(op, found, scope());
    log_op(doc, op, old ? &*old : nullptr);
    ops_.push_back(std::move(op));
    return std::optional(id);
}

void Transaction::log_op(const Lattiq& doc, const TxOp& op, const hydrate::Value* old) {
    PatchLog* log = active_log();
    if (log == nullptr || op.noop)
        return;
    const TextEncoding encoding = doc.text_encoding();
    const ObjId obj = op.obj.id;
    if (op.action == Action::Delete) {
        if (op.map_key)
            log->delete_map(obj, *op.map_key);
        else
            log->delete_seq(obj, op.index, 1);
        return;
    }
    if (const auto amount = op.fields().increment()) {
        log->increment(obj, op.prop(), *amount, op.id);
        return;
    }
    LoggedValue value{op.fields().hydrate_value(encoding), op.id};
    if (op.map_key)
        log->put_map(obj, *op.map_key, std::move(value));
    else if (old != nullptr)
        log->replace_seq(op.obj, op.index, *old, std::move(value), false, encoding, {});
    else
        log->put_seq(obj, op.index, std::move(value));
}

Result<OpId> Transaction::do_insert(Lattiq& doc, ObjMeta obj, size_t index, OpType type) {
    TRY_ASSIGN(const OpId id, next_id());
    TRY_ASSIGN(const InsertPlace place, doc.ops().query_insert_at(obj, index, scope()));
    TxOp op = TxOp::insert(id, obj, place.pos, place.index, place.after, std::move(type));
    doc.ops().splice(place.pos, {&op, 1});
    if (PatchLog* log = active_log(); log != nullptr && op.action != Action::Mark) {
        if (obj.type == ObjType::Text)
            log->splice(obj.id, place.index, op.fields().as_text(), place.marks);
        else
            log->insert(obj.id, place.index, {op.fields().hydrate_value(doc.text_encoding()), op.id});
    }
    ops_.push_back(std::move(op));
    return id;
}

Result<> Transaction::put(Lattiq& doc, const ExId& obj, const Prop& prop, ScalarValue value) {
    TRY_ASSIGN(const ObjMeta meta, exid_to_obj(doc, obj));
    if (meta.type == ObjType::Table || (std::holds_alternative<std::string>(prop) && is_sequence(meta.type)))
        return fail(ErrorKind::InvalidOp, to_string(meta.type));
    TRY(local_op(doc, meta, prop, op::Put{std::move(value)}));
    return {};
}

Result<ExId> Transaction::put_object(Lattiq& doc, const ExId& obj, const Prop& prop, ObjType type) {
    TRY_ASSIGN(const ObjMeta meta, exid_to_obj(doc, obj));
    const bool keyed = std::holds_alternative<std::string>(prop);
    if (keyed ? meta.type != ObjType::Map : meta.type != ObjType::List)
        return fail(ErrorKind::InvalidOp, to_string(meta.type));
    TRY_ASSIGN(const std::optional<OpId> id, local_op(doc, meta, prop, op::Make{type}));
    return doc.ops().id_to_exid(*id);
}

Result<> Transaction::insert(Lattiq& doc, const ExId& obj, size_t index, ScalarValue value) {
    TRY_ASSIGN(const ObjMeta meta, exid_to_obj(doc, obj));
    if (!is_sequence(meta.type))
        return fail(ErrorKind::InvalidOp, to_string(meta.type));
    SPDLOG_TRACE("inserting value");
    TRY(do_insert(doc, meta, index, op::Put{std::move(value)}));
    return {};
}

Result<ExId> Transaction::insert_object(Lattiq& doc, const ExId& obj, size_t index, ObjType type) {
    TRY_ASSIGN(const ObjMeta meta, exid_to_obj(doc, obj));
    if (!is_sequence(meta.type))
        return fail(ErrorKind::InvalidOp, to_string(meta.type));
    TRY_ASSIGN(const OpId id, do_insert(doc, meta, index, op::Make{type}));
    return doc.ops().id_to_exid(id);
}

Result<> Transaction::remove(Lattiq& doc, const ExId& obj, const Prop& prop) {
    TRY_ASSIGN(const ObjMeta meta, exid_to_obj(doc, obj));
    if (meta.type == ObjType::Text) {
        if (std::holds_alternative<std::string>(prop))
            return fail(ErrorKind::InvalidOp, to_string(meta.type));
        return splice_text(doc, obj, std::get<size_t>(prop), 1, {});
    }
    if (std::holds_alternative<size_t>(prop) && meta.type != ObjType::List)
        return fail(ErrorKind::InvalidOp, to_string(meta.type));
    TRY(local_op(doc, meta, prop, op::Delete{}));
    return {};
}

Result<> Transaction::increment(Lattiq& doc, const ExId& obj, const Prop& prop, int64_t amount) {
    TRY_ASSIGN(const ObjMeta meta, exid_to_obj(doc, obj));
    if (meta.type == ObjType::Table || (std::holds_alternative<std::string>(prop) && is_sequence(meta.type)))
        return fail(ErrorKind::InvalidOp, to_string(meta.type));
    TRY(local_op(doc, meta, prop, op::Increment{amount}));
    return {};
}

Result<> Transaction::delete_units(Lattiq& doc, ObjMeta obj, size_t index, size_t units) {
    OpSet& ops = doc.ops();
    size_t deleted = 0;
    size_t start = index;
    while (deleted < units) {
        OpsFound found = ops.seek_ops_by_index(obj, index, scope());
        if (found.ops.empty())
            break;
        if (found.index < index) {
            // Inside a character that takes several units: it is left whole.
            index = found.index + found.ops.back().width(obj.type, ops.text_encoding());
            continue;
        }
        TRY_ASSIGN(const ElemId elem, element_of(found, index));
        TRY_ASSIGN(const OpId id, next_id());
        const size_t width = found.ops.back().width(obj.type, ops.text_encoding());
        if (deleted == 0)
            start = index;
        TxOp op = TxOp::element(id, obj, index, elem, op::Delete{});
        ops.overwrite(op, found, scope());
        ops_.push_back(std::move(op));
        deleted += width;
    }
    if (PatchLog* log = active_log(); log != nullptr && deleted > 0)
        log->delete_seq(obj.id, start, deleted);
    return {};
}

Result<> Transaction::splice_text(Lattiq& doc, const ExId& obj, size_t index, int64_t deleted, std::string_view text) {
    TRY_ASSIGN(const ObjMeta meta, exid_to_obj(doc, obj));
    if (!is_sequence(meta.type))
        return fail(ErrorKind::InvalidOp, to_string(meta.type));
    if (deleted < 0) {
        const uint64_t before = static_cast<uint64_t>(-(deleted + 1)) + 1;
        if (before > index)
            return fail(ErrorKind::InvalidIndex, index);
        index -= before;
        deleted = static_cast<int64_t>(before);
    }
    OpSet& ops = doc.ops();
    size_t inserted = 0;
    if (!text.empty()) {
        TRY_ASSIGN(const InsertPlace place, ops.query_insert_at(meta, index, scope()));
        std::vector<TxOp> batch;
        ElemId after = place.after;
        size_t at = place.index;
        for (const std::string_view piece : split_elements(ops.text_encoding(), text)) {
            const uint64_t counter = args_.start_op + ops_.size() + batch.size();
            if (counter > UINT32_MAX)
                return tl::unexpected(LattiqError{ErrorKind::EncodingError, "counter too large"});
            const OpId id{static_cast<uint32_t>(counter), args_.actor};
            batch.push_back(TxOp::insert(id, meta, place.pos + batch.size(), at, after, op::Put{std::string(piece)}));
            after = ElemId{id};
            at += meta.type == ObjType::Text ? width(ops.text_encoding(), piece) : 1;
        }
        ops.splice(place.pos, batch);
        if (PatchLog* log = active_log())
            log->splice(meta.id, place.index, text, place.marks);
        inserted = at - place.index;
        index = place.index;
        std::ranges::move(batch, std::back_inserter(ops_));
    }
    return delete_units(doc, meta, index + inserted, static_cast<size_t>(deleted));
}

std::optional<ChangeHash> Transaction::commit(Lattiq& doc, const CommitOptions& options) && {
    if (ops_.empty()) {
        doc.remove_unused_actors();
        return std::nullopt;
    }
    std::ranges::sort(args_.deps);
    BuildChangeMetadata meta;
    for (const ChangeHash& dep : args_.deps) {
        if (const auto node = doc.history().node_of(dep))
            meta.deps.push_back(*node);
    }
    std::vector<ChangeHash> deps;
    for (const uint64_t node : meta.deps)
        deps.push_back(doc.history().hash(static_cast<NodeIdx>(node)));
    if (args_.author)
        meta.extra_bytes = Change::author_record(*args_.author);
    meta.message = options.message && !options.message->empty() ? options.message : std::nullopt;
    meta.actor = args_.actor;
    meta.seq = args_.seq;
    meta.start_op = args_.start_op;
    meta.max_op = args_.start_op + ops_.size() - 1;
    meta.timestamp = options.time;

    std::vector<ChangeOpView> records;
    records.reserve(ops_.size());
    for (const TxOp& op : ops_)
        records.push_back({op.fields(), op.pred});
    const WrittenChange written = write_change(meta, deps, records, doc.ops().actors());
    auto change = Change::from_bytes(written.bytes);
    colbin::require(change.has_value(), "a change this engine wrote does not read back");
    SPDLOG_TRACE("committing transaction {}", written.hash.to_hex_string());
    doc.update_history(*change);
    doc.remove_unused_actors();
    return written.hash;
}

size_t Transaction::rollback(Lattiq& doc) && {
    for (auto op = ops_.rbegin(); op != ops_.rend(); ++op)
        doc.ops().undo_op(*op);
    doc.remove_unused_actors();
    return ops_.size();
}

} // namespace lattiq
