/*
 * Tests diffs by replaying their events: the content of a random history at one time, with the
 * logged events applied, must equal its content at another time. The expected states come from the
 * history's own slots, not from the diff, so the two check each other. Events are replayed per
 * object and in log order, because each index refers to the sequence as the earlier events left
 * it. Fixed cases then pin down the order of events, text split at a mark, and concurrent writes
 * to one key.
 */
#include "base/overloaded.h"
#include "lattiq/diff/document_diff.h"
#include "lattiq/diff/entry_diff.h"
#include "lattiq/op_model.h"

namespace lattiq::test {
namespace {

/// What a reader of events knows of a key or element: a scalar, or which object is there.
struct Cell {
    // An object is compared by id only; what it holds is checked in a Content of its own.
    std::variant<ScalarValue, ObjId> content;
    MarkSet marks = {};

    bool operator==(const Cell&) const = default;
};

/// One object as its events describe it.
struct Content {
    std::map<std::string, Cell> keys;
    std::vector<Cell> elements;

    bool operator==(const Content&) const = default;
};

Content content_at(const RandomHistory& history, ObjMeta obj, uint32_t time) {
    Content content;
    for (const Slot& slot : history.slots(obj, time)) {
        // The last value of a slot is the one a reader sees. Conflicting values before it are
        // dropped, as Cell has no place for them.
        const auto& [value, id] = slot.values.back();
        Cell cell{ObjId{id}};
        // Values in a text are turned into the string that a reader is shown, since splice events
        // carry text.
        if (const auto* scalar = std::get_if<ScalarValue>(&value))
            cell = {obj.type == ObjType::Text ? shown_as_text(value) : *scalar, slot.marks};
        if (obj.type == ObjType::Map)
            content.keys[slot.key] = cell;
        else
            content.elements.push_back(cell);
    }
    return content;
}

// The cell starts without marks, so a put over a marked element also clears its marks in the
// replay, and a later Mark event has to bring them back.
Cell cell_of(const LoggedValue& logged) {
    return logged.value.scalar() != nullptr ? Cell{*logged.value.scalar()} : Cell{ObjId{logged.id}};
}

// std::get throws if the cell is not a counter, so a misplaced increment fails the test.
void add_to(Cell& counter, int64_t amount) {
    std::get<Counter>(std::get<ScalarValue>(counter.content)).current += amount;
}

void apply_marks(std::vector<Cell>& cells, const std::string& name, const MarkAccItem& item) {
    for (size_t index = item.index; index < item.index + item.len; ++index) {
        // A default value means the mark ends here, so the name is erased. Storing it instead
        // would make the cell differ from one that was never marked.
        if (item.value == ScalarValue())
            cells.at(index).marks.erase(name);
        else
            cells.at(index).marks[name] = item.value;
    }
}

void replay(const Event& event, Content& content) {
    auto& cells = content.elements;
    const auto at = [&](size_t index) { return cells.begin() + static_cast<ptrdiff_t>(index); };
    // There is no catch-all handler, so a new kind of event does not compile until it is handled
    // here.
    const auto apply = tarvelin::Overloaded{
        [&](const event::PutMap& put) { content.keys[put.key] = cell_of(put); },
        [&](const event::DeleteMap& removal) { content.keys.erase(removal.key); },
        [&](const event::IncrementMap& increment) { add_to(content.keys.at(increment.key), increment.n); },
        [&](const event::PutSeq& put) { cells.at(put.index) = cell_of(put); },
        [&](const event::Insert& insert) { cells.insert(at(insert.index), cell_of(insert)); },
        [&](const event::DeleteSeq& removal) { cells.erase(at(removal.index), at(removal.index + removal.num)); },
        [&](const event::IncrementSeq& increment) { add_to(cells.at(increment.index), increment.n); },
        [&](const event::Splice& splice) {
            // Each code point becomes its own cell: "ab" at index 3 fills 3 and 4 and pushes the
            // rest back.
            size_t index = splice.index;
            for (const std::string_view piece : split_elements(TextEncoding::UnicodeCodePoint, splice.text))
                cells.insert(at(index++), {std::string(piece), splice.marks ? *splice.marks : MarkSet()});
        },
        [&](const event::Mark& mark) {
            for (const auto& [name, items] : mark.marks.marks) {
                for (const MarkAccItem& item : items)
                    apply_marks(cells, name, item);
            }
        },
        [](const event::FlagConflictMap&) {},
        [](const event::FlagConflictSeq&) {},
    };
    std::visit(apply, event);
}

void expect_events_lead(const RandomHistory& history, uint32_t from, uint32_t to, ClockRange clocks) {
    PatchLog log = PatchLog::active();
    const PathMap parents = log_diff(history.writer.ops, {}, clocks, log);
    // Objects missing from parents are skipped below, so without this check an empty result would
    // pass with only the root compared. At time 0 no object exists yet.
    EXPECT_TRUE(to == 0 || parents.contains(history.objects[1].id));
    for (const ObjMeta obj : history.objects) {
        if (!obj.id.is_root() && !parents.contains(obj.id))
            continue;
        Content content = content_at(history, obj, from);
        for (const auto& entry : log.events()) {
            if (entry.obj == obj.id)
                replay(entry.event, content);
        }
        EXPECT_TRUE(content == content_at(history, obj, to)) << debug_string(obj.id.id) << ' ' << from << ".." << to;
    }
}

TEST(DocumentDiff, EventsTurnOneStateIntoTheOther) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
        RandomHistory history(seed);
        history.add_edits(400);
        expect_events_lead(history, 0, history.writer.now(), {});
        for (int pair = 0; pair < 15; ++pair) {
            // The two times are in no set order, so diffs that go back in time are tested too.
            const uint32_t from = history.random_time();
            const uint32_t to = history.random_time();
            // ClockRange takes pointers, so both clocks must live until the call returns.
            const Clock before = OpWriter::clock_at(from);
            const Clock after = OpWriter::clock_at(to);
            expect_events_lead(history, from, to, {&before, &after});
        }
    }
}

