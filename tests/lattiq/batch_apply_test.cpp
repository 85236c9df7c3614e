/*
 * Tests that the changes of several writers lead to one document whichever way they arrive:
 * shuffled in one batch, one at a time, or through a saved snapshot. Writers makes random
 * concurrent histories from a seed; contents reads a document into plain maps and vectors, and
 * replay applies a patch log to an earlier such reading, which must then match a fresh one.
 * Objects are named by their printed external ids, the key that joins both sides. Hand-made cases
 * at the end fix which events one batch logs for conflicts, counters, exposed values and widths.
 */
#include "base/overloaded.h"
#include "lattiq/autocommit.h"
#include "lattiq/document.h"
#include "lattiq/op_writer.h"
#include "lattiq/stored_bytes.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace lattiq::test {
namespace {

/// A value as patches and reads both describe it: a scalar, or an object by its id.
struct Cell {
    // One of the two fields carries the value: object is empty for a scalar, and for an object the
    // scalar keeps its default. Two objects are therefore equal when their ids are.
    ScalarValue scalar;
    std::string object;

    bool operator==(const Cell&) const = default;
};

/// Every object of a document, by id, with its keys or elements.
struct Contents {
    // Sorted by object id, so two readings compare equal regardless of the order in which the
    // objects were visited.
    std::map<std::string, std::map<std::string, Cell>> maps;
    std::map<std::string, std::vector<Cell>> sequences;

