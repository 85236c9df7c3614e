/*
 * Runs edits through the three ways to change a document and checks the content, the count of
 * pending ops and the logged events. AutoCommit gathers edits in a transaction of its own until
 * commit or rollback. TransactionInner is handed the document with every edit and writes to a log
 * only if it was given one. Transaction ties a document and a log together and undoes its edits if
 * it is destroyed without a commit. Commit and rollback of the last two use the transaction up,
 * hence the moves.
 */
#include "lattiq/autocommit.h"
#include "lattiq/document.h"
#include "lattiq/stored_bytes.h"
#include "lattiq/transaction/transaction.h"

#include <gmock/gmock.h>

#include <functional>

namespace lattiq::test {
namespace {

using ::testing::ElementsAre;

hydrate::Value scalar(ScalarValue value) {
    return {std::move(value)};
}

hydrate::Value list_of(std::vector<hydrate::Value> items) {
    hydrate::List list;
    for (hydrate::Value& item : items)
        list.push_back({std::move(item)});
    return {std::move(list)};
}

// A missing value fails the test and yields the root id, so the caller goes on without reading an
// empty optional.
ExId child(const Lattiq& doc, const ExId& obj, const Prop& prop) {
    const auto value = must(doc.get(obj, prop, nullptr));
    EXPECT_TRUE(value.has_value() && std::holds_alternative<ObjType>(value->value));
    return value ? value->id : ExId{};
}

ScalarValue scalar_at(const Lattiq& doc, const ExId& obj, const Prop& prop) {
    const auto value = must(doc.get(obj, prop, nullptr));
    const auto* held = value ? std::get_if<ScalarValue>(&value->value) : nullptr;
    return held != nullptr ? *held : ScalarValue(std::string("<none>"));
}

// The kinds are positions in the event variant, so reordering its alternatives changes the numbers
// expected below.
std::vector<size_t> event_kinds(const PatchLog& log) {
    std::vector<size_t> kinds;
    for (const PatchLog::Entry& entry : log.events())
        kinds.push_back(entry.event.index());
    return kinds;
}

/// A root holding "list" = ["a", "b"], "text" = "abc" and "s" = "v", all committed.
struct Edited {
    AutoCommit doc;
    ExId list;
    ExId text;