TEST(DocumentDiff, DescribesTheWholeDocumentParentsFirst) {
    OpWriter writer;
    writer.put("a", int64_t{1});
    const ObjMeta list = writer.make("b", ObjType::List);
    writer.insert(list, 0, op::Put{"x"});
    const ObjMeta table = writer.insert(list, 1, op::Make{ObjType::Table});
    writer.edit(table, "row", op::Put{true});

    PatchLog log = PatchLog::active();
    const PathMap parents = log_diff(writer.ops, {}, {}, log);
    // The list hangs under the root by its key, the table under the list by its index. The root
    // has no parent and so no entry.
    EXPECT_EQ(parents, (PathMap{{list.id, {"b", {}}}, {table.id, {size_t{1}, list.id}}}));
    ASSERT_EQ(log.events().size(), 5U);
    EXPECT_TRUE(std::holds_alternative<hydrate::List>(std::get<event::PutMap>(log.events()[1].event).value.content));
    EXPECT_EQ(std::get<event::Insert>(log.events()[3].event).index, 1U);
    EXPECT_EQ(log.events()[4].obj, table.id);
    // The object index has no type for the table, yet the diff still reached it and logged its
    // row.
    EXPECT_FALSE(writer.ops.objects().type_of(table.id));

    PatchLog shallow = PatchLog::active();
    // Without recursion only the root is described: two puts, and the list as the one child.
    EXPECT_EQ(log_diff(writer.ops, {}, {}, shallow, false).size(), 1U);
    EXPECT_EQ(shallow.events().size(), 2U);
}

TEST(DocumentDiff, TextInsertedOnBothSidesOfAMarkBeginIsTwoSplices) {
    OpWriter writer;
    const ObjMeta text = writer.make("text", ObjType::Text);
    writer.type(text, 0, "ab");
    writer.mark(text, {1, 2}, {"bold", true}, false, false);
    const Clock before = OpWriter::clock_at(writer.now());
    // The make, "a" and "b" fill entries 0 to 2 of the log, so entry 3 is the mark's begin.
    const ElemId begin{writer.log[3].id};
    writer.type(text, 1, "x");
    // "x" lands before the begin, so "y" is placed by hand right after it. They are neighbours in
    // the text, but only "y" is bold, so one splice cannot hold both.
    const TxOp inside = TxOp::insert({7, 0}, text, *writer.ops.get_op_id_pos(begin.id) + 1, 2, begin, op::Put{"y"});
    writer.ops.splice(inside.pos, {&inside, 1});

    PatchLog log = PatchLog::active();
    log_diff(writer.ops, text, {&before}, log);
    ASSERT_EQ(log.events().size(), 2U);
    EXPECT_EQ(std::get<event::Splice>(log.events()[0].event).marks, nullptr);
    EXPECT_EQ(*std::get<event::Splice>(log.events()[1].event).marks, (MarkSet{{"bold", true}}));
}

TEST(EntryDiff, TellsPutsFromConflictsAndExposedValues) {
    // Actor 0 and actor 1 concurrently put counters at one key; each then increments or deletes its own.
    OpWriter writer;
    for (const OpType& step : {OpType(op::Put{Counter{}}), OpType(op::Increment{3}), OpType(op::Delete{})}) {
        for (writer.actor = 0; writer.actor < 2; ++writer.actor) {
            writer.view = OpWriter::clock_at(0);
            // Each actor sees only its own operations, which makes the two sides concurrent
            // although they share one writer.
            writer.view->max_ops[writer.actor] = UINT32_MAX;
            writer.edit({}, "key", step);
        }
    }
    struct Case {
        const char* name;
        Clock before, after;
        EntryChange kind;
        ActorIdx actor;
        bool conflict, expose;
        int64_t increment;
    };
    using enum EntryChange;
    // Clocks give the highest counter seen of each actor. Actor 0 puts, increments and deletes at
    // 1, 3 and 5, actor 1 at 2, 4 and 6. So {5, 2} sees actor 0's value deleted and actor 1's put
    // still standing.
    const std::vector<Case> cases = {
        {"replaced", {{1, 0}}, {{5, 2}}, Put, 1, false, false, 0},
        {"deleted", {{1, 0}}, {{5, 0}}, Delete, 0, false, false, 3},
        {"winner joins", {{1, 0}}, {{1, 2}}, Put, 1, true, false, 0},
        {"loser joins", {{0, 2}}, {{1, 2}}, Unchanged, 1, true, false, 0},
        {"conflict stays", {{1, 2}}, {{1, 2}}, Unchanged, 1, false, false, 0},
        {"loser leaves", {{1, 2}}, {{5, 2}}, Put, 1, false, true, 0},
        {"winner leaves", {{1, 2}}, {{1, 6}}, Put, 0, false, true, 0},
        {"delete taken back", {{5, 0}}, {{3, 0}}, Put, 0, false, true, 0},
        {"incremented", {{1, 0}}, {{3, 0}}, Unchanged, 0, false, false, 3},
    };
    for (const Case& expected : cases) {
        const EntryDiff diff = diff_entries(writer.ops, {}, {&expected.before, &expected.after}).at(0);
        EXPECT_EQ(std::tuple(diff.kind, diff.op.id.actor, diff.conflict, diff.expose, diff.increment),
                  std::tuple(expected.kind, expected.actor, expected.conflict, expected.expose, expected.increment))
            << expected.name;
    }
}

} // namespace
} // namespace lattiq::test