    bool operator==(const Contents&) const = default;
};

// Turns the internal id of a log entry into the text that read_object gets from an ExId. Both must
// print alike, the root included, or replayed events land under a name that the reading does not
// use.
std::string name_of(const Lattiq& doc, ObjId obj) {
    return to_string(doc.ops().id_to_exid(obj.id));
}

Cell cell_of(const TaggedValue& value) {
    if (const auto* scalar = std::get_if<ScalarValue>(&value.value))
        return {*scalar, {}};
    return {{}, to_string(value.id)};
}

// Reads one object and then, by recursion, the objects in it. A text becomes one cell per element
// in the document's encoding, so that cell positions match the indexes in patches.
void read_object(const Lattiq& doc, const ExId& obj, ObjType type, Contents& out) {
    const std::string name = to_string(obj);
    if (type == ObjType::Text) {
        // Indexing creates the entry even when the text is empty, so an empty object still counts
        // as present.
        std::vector<Cell>& cells = out.sequences[name];
        const std::string text = must(doc.text(obj, nullptr));
        for (const std::string_view piece : split_elements(doc.text_encoding(), text))
            cells.push_back({std::string(piece), {}});
        return;
    }
    std::vector<std::pair<ExId, ObjType>> children;
    // Gives the cell for a value and, if it is an object, also remembers it with its type for the
    // recursion after the loop.
    const auto add = [&](const TaggedValue& value) {
        if (const auto* made = std::get_if<ObjType>(&value.value))
            children.emplace_back(value.id, *made);
        return cell_of(value);
    };
    if (type == ObjType::Map) {
        std::map<std::string, Cell>& keys = out.maps[name];
        for (const MapEntry& entry : must(doc.map_entries(obj, nullptr)))
            keys[entry.key] = add(entry.value);
    } else {
        std::vector<Cell>& cells = out.sequences[name];
        for (size_t index = 0; index < doc.length(obj, nullptr); ++index)
            cells.push_back(add(*must(doc.get(obj, index, nullptr))));
    }
    for (const auto& [child, made] : children)
        read_object(doc, child, made, out);
}

/// What a reader of the document sees, object by object.
Contents contents(const Lattiq& doc) {
    Contents out;
    read_object(doc, {}, ObjType::Map, out);
    return out;
}

// scalar() is null for a created object; the id of the logged value is then the id of the object
// itself.
Cell logged_cell(const Lattiq& doc, const LoggedValue& logged) {
    if (const ScalarValue* scalar = logged.value.scalar())
        return {*scalar, {}};
    return {{}, name_of(doc, ObjId{logged.id})};
}

// Moves the current value and leaves the rest of the counter alone. std::get throws when the cell
// holds no counter, so an increment logged for something else fails the test.
void add_to(Cell& counter, int64_t amount) {
    std::get<Counter>(counter.scalar).current += amount;
}

// Flattens cells to one line for comparison and failure output. Kinds not listed come out as ?, so
// two different counters would look equal here; Writers puts its counters into maps, which are
// compared cell by cell.
std::string describe(const std::vector<Cell>& cells) {
    std::string out;
    for (const Cell& cell : cells) {
        if (!cell.object.empty())
            out += cell.object;
        else if (const auto* text = std::get_if<std::string>(&cell.scalar))
            out += *text;
        else if (const auto* number = std::get_if<int64_t>(&cell.scalar))
            out += std::to_string(*number);
        else
            out += "?";
        out += ",";
    }
    return out;
}

/// Plays the events of `log`, which `doc` logged, over what was there before.
void replay(const Lattiq& doc, const PatchLog& log, Contents& contents) {
    for (const PatchLog::Entry& entry : log.events()) {
        const std::string obj = name_of(doc, entry.obj);
        // Both lookups create an entry, whatever kind the object is. Hence the replayed contents
        // hold empty extras, and the test goes through the expected objects instead of comparing
        // the two Contents as wholes.
        auto& keys = contents.maps[obj];
        auto& cells = contents.sequences[obj];
        // Computed anew for each use, since an insert or erase invalidates earlier iterators.
        const auto at = [&](size_t index) { return cells.begin() + static_cast<ptrdiff_t>(index); };
        // The index in an event refers to the state left by the events before it, so they must be
        // applied in log order. Marks and conflict flags change no value and are passed over.
        const auto apply = tarvelin::Overloaded{
            [&](const event::PutMap& put) { keys[put.key] = logged_cell(doc, put); },
            [&](const event::DeleteMap& removal) { keys.erase(removal.key); },
            [&](const event::IncrementMap& increment) { add_to(keys.at(increment.key), increment.n); },
            [&](const event::PutSeq& put) { cells.at(put.index) = logged_cell(doc, put); },
            [&](const event::Insert& insert) { cells.insert(at(insert.index), logged_cell(doc, insert)); },
            [&](const event::DeleteSeq& removal) { cells.erase(at(removal.index), at(removal.index + removal.num)); },
            [&](const event::IncrementSeq& increment) { add_to(cells.at(increment.index), increment.n); },
            [&](const event::Splice& splice) {
                // One cell per element, at rising indexes: ab at 3 fills 3 and 4. Inserting at a
                // fixed index would reverse the text.
                size_t index = splice.index;
                for (const std::string_view piece : split_elements(doc.text_encoding(), splice.text))
                    cells.insert(at(index++), {std::string(piece), {}});
            },
            [](const event::Mark&) {},
            [](const event::FlagConflictMap&) {},
            [](const event::FlagConflictSeq&) {},
        };
        std::visit(apply, entry.event);
    }
}

/// Three writers editing one map, list, text and nested map, concurrently between random exchanges.
class Writers {
public:
    // The three objects are made once and the other writers load that save, so list_, text_ and
    // nested_ name the same objects in each of them.
    explicit Writers(uint32_t seed) : random_(seed) {
        AutoCommit first;
        first.set_actor(actor_from_hex("aa"));
        list_ = must(first.put_object({}, std::string("list"), ObjType::List));
        text_ = must(first.put_object({}, std::string("text"), ObjType::Text));
        nested_ = must(first.put_object({}, std::string("nested"), ObjType::Map));
        first.commit();
        const Bytes saved = first.save();
        writers_.push_back(std::move(first));
        for (const char* actor : {"bb", "cc"}) {
            writers_.push_back(must(AutoCommit::load(saved)));
            writers_.back().set_actor(actor_from_hex(actor));
        }
    }

