/*
 * Serialises one change into a chunk: the header, the metadata fields, the column list, the column
 * data and the extra bytes. The operations are visited twice. The first pass counts them, finds
 * the first counter and collects the actors they mention; the second encodes them with actor
 * numbers local to the change, which are settled only once the first pass has ended. Both entry
 * points share this path, so the way a caller holds its operations makes no difference to the
 * layout.
 */
#include "lattiq/history/change_writer.h"

#include "colbin/encoder.h"
#include "colbin/leb128.h"
#include "lattiq/storage/chunk.h"
#include "lattiq/storage/column_spec.h"

namespace lattiq {
namespace {

/// Numbers the actors of one change: its own actor 0, then the others it refers to in table order.
class ActorMapper {
public:
    ActorMapper(size_t actor_count, ActorIdx own) : mapping_(actor_count), own_(own) {}

    void see(ActorIdx actor) {
        colbin::require(actor < mapping_.size(), "an operation refers to an actor outside the table");
        // The own actor stays unmarked so that build keeps it out of the list of others. The 1 is
        // only a mark, which build overwrites with the final number.
        if (actor != own_)
            mapping_[actor] = 1;
    }

    void see(ObjId obj) {
        if (!obj.is_root())
            see(obj.id.actor);
    }

    /// Returns the other actors, in order.
    std::vector<ActorIdx> build() {
        // Numbers start at 1 because the size is taken after the push. In a table of four with own
        // actor 2 and actors 0 and 3 seen, the list is {0, 3}, and actor 0 becomes 1, actor 3
        // becomes 2 and actor 2 becomes 0.
        std::vector<ActorIdx> order;
        for (ActorIdx actor = 0; actor < mapping_.size(); ++actor) {
            if (mapping_[actor]) {
                order.push_back(actor);
                mapping_[actor] = static_cast<uint32_t>(order.size());
            }
        }
        mapping_[own_] = 0;
        return order;
    }

