/*
 * Checks the op set on small cases whose results are known in advance: stored bytes, load errors,
 * resolving of puts, conflicts, text positions, marks and batches. Edits mostly go through an
 * `OpWriter`, whose `view` is set back to make operations concurrent. Since the writer numbers
 * operations from 1 without gaps, ids and row positions can be read off the order of the calls.
 * Several cases end in `expect_same`, which compares rows, indexes, actors and objects with those
 * of an op set reached another way.
 */
#include "lattiq/op_set/index_builder.h"
#include "lattiq/op_writer.h"

#include <cmath>

namespace lattiq::test {
namespace {

/// One actor puts a = 1, b = "hi", a = "x" at the root.
const HexColumns kThreePuts = {{0x15, "0201617f0162"}, {0x21, "0300"},     {0x23, "7d01027f"}, {0x34, "03"},
                               {0x42, "0301"},         {0x56, "7d131626"}, {0x57, "01786869"}, {0x80, "7f010200"},
                               {0x81, "7f00"},         {0x83, "7f03"}};

const MarkData kBold{"bold", true};

TEST(OpSet, ExportsTheStoredLayout) {
    OpWriter writer;
    EXPECT_TRUE(writer.ops.export_columns().meta.columns().empty());
    writer.put("a", uint64_t{1});
    writer.put("b", "hi");
    writer.put("a", "x");
    EXPECT_EQ(hex_columns(writer.ops.export_columns()), kThreePuts);
    // A missing insert column reads as all false, and an unknown column is dropped.
    expect_same(must(load_op_set(writer.ops.actors(), encode_columns(kThreePuts, {{0x34, ""}, {0x75, "ff"}}))),
                writer.ops);
}

TEST(OpSet, RefusesDamagedColumns) {
    const std::string bad_actor = "invalid value: invalid actor id 7";
    // Each case replaces the named columns of `kThreePuts` and leaves the others valid, so the
    // error stems from the replacement. Only one actor is passed in, which is why index 7 names
    // nobody.
    const std::vector<std::pair<HexColumns, std::string>> cases = {
        {{{0x57, "0178"}}, "invalid load length len=2, expected=4"},
        {{{0x42, ""}}, "invalid load length len=0, expected=3"},
        {{{0x81, "0200"}}, "invalid load length len=2, expected=1"},
        {{{0x21, "0307"}}, bad_actor},
        {{{0x01, "0307"}}, bad_actor},
        {{{0x11, "0307"}}, bad_actor},
        {{{0x81, "7f07"}}, bad_actor},
        {{{0x21, "80808080802000"}}, "out of memory"},
        {{{0x80, "03ffffffff0f"}}, "out of memory"},
        {{{0x42, "0303"}}, "invalid value: a delete cannot be stored as an operation"},
        {{{0x42, "0308"}}, "invalid value: valid action (integer between 0 and 7), unexpected integer: 8"},
        {{{0x15, ""}}, "missing key"},
        {{{0x11, "0300"}, {0x13, "0301"}}, "invalid key"},
        {{{0x01, "0300"}}, "invalid OpId: missing actor or counter"},
        {{{0x56, "7d151626"}}, "invalid value: invalid float"},
        {{{0x57, "01ff6869"}}, "invalid value: invalid string"},
        {{{0x57, "80786869"}}, "invalid value: invalid leb128"},
        {{{0x42, "02017f07"}}, "mark end OpId(2, 0) occurs before mark begin OpId(1, 0)"},
    };
    // `load_op_set` reports errors from reading the columns and rows before any about mark order,
    // which is known only after the last row.
    for (const auto& [edits, error] : cases)
        EXPECT_EQ(error_text(load_op_set({actor_from_hex("aa")}, encode_columns(kThreePuts, edits))), error);
}

TEST(MarkOrderValidator, KeepsTheFirstComplaint) {
    MarkOrderValidator validator;
    // The begin is operation 4 in one object, and the end, operation 5, lies in another. Operation
    // 9 is an end with no begin 8, a second complaint that must not replace the first.
    validator.process_op({.id = {4, 0}, .obj = {{1, 0}}, .mark_name = "bold", .action = Action::Mark});
    validator.process_op({.id = {5, 0}, .obj = {{2, 0}}, .action = Action::Mark});
    validator.process_op({.id = {9, 0}, .obj = {{2, 0}}, .action = Action::Mark});
    EXPECT_EQ(validator.error(), "mark end OpId(5, 0) references mark begin OpId(4, 0) in a different object");
}

TEST(OpSet, ResolvesAPutAgainstTheValuesPresent) {
    OpWriter writer;
    writer.put("zero", 0.0);
    writer.put("nan", std::nan(""));
    writer.put("both", "loser");
    // With nothing in view the second put does not see "loser", so both values stay and the later
    // one wins.
    writer.view = OpWriter::clock_at(0);
    writer.put("both", "winner");

    using enum ResolvedAction;
    // The last column is the number of operations left to overwrite. Putting -0.0 over 0.0 changes
    // nothing as the two compare equal, while an integer 0 differs in type and NaN is not even
    // equal to itself. Putting the winner again needs no new value and only clears the other one,
    // so 2 becomes 1; putting the loser overwrites both.
    const std::vector<std::tuple<std::string, OpType, ResolvedAction, size_t>> cases = {
        {"absent", op::Delete{}, Nothing, 0},          {"zero", op::Put{-0.0}, Nothing, 1},
        {"zero", op::Put{int64_t{0}}, AsRequested, 1}, {"nan", op::Put{std::nan("")}, AsRequested, 1},
        {"both", op::Put{"loser"}, AsRequested, 2},    {"both", op::Put{"winner"}, DeleteConflicts, 1},
    };
    for (const auto& [key, action, resolved, overwritten] : cases) {
        // Looked up anew for each case, because `resolve_action` may take operations out of
        // `found`.
        OpsFound found = writer.ops.seek_ops_by_map_key({}, key, nullptr);
        EXPECT_EQ(found.resolve_action(action), resolved) << key;
        EXPECT_EQ(found.ops.size(), overwritten) << key;
    }
}

TEST(OpSet, IncrementingAConflictLeavesTheLastCounterAsWinner) {
    const std::vector<std::vector<ScalarValue>> conflicts = {{Counter{1, 1}, "xy"}, {Counter{1, 1}, "xy", Counter{}}};
    for (const auto& values : conflicts) {
        OpWriter writer;
        const ObjMeta text = writer.make("text", ObjType::Text);
        writer.type(text, 0, "a");
        // The view is fixed before the loop, so each put sees the "a" but none of the other puts,
        // and all of them stay as a conflict.
        writer.view = OpWriter::clock_at(writer.now());
        for (const ScalarValue& value : values)
            writer.edit(text, size_t{0}, op::Put{value});
        // The increment has to see every value of the conflict.
        writer.view.reset();
        const OpSet before = writer.ops;

        writer.edit(text, size_t{0}, op::Increment{5});
        // The increment removes "xy" in both cases. With one counter the result is 1 + 5 = 6; with
        // two, the later one starts from 0 and wins with 5. The length must be 1, the width of a
        // counter, not the 2 of "xy".
        const int64_t total = values.size() == 2 ? 6 : 5;
        EXPECT_EQ(writer.ops.seq_length(text.id, nullptr), 1U);
        EXPECT_EQ(writer.ops.seek_ops_by_index(text, 0, nullptr).ops.back().value.as_int(), total);
        expect_same(writer.ops, must(load_op_set(writer.ops.actors(), writer.ops.export_columns())));
        // The increment is a single operation, so going back one step must restore the conflict
        // with its indexes.
        writer.undo_to(writer.now() - 1);
        expect_same(writer.ops, before);
    }
}

TEST(OpSet, IndexesInsideAWideCharacterFindItsEdges) {
    OpWriter writer(TextEncoding::Utf16CodeUnit);
    const ObjMeta text = writer.make("text", ObjType::Text);
    writer.type(text, 0, "a😀b");
    const Clock everything = OpWriter::clock_at(writer.now());
    // In UTF-16 the emoji takes units 1 and 2, and "b" is at 3. Index 2 therefore finds the
    // element starting at 1, while an insert there moves behind it to 3. The length is 4, so 5 is
    // out of bounds. The first element has id 2 because making the text was operation 1.
    for (const Clock* clock : {&everything, static_cast<const Clock*>(nullptr)}) {
        EXPECT_EQ(writer.ops.seek_ops_by_index(text, 2, clock).index, 1U);
        EXPECT_EQ(must(writer.ops.query_insert_at(text, 2, clock)).index, 3U);
        EXPECT_EQ(error_text(writer.ops.query_insert_at(text, 5, clock)), "index 5 is out of bounds");
        EXPECT_THAT(writer.ops.keys(text.id, clock), testing::ElementsAre("2@aa", "3@aa", "4@aa"));
    }
}

TEST(OpSet, TextAtTheEdgeOfAMarkJoinsItIfThatEdgeExpands) {
    for (const bool expand : {false, true}) {
        OpWriter writer;
        const ObjMeta text = writer.make("text", ObjType::Text);
        writer.type(text, 0, "abcd");
        writer.mark(text, {1, 4}, kBold, expand, expand);
        for (size_t index = 0; index <= 4; ++index) {
            // The mark covers "bcd". Indexes 2 and 3 lie between marked letters; 1 and 4 are its
            // edges and count only if they expand; 0 lies before it.
            const bool inside = index == 2 || index == 3 || (expand && index > 0);
            EXPECT_EQ(must(writer.ops.query_insert_at(text, index, nullptr)).marks != nullptr, inside) << index;
        }
    }
}

TEST(OpSet, InsertsStayClearOfEmptyMarksAndOfTheNextObject) {
    OpWriter writer;
    const ObjMeta first = writer.make("first", ObjType::Text);
    const ObjMeta second = writer.make("second", ObjType::Text);
    writer.type(first, 0, "a");
    writer.type(second, 0, "bc");
    writer.mark(second, {0, 1}, kBold, true, true);
    // The rows of `second` follow those of `first` and begin with a mark, which must not draw the
    // insert out of its own object.
    EXPECT_EQ(must(writer.ops.query_insert_at(first, 1, nullptr)).pos, writer.ops.object_range(first.id).end);

    const InsertPlace at_end = must(writer.ops.query_insert_at(second, 2, nullptr));
    // The empty mark adds two rows at the end, and an insert at the same index must still go to
    // the old position, ahead of them.
    writer.mark(second, {2, 2}, kBold, true, false);
    EXPECT_EQ(must(writer.ops.query_insert_at(second, 2, nullptr)).pos, at_end.pos);
}

TEST(OpSet, TakesARemoteBatchAsIfItWereLocal) {
    OpWriter local;
    local.put("a", "loser");
    local.view = OpWriter::clock_at(0);
    local.actor = 1;
    local.put("a", "winner");
    local.put("b", "old");
    OpSet remote = local.ops;

    // The winner of "a" is deleted, and "b" gets two concurrent values.
    local.view = Clock{{0, 2, 0}};
    local.edit({}, "a", op::Delete{});
    local.put("b", "lower");
    local.put("b", "higher");
    std::vector<ChangeOp> batch;
    for (const TxOp& op : std::span(local.log).last(3))
        batch.push_back({{op.fields()}});
    batch[1].conflict = true;

    // The rows are "loser", "winner" and "old", at 0 to 2. Row 1 gets the delete as successor, row
    // 0 becomes the top value again, and row 2 stops being one because "higher" now wins.
    const SuccInsert deleted = remote.iter_range({1, 2}).next()->add_succ(batch[0].id, std::nullopt);
    remote.expose(0);
    remote.clear_top(2);
    remote.add_succ({&deleted, 1});
    const std::vector<const ChangeOp*> rows{&batch[0], &batch[1], &batch[2]};
    // Three operations go in, but the delete gets no row of its own, so two rows are added.
    EXPECT_EQ(remote.splice(3, rows), 2U);
    expect_same(remote, local.ops);
}

TEST(OpSetDeathTest, AnActorInUseCannotBeRemoved) {
    OpWriter writer;
    writer.put("a", true);
    EXPECT_DEATH(writer.ops.remove_actor(0), "cant rewrite - actor is present");
}

} // namespace
} // namespace lattiq::test