    void step() {
        // About one step in four is a merge. Adding 1 or 2 modulo 3 picks a writer other than the
        // source: from 2 with 2 added gives 4 % 3 = 1.
        if (pick(0, 3) == 0) {
            const size_t from = size_t(pick(0, 2));
            must(writers_[(from + size_t(pick(1, 2))) % 3].merge(writers_[from]));
            return;
        }
        AutoCommit& doc = writers_[size_t(pick(0, 2))];
        // One to three edits share a change. The result of commit is ignored because the edits may
        // have come to nothing.
        for (int edits = pick(1, 3); edits > 0; --edits)
            edit(doc);
        doc.commit();
    }

    /// Every change of every writer, in an order that respects their dependencies.
    std::vector<Change> all_changes() {
        // Starts as a copy of the first writer, so merging that one again in the loop adds
        // nothing.
        AutoCommit everything = must(AutoCommit::load(writers_[0].save()));
        for (AutoCommit& writer : writers_)
            must(everything.merge(writer));
        return changes_in(everything.save_after({}));
    }

    // Both ends are included, and low must not exceed high. A seed repeats its run within one
    // build; how the distribution maps random bits to numbers is up to the standard library.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    std::mt19937& random() { return random_; }

private:
    void edit(AutoCommit& doc) {
        // Four keys in two maps make it likely that writers meet on the same key.
        const Prop key = "k" + std::to_string(pick(0, 3));
        // The conditional yields a temporary in either case, whose life the const reference
        // extends to the end of the function.
        const ExId& map = pick(0, 1) == 0 ? ExId{} : nested_;
        // For a list of three, extra 1 gives 0 to 3, which allows appending, and extra 0 gives 0
        // to 2. With extra 0 the list must not be empty, or pick would get a high end of -1.
        const auto list_index = [&](size_t extra) { return size_t(pick(0, int(doc.length(list_) + extra) - 1)); };
        switch (pick(0, 8)) {
        case 0: must(doc.put(map, key, int64_t{pick(0, 9)})); break;
        case 1: must(doc.put(map, key, std::string(1, char('a' + pick(0, 25))))); break;
        case 2: (void)doc.remove(map, key); break;
        case 3: {
            const int64_t start = pick(0, 5);
            must(doc.put(map, key, Counter{start, start}));
            break;
        }
        // An increment of what is no counter fails, and one of a concurrent overwrite hides it.
        case 4: (void)doc.increment(map, key, pick(-3, 3)); break;
        case 5: must(doc.insert(list_, list_index(1), int64_t{pick(0, 99)})); break;
        case 6:
            if (doc.length(list_) > 0)
                pick(0, 1) == 0 ? must(doc.remove(list_, list_index(0)))
                                : must(doc.put(list_, list_index(0), int64_t{pick(100, 199)}));
            break;
        // Takes 7 and 8, so a text edit is twice as likely as each of the numbered cases.
        default: {
            const auto length = static_cast<int>(doc.length(text_));
            // May equal the length, for an append. The delete count is cut to what follows: with
            // length 5 and position 4 it is at most 1.
            const int at = pick(0, length);
            must(doc.splice_text(text_, size_t(at), pick(0, std::min(2, length - at)),
                                 std::string(size_t(pick(0, 3)), char('a' + pick(0, 25)))));
        }
        }
    }

