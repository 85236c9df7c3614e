/*
 * Runs random histories for three seeds and compares the op set with the naive record kept by
 * `RandomHistory`, with an op set loaded from its own export, or with earlier copies of itself.
 * Reads are made both without a clock, which gives the current state, and with a clock for a given
 * time. The fixture edits through the history, so the record and the op set grow together; tests
 * that undo operations or change the actors no longer consult the record after that.
 */
#include "lattiq/diff/document_diff.h"
#include "lattiq/op_model.h"

namespace lattiq::test {
namespace {

class RandomOps : public testing::TestWithParam<unsigned> {
protected:
    RandomHistory history{GetParam()};
    // Both references point into `history`, which has to stay the first member so that it is built
    // before them.
    OpWriter& writer = history.writer;
    OpSet& ops = writer.ops;
};

INSTANTIATE_TEST_SUITE_P(Seeds, RandomOps, testing::Values(1, 2, 3));

std::vector<HeldValue> values_of(const OpsFound& found) {
    std::vector<HeldValue> values;
    for (const Op& op : found.ops)
        values.emplace_back(op.to_value(), op.id);
    return values;
}

// The iterator is taken by value, so it is used up here without moving the caller's. A null row
// ends it.
template <class Rows>
std::vector<OpId> ids_of(Rows rows) {
    std::vector<OpId> ids;
    while (const Op* op = rows.next())
        ids.push_back(op->id);
    return ids;
}

void expect_map(const OpSet& ops, ObjId obj, const Clock* clock, const std::vector<Slot>& slots) {
    std::vector<std::string> keys;
    TopOps tops = ops.top_ops(obj, clock);
    for (const Slot& slot : slots) {
        keys.push_back(slot.key);
        EXPECT_EQ(values_of(ops.seek_ops_by_map_key(obj, slot.key, clock)), slot.values);
        // `tops` advances once per slot, so it has to yield one operation for each visible key, in
        // key order.
        EXPECT_EQ(tops.next()->conflict, slot.values.size() > 1);
    }
    EXPECT_EQ(ops.keys(obj, clock), keys);
}

void expect_sequence(const OpSet& ops, ObjMeta obj, const Clock* clock, const std::vector<Slot>& slots) {
    std::string text;
    for (size_t index = 0; index < slots.size(); ++index) {
        // The last value wins a conflict, and it alone shows in the text.
        const auto& [winner, id] = slots[index].values.back();
        text += shown_as_text(winner);
        EXPECT_EQ(values_of(ops.seek_ops_by_index(obj, index, clock)), slots[index].values);
        const FoundOpId found = ops.seek_list_opid(obj, id, clock).value();
        EXPECT_EQ(found.index, index);
        EXPECT_TRUE(found.visible);
    }
    EXPECT_EQ(ops.text(obj.id, clock), text);
    // One past the last element is a valid question with an empty answer.
    EXPECT_TRUE(ops.seek_ops_by_index(obj, slots.size(), clock).ops.empty());
}

void expect_state(const RandomHistory& history, uint32_t time, const Clock* clock) {
    for (const ObjMeta obj : history.objects) {
        const std::vector<Slot> slots = history.slots(obj, time);
        // The loops below rely on equal lengths, so a mismatch leaves this function at once. For a
        // map the length is the number of keys with a value.
        ASSERT_EQ(history.writer.ops.seq_length(obj.id, clock), slots.size());
        if (obj.type == ObjType::Map)
            expect_map(history.writer.ops, obj.id, clock, slots);
        else
            expect_sequence(history.writer.ops, obj, clock, slots);
    }
}

TEST_P(RandomOps, ReadLikeThePlainListNowAndEarlier) {
    history.add_edits(600);
    EXPECT_EQ(ids_of(ops.iter()), history.row_order());
    expect_state(history, writer.now(), nullptr);
    // The present is read again, now through a clock, and must give the same answers as without
    // one. Objects made after an earlier time must read as empty.
    for (const uint32_t time : {writer.now(), history.random_time(), history.random_time()}) {
        const Clock clock = OpWriter::clock_at(time);
        expect_state(history, time, &clock);
    }
}

TEST_P(RandomOps, KeepTheIndexesThatALoadBuilds) {
    for (int round = 0; round < 12; ++round) {
        history.add_edits(50);
        // The indexes were updated edit by edit, while the load builds them afresh from the rows;
        // both ways must end in the same bytes.
        expect_same(ops, must(load_op_set(ops.actors(), ops.export_columns())));
    }
}

TEST_P(RandomOps, AreUndoneWithoutTrace) {
    // Sorted from latest to earliest, because undoing only goes backwards. The entry for time 0
    // has the three actors and no operations, so the last step also undoes the making of the first
    // text and list.
    std::map<uint32_t, OpSet, std::greater<>> earlier = {{0, OpWriter().ops}};
    for (int round = 0; round < 12; ++round) {
        earlier.emplace(writer.now(), ops);
        history.add_edits(50);
    }
    for (const auto& [time, state] : earlier) {
        writer.undo_to(time);
        expect_same(ops, state);
    }
}

TEST_P(RandomOps, FollowActorsJoiningAndLeaving) {
    history.add_edits(300);
    const OpSet before = ops;
    // By their bytes these come before `aa`, between `bb` and `cc`, and after `cc`. Ids written
    // out with their actor must stay the same even where an actor's index moves.
    ops.insert_actors(std::vector{actor_from_hex("00"), actor_from_hex("bb00"), actor_from_hex("ff")});
    expect_same(ops, must(load_op_set(ops.actors(), ops.export_columns())));
    std::vector<ExId> ids;
    std::vector<ExId> ids_before;
    for (const OpId id : ids_of(ops.iter()))
        ids.push_back(ops.id_to_exid(id));
    for (const OpId id : ids_of(before.iter()))
        ids_before.push_back(before.id_to_exid(id));
    EXPECT_EQ(ids, ids_before);

    // Each index is looked up just before the removal, since removing one actor can shift the
    // others.
    for (const char* hex : {"bb00", "00", "ff"})
        ops.remove_actor(ops.lookup_actor(actor_from_hex(hex)).index);
    expect_same(ops, before);
}

TEST_P(RandomOps, PlaceInsertsAlikeByIndexAndByScan) {
    history.add_edits(400);
    const Clock everything = OpWriter::clock_at(writer.now());
    // The marks are compared by content and not by address, and a null pointer counts as an empty
    // set.
    const auto summary = [](const InsertPlace& place) {
        return std::tuple(place.pos, place.index, place.after, place.marks ? *place.marks : MarkSet());
    };
    for (const ObjMeta obj : history.objects) {
        // The index runs up to and including the length, to cover appending. Maps are passed over
        // by the loop condition.
        for (size_t index = 0; obj.type != ObjType::Map && index <= ops.seq_length(obj.id, nullptr); ++index) {
            EXPECT_EQ(summary(must(ops.query_insert_at(obj, index, nullptr))),
                      summary(must(ops.query_insert_at(obj, index, &everything))));
        }
    }
}

TEST_P(RandomOps, AreFoundByCounterAndByObject) {
    history.add_edits(400);
    const Range counters{150, 220};
    const auto in_range = [&](OpId id) { return id.counter >= counters.start && id.counter < counters.end; };
    std::vector<OpId> touched;
    std::map<ObjId, size_t> row_counts;
    for (OpIter rows = ops.iter(); const Op* op = rows.next();) {
        // A row counts as touched through its successors too: one with id 100 overwritten by
        // operation 160 belongs to the range 150 to 219. A delete has no row of its own and shows
        // up only this way.
        if (in_range(op->id) || std::ranges::any_of(op->succ, in_range, &Successor::id))
            touched.push_back(op->id);
        ++row_counts[op->obj];
    }
    EXPECT_EQ(ids_of(ops.iter_ctr_range(counters)), touched);
    EXPECT_TRUE(ids_of(ops.iter_ctr_range({9, 9})).empty());

    std::map<ObjId, size_t> listed;
    for (const auto& [obj, rows] : ops.iter_objs()) {
        EXPECT_EQ(rows, ops.object_range(obj.id));
        listed[obj.id] = rows.len();
    }
    EXPECT_EQ(listed, row_counts);
}

/// Reads every object, and puts or inserts into it.
void use_everything(OpSet ops) {
    PatchLog log = PatchLog::active();
    log_diff(ops, {}, {}, log);
    OpWriter writer;
    writer.ops = std::move(ops);
    for (const auto& [obj, rows] : writer.ops.iter_objs()) {
        writer.ops.keys(obj.id, nullptr);
        writer.ops.text(obj.id, nullptr);
        const size_t middle = writer.ops.seq_length(obj.id, nullptr) / 2;
        writer.ops.seek_ops_by_index(obj, middle, nullptr);
        // `insert` makes the same query through `must`, so it is called only where the query
        // succeeds, which a damaged op set need not grant.
        if (obj.type == ObjType::Map)
            writer.edit(obj, "a", op::Put{true});
        else if (writer.ops.query_insert_at(obj, middle, nullptr))
            writer.insert(obj, middle, op::Put{true});
    }
    writer.ops.insert_actor(ActorId());
}

TEST_P(RandomOps, WithADamagedByteAreRefusedOrStayUsable) {
    history.add_edits(50);
    std::mt19937 random(GetParam());
    EncodedColumns stored = ops.export_columns();
    size_t accepted = 0;
    for (uint8_t& byte : stored.data) {
        // Flips one bit, 0 to 7, since `%` binds tighter than `<<`. The byte is restored at the
        // end of the pass, so each load sees exactly one wrong bit.
        const uint8_t original = std::exchange(byte, byte ^ (1U << random() % 8));
        if (auto loaded = load_op_set(ops.actors(), stored)) {
            use_everything(std::move(*loaded));
            ++accepted;
        }
        byte = original;
    }
    // Both outcomes have to occur, or the test would exercise only refusals or only use.
    EXPECT_GT(accepted, 0U);
    EXPECT_LT(accepted, stored.data.size());
}

} // namespace
} // namespace lattiq::test