    // Valid only after build, and only for the own actor or one passed to see; any other has no
    // number to dereference.
    uint64_t operator()(ActorIdx actor) const { return *mapping_[actor]; }

private:
    std::vector<std::optional<uint32_t>> mapping_;
    ActorIdx own_;
};

void write_length_prefixed(Bytes& out, ByteView bytes) {
    colbin::write_unsigned(out, bytes.size());
    append_bytes(out, bytes);
}

RawColumns write_ops(const ChangeOpSource& ops, const ActorMapper& map, Bytes& data) {
    using namespace op_column;
    using OptionalU64 = std::optional<uint64_t>;
    using OptionalText = std::optional<std::string_view>;
    colbin::Encoder<OptionalU64> obj_actor, obj_ctr, key_actor;
    colbin::DeltaEncoder key_ctr, pred_ctr;
    colbin::Encoder<OptionalText> key_str, mark_name;
    colbin::Encoder<bool> insert, expand;
    colbin::Encoder<uint64_t> action, value_meta, pred_count, pred_actor;
    Bytes values;

    ops([&](const ChangeOpView& view) {
        const auto& [op, preds] = view;
        obj_actor.append(op.obj.is_root() ? OptionalU64() : map(op.obj.id.actor));
        obj_ctr.append(op.obj.is_root() ? OptionalU64() : op.obj.id.counter);
        if (op.key.map_key) {
            key_actor.append(std::nullopt);
            key_ctr.append(std::nullopt);
            key_str.append(op.key.map_key);
        } else {
            // The head element has a null actor but still writes a counter, which tells it from a
            // map key, where both are null.
            key_actor.append(op.key.elem.is_head() ? OptionalU64() : map(op.key.elem.id.actor));
            key_ctr.append(int64_t{op.key.elem.id.counter});
            key_str.append(std::nullopt);
        }
        insert.append(op.insert);
        action.append(static_cast<uint64_t>(op.action));
        value_meta.append(op.value.meta().word);
        op.value.append_payload(values);
        // The predecessors of all operations run together in two flat columns, and this count
        // divides them: counts of 2, 0 and 1 go with three entries.
        pred_count.append(preds.size());
        for (const OpId pred : preds) {
            pred_actor.append(map(pred.actor));
            pred_ctr.append(int64_t{pred.counter});
        }
        expand.append(op.expand);
        mark_name.append(op.mark_name);
    });

    RawColumns columns;
    columns.add(kObjActor, obj_actor.save_to_unless(data, std::nullopt));
    columns.add(kObjCtr, obj_ctr.save_to_unless(data, std::nullopt));
    columns.add(kKeyActor, key_actor.save_to_unless(data, std::nullopt));
    columns.add(kKeyCtr, key_ctr.save_to_unless(data, std::nullopt));
    columns.add(kKeyStr, key_str.save_to_unless(data, std::nullopt));
    columns.add(kInsert, insert.save_to(data));
    columns.add(kAction, action.save_to(data));
    columns.add(kValueMeta, value_meta.save_to(data));
    // The payloads were gathered in a plain buffer rather than an encoder, so their range in the
    // data is measured by hand.
    const size_t values_start = data.size();
    append_bytes(data, values);
    columns.add(kValue, {values_start, data.size()});
    columns.add(kPredCount, pred_count.save_to(data));
    columns.add(kPredActor, pred_actor.save_to(data));
    columns.add(kPredCtr, pred_ctr.save_to(data));
    columns.add(kExpand, expand.save_to_unless(data, false));
    columns.add(kMarkName, mark_name.save_to_unless(data, std::nullopt));
    return columns;
}

} // namespace

WrittenChange write_change(const BuildChangeMetadata& meta, std::span<const ChangeHash> deps,
                           std::span<const ChangeOpView> ops, std::span<const ActorId> actors) {
    const ChangeOpSource source = [ops](const std::function<void(const ChangeOpView&)>& visit) {
        for (const ChangeOpView& op : ops)
            visit(op);
    };
    return write_change_from(meta, deps, source, actors);
}

WrittenChange write_change_from(const BuildChangeMetadata& meta, std::span<const ChangeHash> deps,
                                const ChangeOpSource& ops, std::span<const ActorId> actors) {
    colbin::require(meta.actor < actors.size(), "a change's actor is outside the table");
    ActorMapper map(actors.size(), meta.actor);
    size_t num_ops = 0;
    std::optional<uint64_t> first_counter;
    ops([&](const ChangeOpView& view) {
        const auto& [op, preds] = view;
        if (!first_counter)
            first_counter = op.id.counter;
        ++num_ops;
        // The actors marked here must include each one that write_ops looks up, so the conditions
        // for root objects, map keys and the head have to agree in both places.
        map.see(op.obj);
        if (!op.key.is_map() && !op.key.elem.is_head())
            map.see(op.key.elem.id.actor);
        for (const OpId pred : preds)
            map.see(pred.actor);
    });
    const std::vector<ActorIdx> others = map.build();

    Bytes data;
    const RawColumns columns = write_ops(ops, map, data);
    // Without operations the start is one above max_op, so a max_op of 7 gives 8. The highest
    // 64-bit value would wrap to 0, which the next check rejects.
    const uint64_t start_op = first_counter.value_or(meta.max_op + 1);
    colbin::require(start_op != 0, "a change cannot start at counter 0");

    Bytes body;
    colbin::write_unsigned(body, deps.size());
    for (const ChangeHash& dep : deps)
        append_bytes(body, dep.bytes);
    write_length_prefixed(body, actors[meta.actor].bytes());
    colbin::write_unsigned(body, meta.seq);
    colbin::write_unsigned(body, start_op);
    colbin::write_signed(body, meta.timestamp);
    // A missing message and an empty one both come out as length 0.
    write_length_prefixed(body, meta.message ? as_bytes(*meta.message) : ByteView());
    colbin::write_unsigned(body, others.size());
    // The ids follow the order of their numbers, so actor number 2 in the columns is the second id
    // written here.
    for (const ActorIdx other : others)
        write_length_prefixed(body, actors[other].bytes());
    columns.write(body);
    append_bytes(body, data);
    append_bytes(body, meta.extra_bytes);

    // The header, and with it the change's hash, is made from the body, so the body must be
    // complete by now.
    const Header header = Header::for_body(ChunkType::Change, body);
    WrittenChange written{{}, header.hash, num_ops};
    written.bytes.reserve(body.size() + 19);
    header.write(written.bytes);
    written.body_start = written.bytes.size();
    append_bytes(written.bytes, body);
    return written;
}

} // namespace lattiq