    std::mt19937 random_;
    std::vector<AutoCommit> writers_;
    ExId list_;
    ExId text_;
    ExId nested_;
};

class BatchApplyDifferential : public ::testing::TestWithParam<uint32_t> {};

TEST_P(BatchApplyDifferential, OneAtATimeInOneBatchAndLoadedAgree) {
    Writers writers(GetParam());
    for (int step = 0; step < 60; ++step)
        writers.step();
    const std::vector<Change> changes = writers.all_changes();

    // Shuffled, the changes wait for each other in the queue, which releases them in the order of its own.
    std::vector<Change> shuffled = changes;
    std::ranges::shuffle(shuffled, writers.random());
    Lattiq batch;
    must(batch.apply_changes(shuffled));
    EXPECT_TRUE(batch.queue().empty());
    Lattiq one_by_one;
    // Taken in the order in which the batch recorded them, because a save keeps the order of the
    // history; another valid order could give different bytes for the same content.
    for (const Change& change : changes_in(batch.save_after({})))
        must(one_by_one.apply_changes({change}));
    const Bytes saved = one_by_one.save();
    Lattiq loaded = must(Lattiq::load(saved));

    EXPECT_EQ(batch.save(), saved);
    EXPECT_EQ(loaded.save(), saved);
    EXPECT_EQ(batch.get_heads(), one_by_one.get_heads());
    EXPECT_EQ(contents(batch), contents(one_by_one));
    EXPECT_EQ(contents(loaded), contents(one_by_one));

    // The rest of the history as one batch onto an earlier state: its patches lead from the one to the other, and
    // a snapshot followed by the same changes loads to the same document.
    for (int trial = 0; trial < 4; ++trial) {
        // Lies between 1 and size - 1, so that the earlier state and the rest both have at least
        // one change.
        const size_t known = size_t(writers.pick(1, int(changes.size()) - 1));
        Lattiq doc;
        // A prefix of a list in dependency order is complete in itself, so nothing here waits for
        // later changes.
        must(doc.apply_changes({changes.begin(), changes.begin() + ptrdiff_t(known)}));
        // Must be read before the batch is applied, since the patches are played over this earlier
        // state.
        Contents replayed = contents(doc);
        Bytes stream = doc.save();
        std::vector<Change> rest(changes.begin() + ptrdiff_t(known), changes.end());
        std::ranges::shuffle(rest, writers.random());
        // The changes follow the snapshot in shuffled order, so the load of the stream also has to
        // cope with changes that come before their dependencies.
        for (const Change& change : rest)
            append_bytes(stream, change.raw_bytes());
        PatchLog log = PatchLog::active();
        must(doc.apply_changes(rest, &log));
        // Compares operations, not whole saves: the shuffled rest may enter the history in another
        // order than in one_by_one, while the operations must come out the same.
        EXPECT_EQ(doc.ops().export_columns().data, one_by_one.ops().export_columns().data);
        // The winners and widths that the apply kept are those a load works out.
        expect_same(doc.ops(), must(load_op_set(doc.ops().actors(), doc.ops().export_columns())));
        EXPECT_EQ(doc.get_heads(), one_by_one.get_heads());
        replay(doc, log, replayed);
        const Contents expected = contents(doc);
        for (const auto& [name, keys] : expected.maps)
            EXPECT_EQ(replayed.maps[name], keys) << name << " after " << known;
        for (const auto& [name, cells] : expected.sequences)
            EXPECT_EQ(describe(replayed.sequences[name]), describe(cells)) << name << " after " << known;
        EXPECT_EQ(must(Lattiq::load(stream)).save(), doc.save());
    }
}

// The upper end is excluded, so this runs twelve seeds, 1 to 12.
INSTANTIATE_TEST_SUITE_P(Seeds, BatchApplyDifferential, ::testing::Range(1u, 13u));

// Without base bytes the document starts empty, for writers that share no history.
AutoCommit writer(const std::string& actor, const Bytes& base = {}) {
    AutoCommit doc = base.empty() ? AutoCommit() : must(AutoCommit::load(base));
    doc.set_actor(actor_from_hex(actor));
    return doc;
}

/// The events of applying the changes that `writers` made after `base`, as one batch.
std::vector<PatchLog::Entry> events_of(const Bytes& base, std::vector<AutoCommit*> writers,
                                       TextEncoding encoding = TextEncoding::UnicodeCodePoint) {
    LoadOptions options;
    options.text_encoding = encoding;
    Lattiq doc = must(Lattiq::load(base, options));
    std::vector<Change> batch;
    // Each source gives what it has beyond the heads of base, so the changes already in base are
    // not applied again.
    for (AutoCommit* source : writers)
        std::ranges::move(changes_in(source->save_after(doc.get_heads())), std::back_inserter(batch));
    PatchLog log = PatchLog::active();
    must(doc.apply_changes(std::move(batch), &log));
    return log.events();
}

TEST(BatchPatches, TellWhatEachKeyAndElementCameTo) {
    // Concurrent puts of one key: the greater id is put, with the conflict flag.
    AutoCommit lower = writer("bb");
    AutoCommit higher = writer("cc");
    must(lower.put({}, std::string("k"), std::string("low")));
    must(higher.put({}, std::string("k"), std::string("high")));
    lower.commit();
    higher.commit();
    auto events = events_of({}, {&lower, &higher});
    // Two puts arrive, but the log tells the outcome of the batch, hence one event.
    ASSERT_EQ(events.size(), 1u);
    const auto& put = std::get<event::PutMap>(events[0].event);
    EXPECT_EQ(*put.value.scalar(), ScalarValue(std::string("high")));
    EXPECT_TRUE(put.conflict);

    // Two increments of one counter in one batch are one increment.
    AutoCommit counting = writer("aa");
    must(counting.put({}, std::string("n"), Counter{1, 1}));
    counting.commit();
    const Bytes counted = counting.save();
    AutoCommit three = writer("bb", counting.save());
    AutoCommit four = writer("cc", counting.save());
    must(three.increment({}, std::string("n"), 3));
    must(four.increment({}, std::string("n"), 4));
    three.commit();
    four.commit();
    events = events_of(counted, {&three, &four});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<event::IncrementMap>(events[0].event).n, 7);