    Edited() {
        list = must(doc.put_object({}, std::string("list"), ObjType::List));
        must(doc.insert(list, 0, std::string("a")));
        must(doc.insert(list, 1, std::string("b")));
        text = must(doc.put_object({}, std::string("text"), ObjType::Text));
        must(doc.splice_text(text, 0, 0, "abc"));
        must(doc.put({}, std::string("s"), std::string("v")));
        // Without this commit the setup's own ops would count as pending in the tests that start
        // from here.
        doc.commit();
    }
};

TEST(Transaction, EditsRefuseWhatTheObjectCannotTake) {
    using Edit = std::function<Result<>(Edited&)>;
    // With two items in the list, remove refuses index 2, while insert would still take it as an
    // append and refuses 3. The text splice at 1 with count -2 would have to start at -1. The
    // put_object case maps its id away because an edit returns no value.
    const std::vector<std::pair<Edit, std::string>> cases = {
        {[](Edited& e) { return e.doc.remove(e.list, size_t{2}); }, "index 2 is out of bounds"},
        {[](Edited& e) { return e.doc.insert(e.list, 3, std::string("c")); }, "index 3 is out of bounds"},
        {[](Edited& e) { return e.doc.splice_text(e.text, 1, -2, ""); }, "index 1 is out of bounds"},
        {[](Edited& e) { return e.doc.put_object(e.text, size_t{0}, ObjType::Map).map([](const ExId&) {}); },
         "invalid op for object of type `text`"},
        {[](Edited& e) { return e.doc.put({}, size_t{0}, int64_t{1}); }, "invalid op for object of type `map`"},
        {[](Edited& e) { return e.doc.put(e.list, std::string("k"), int64_t{1}); },
         "invalid op for object of type `list`"},
        {[](Edited& e) { return e.doc.remove(e.text, std::string("k")); }, "invalid op for object of type `text`"},
        {[](Edited& e) { return e.doc.increment({}, std::string("s"), 1); },
         "increment operations must be against a counter value"},
    };
    for (const auto& [edit, text] : cases) {
        Edited edited;
        EXPECT_EQ(error_text(edit(edited)), text);
        // A refused edit must leave no op behind; an empty transaction commits to nothing.
        EXPECT_FALSE(edited.doc.commit().has_value()) << text;
    }
}

TEST(Transaction, EditsAtTheEndsDoWhatTheyCan) {
    Edited e;
    // Nothing to delete is no operation.
    must(e.doc.remove({}, std::string("missing")));
    // Past the end of a text a remove does nothing, whereas the same on a list is an error.
    must(e.doc.remove(e.text, size_t{5}));
    EXPECT_EQ(e.doc.pending_ops(), 0u);
    // Index = length appends; a put at a text index replaces that character.
    must(e.doc.insert(e.list, 2, std::string("c")));
    must(e.doc.put(e.text, size_t{0}, std::string("x")));
    EXPECT_EQ(e.doc.length(e.list), 3u);
    EXPECT_EQ(must(e.doc.text(e.text)), "xbc");
    // A negative count deletes before the index; deleting past the end stops there.
    must(e.doc.splice_text(e.text, 3, -2, ""));
    must(e.doc.splice_text(e.text, 0, 9, "y"));
    // Traced: "xbc" loses the two characters before index 3 and becomes "x"; the next splice asks
    // for nine, deletes the one there is and inserts "y".
    EXPECT_EQ(must(e.doc.text(e.text)), "y");
}

TEST(Transaction, CharactersOfSeveralUnitsAreDeletedWhole) {
    AutoCommit doc{Lattiq(TextEncoding::Utf16CodeUnit)};
    const ExId text = must(doc.put_object({}, std::string("t"), ObjType::Text));
    must(doc.splice_text(text, 0, 0, "a\U0001F600b"));
    // The units are a at 0, the emoji at 1 and 2, and b at 3. So a delete at 2 takes b, and a
    // delete of one unit at 1 takes both units of the emoji.
    EXPECT_EQ(doc.length(text), 4u);
    // From the first unit of the emoji, it goes; from its second, the character after it.
    must(doc.splice_text(text, 2, 1, ""));
    EXPECT_EQ(must(doc.text(text)), "a\U0001F600");
    must(doc.splice_text(text, 1, 1, ""));
    EXPECT_EQ(must(doc.text(text)), "a");

    // A base letter and its accent are one element only when the encoding counts graphemes.
    for (const auto& [encoding, elements] :
         {std::pair{TextEncoding::GraphemeCluster, 1u}, std::pair{TextEncoding::UnicodeCodePoint, 2u}}) {
        AutoCommit spliced{Lattiq(encoding)};
        const ExId accented = must(spliced.put_object({}, std::string("t"), ObjType::Text));
        // Commits the new text object so that pending_ops counts only the characters.
        spliced.commit();
        must(spliced.splice_text(accented, 0, 0, "e\u0301"));
        EXPECT_EQ(spliced.pending_ops(), elements);
        spliced.rollback();
        must(spliced.insert(accented, 0, std::string("e\u0301")));
        // An insert makes one element of the whole string in either encoding, unlike splice_text,
        // which splits it.
        EXPECT_EQ(spliced.pending_ops(), 1u);
    }
}

TEST(Transaction, SplicesNestedValuesIntoAListBreadthFirst) {
    Lattiq doc;
    PatchLog log = PatchLog::active();
    TransactionInner tx(doc.transaction_args(), &log);
    // The list and its two items make three ops and three events, which the checks below subtract
    // or skip.
    const ExId list = must(tx.put_object(doc, {}, std::string("l"), ObjType::List));
    must(tx.insert(doc, list, 0, int64_t{1}));
    must(tx.insert(doc, list, 1, int64_t{9}));

    // The nesting gives each level something to write: the map and "s" in the list, then keys a
    // and b, then the items of a, then the characters of b.
    hydrate::Map entries;
    entries.emplace("b", hydrate::MapValue{{hydrate::Text{ConcreteTextValue("hé", doc.text_encoding()), {}}}});
    entries.emplace("a", hydrate::MapValue{list_of({scalar(int64_t{2}), {hydrate::Map()}})});
    const std::vector<hydrate::Value> values{{std::move(entries)}, scalar(std::string("s"))};
    const Bytes before = doc.ops().export_columns().data;
    const size_t made = tx.pending_ops();
    // Replaces the 9 by the two values.
    must(tx.splice(doc, list, 1, 1, values));
    // Two inserts, two keys, two list items, two characters and one delete.
    EXPECT_EQ(tx.pending_ops() - made, 9u);

    EXPECT_EQ(doc.length(list, nullptr), 3u);
    const ExId map = child(doc, list, size_t{1});
    EXPECT_THAT(doc.keys(map, nullptr), ElementsAre("a", "b"));
    EXPECT_EQ(must(doc.text(child(doc, map, std::string("b")), nullptr)), "hé");
    const ExId inner = child(doc, map, std::string("a"));
    EXPECT_EQ(scalar_at(doc, inner, size_t{0}), ScalarValue(int64_t{2}));
    EXPECT_THAT(doc.keys(child(doc, inner, size_t{1}), nullptr), ::testing::IsEmpty());
    EXPECT_EQ(scalar_at(doc, list, size_t{2}), ScalarValue(std::string("s")));

    // Inserts of the spliced values, then the new objects' content, then the delete after them.
    const std::vector<size_t> kinds = event_kinds(log);
    // Nine ops give eight events because the two characters of "hé" are logged as one splice. In
    // this order 5 is an insert, 0 a map put, 4 a text splice and 2 a sequence delete. The items
    // of a come before the text of b, as a is the first key.
    EXPECT_THAT(std::vector(kinds.begin() + 3, kinds.end()), ElementsAre(5, 5, 0, 0, 5, 5, 4, 2));

    // The rows stand where a load rebuilds them: the saved document loads with its heads checked.
    TransactionInner copy = std::move(tx);
    std::move(copy).commit(doc, {});
    const Lattiq loaded = must(Lattiq::load(doc.save()));
    EXPECT_EQ(loaded.ops().export_columns().data, doc.ops().export_columns().data);

    TransactionInner again(doc.transaction_args());
    must(again.splice(doc, list, 0, 0, values));
    EXPECT_NE(doc.ops().export_columns().data, before);
    // The document already holds the edits of the open transaction, so the committed columns are
    // taken from the loaded copy, which was shown to be equal above.
    const Bytes committed = loaded.ops().export_columns().data;
    std::move(again).rollback(doc);
    EXPECT_EQ(doc.ops().export_columns().data, committed);
}

TEST(Transaction, SplicingValuesWantsAList) {
    Lattiq doc;
    TransactionInner tx(doc.transaction_args());
    const ExId text = must(tx.put_object(doc, {}, std::string("t"), ObjType::Text));
    const std::vector values{scalar(int64_t{1})};
    // A text and the root map are refused for their type even at index 0, which is in range. The
    // empty list has the right type but takes index 0 only.
    EXPECT_EQ(tx.splice(doc, text, 0, 0, values).error().kind, ErrorKind::InvalidOp);
    EXPECT_EQ(tx.splice(doc, {}, 0, 0, values).error().kind, ErrorKind::InvalidOp);
    const ExId list = must(tx.put_object(doc, {}, std::string("l"), ObjType::List));
    EXPECT_EQ(tx.splice(doc, list, 1, 0, values).error().kind, ErrorKind::InvalidIndex);
}

TEST(Transaction, IncrementAmongSeveralValuesLogsTheCounterTotal) {
    // A counter and a concurrent string at one key, the counter with an increment of its own.
    AutoCommit left;
    left.set_actor(actor_from_hex("aa"));
    must(left.put({}, std::string("c"), Counter{5, 5}));
    must(left.increment({}, std::string("c"), 1));
    AutoCommit right;
    right.set_actor(actor_from_hex("bb"));
    must(right.put({}, std::string("c"), std::string("concurrent")));
    // Neither side has seen the other's put, so after the merge the key holds both values.
    must(right.merge(left));
    Lattiq doc = must(Lattiq::load(right.save()));

    PatchLog log = PatchLog::active();
    TransactionInner tx(doc.transaction_args(), &log);
    // The increment also replaces the string, so the counter is left alone at the key and the
    // conflict ends. The log therefore puts the whole total, 5 + 1 + 2 = 8, because an event with
    // just the 2 would not tell a reader what the key now holds.
    must(tx.increment(doc, {}, std::string("c"), 2));
    ASSERT_EQ(log.events().size(), 1u);
    const auto* put = std::get_if<event::PutMap>(&log.events()[0].event);
    ASSERT_NE(put, nullptr);
    EXPECT_FALSE(put->conflict);
    EXPECT_EQ(*put->value.scalar(), ScalarValue(Counter{5, 8}));
    EXPECT_EQ(scalar_at(doc, {}, std::string("c")), ScalarValue(Counter{5, 8}));

    // With the counter alone, an increment is logged as one.
    must(tx.increment(doc, {}, std::string("c"), 2));
    EXPECT_TRUE(std::holds_alternative<event::IncrementMap>(log.events().back().event));
}

TEST(Transaction, HandleKeepsItsLogAndRollsBackWhenDropped) {
    Lattiq doc;
    doc.set_actor(actor_from_hex("aa"));
    const Bytes empty = doc.save();
    {
        Transaction tx(doc, PatchLog::active());
        must(tx.inner().put(tx.document(), {}, std::string("k"), std::string("v")));
    }
    EXPECT_EQ(doc.save(), empty);
    // The rollback also takes out the actor that the transaction had added to the document's
    // table.
    EXPECT_TRUE(doc.ops().actors().empty());

    Transaction tx(doc, PatchLog::active());
    must(tx.inner().put(tx.document(), {}, std::string("k"), std::string("v")));
    // Commit hands the log back with the hash, and the log brings the actor table that its op ids
    // refer to.
    const Transaction::Committed committed = std::move(tx).commit();
    ASSERT_TRUE(committed.hash.has_value());
    EXPECT_THAT(doc.get_heads(), ElementsAre(*committed.hash));
    EXPECT_THAT(event_kinds(committed.log), ElementsAre(0));
    EXPECT_THAT(committed.log.actors(), ElementsAre(actor_from_hex("aa")));

    Transaction nothing(doc, PatchLog::active());
    // A transaction without ops makes no change, so there is no hash.
    EXPECT_FALSE(std::move(nothing).commit().hash.has_value());
}

} // namespace
} // namespace lattiq::test