    // The winner of two visible values is deleted: the other one is put again, exposed.
    AutoCommit both = writer("aa");
    AutoCommit winning = writer("bb");
    must(both.put({}, std::string("k"), std::string("x")));
    must(winning.put({}, std::string("k"), std::string("y")));
    both.commit();
    winning.commit();
    // Made from winning alone, so it has seen y but not x. Its removal therefore covers y and
    // leaves the concurrent x to surface.
    AutoCommit deleting = writer("cc", winning.save());
    must(deleting.remove({}, std::string("k")));
    deleting.commit();
    must(both.merge(winning));
    events = events_of(both.save(), {&deleting});
    ASSERT_EQ(events.size(), 1u);
    const auto& exposed = std::get<event::PutMap>(events[0].event);
    EXPECT_EQ(*exposed.value.scalar(), ScalarValue(std::string("x")));
    // With y removed a single value is left, so there is no conflict to flag.
    EXPECT_FALSE(exposed.conflict);

    // A list element that the batch inserts and deletes logs nothing; a deleted character outside the basic plane
    // is two units of UTF-16.
    AutoCommit sequences = writer("aa");
    const ExId list = must(sequences.put_object({}, std::string("l"), ObjType::List));
    const ExId text = must(sequences.put_object({}, std::string("t"), ObjType::Text));
    must(sequences.splice_text(text, 0, 0, "a\U0001F600b"));
    sequences.commit();
    const Bytes made = sequences.save();
    AutoCommit editing = writer("bb", made);
    must(editing.insert(list, 0, int64_t{1}));
    must(editing.remove(list, size_t{0}));
    must(editing.splice_text(text, 1, 1, ""));
    editing.commit();
    // The writer edits in code points, where the emoji is one position; the receiving document
    // counts UTF-16 units and logs index 1 with a width of 2.
    events = events_of(made, {&editing}, TextEncoding::Utf16CodeUnit);
    ASSERT_EQ(events.size(), 1u);
    const auto& removal = std::get<event::DeleteSeq>(events[0].event);
    EXPECT_EQ(std::tuple(removal.index, removal.num), std::tuple(size_t{1}, size_t{2}));
}

} // namespace
} // namespace lattiq::test
