/*
 * Checks the AutoCommit wrapper, the loading of saved documents and one raw transaction through
 * their public calls, comparing bytes, hashes and read values with expected ones. Edits open a
 * transaction by themselves; commit, get_heads, save and save_incremental close it, so tests read
 * pending_ops before calling one of these. Replicas are made by saving one document, loading the
 * bytes and giving the copy another actor, and object ids taken from one replica are then used on
 * the other. The fixed hex strings pin the stored format, so a change in the encoding makes them
 * fail.
 */
#include "lattiq/autocommit.h"
#include "lattiq/document.h"
#include "lattiq/hydrate.h"
#include "lattiq/stored_bytes.h"
#include "lattiq/transaction/transaction.h"

#include <gmock/gmock.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

namespace lattiq::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Expected output of saving a document without edits, and also the input of a load, so it pins
// both directions.
constexpr std::string_view kEmptyDocument = "856f4a83b81a9544000400000000";
constexpr std::string_view kPutChange =
    "856f4a83c9ad291a01200001aa0101000000061503340142025602570170027f016b017f017f16767f00";
constexpr std::string_view kPutHash = "c9ad291a90e4f5ce28555d7877a9d852a95d765fc1a74a69e1a3ede6fd00f64d";
constexpr std::string_view kPutSnapshot =
    "856f4a83d7593c86005f0101aa01c9ad291a90e4f5ce28555d7877a9d852a95d765fc1a74a69e1a3ede6fd00f64d06010203021302230240"
    "0256020815032102230234014202560257018001027f007f017f017f007f007f077f016b7f007f01017f017f16767f0000";

std::string text_of(const Result<std::optional<TaggedValue>>& value) {
    if (!value || !*value)
        return "<none>";
    const auto* scalar = std::get_if<ScalarValue>(&(*value)->value);
    const auto* text = scalar != nullptr ? std::get_if<std::string>(scalar) : nullptr;
    return text != nullptr ? *text : "<not text>";
}

// A set actor makes the output repeatable: the actor is part of the written change and hence of
// its hash. Tests that compare with stored hashes, or two builds with each other, start from here.
AutoCommit with_actor(const std::string& hex) {
    AutoCommit doc;
    doc.set_actor(actor_from_hex(hex));
    return doc;
}

TEST(AutoCommit, EmptyDocumentSavesAsOneEmptyChunk) {
    AutoCommit doc;
    EXPECT_EQ(to_hex(doc.save()), kEmptyDocument);
    // Without pending operations commit returns no hash and records no change, which is why the
    // heads stay empty afterwards.
    EXPECT_FALSE(doc.commit().has_value());
    EXPECT_THAT(doc.get_heads(), IsEmpty());
    EXPECT_THAT(doc.document().ops().actors(), IsEmpty());
    EXPECT_THAT(must(AutoCommit::load(from_hex(std::string(kEmptyDocument)))).get_heads(), IsEmpty());
    // Zero bytes are a valid load and give an empty document, unlike the single byte 00 used in
    // the logging test, which is an error.
    EXPECT_THAT(must(AutoCommit::load({})).get_heads(), IsEmpty());
}

TEST(AutoCommit, OnePutCommitsTheKnownChangeAndSnapshot) {
    AutoCommit doc = with_actor("aa");
    must(doc.put({}, std::string("k"), std::string("v")));
    const auto hash = doc.commit();
    ASSERT_TRUE(hash.has_value());
    EXPECT_EQ(hash->to_hex_string(), kPutHash);
    // save_after takes the heads the receiver already has; with none it returns the whole history,
    // here a single change.
    EXPECT_EQ(to_hex(doc.save_after({})), kPutChange);

    // Writing the value the key already holds adds no operation, so the commit below has nothing
    // to record and the snapshot still contains one change.
    must(doc.put({}, std::string("k"), std::string("v")));
    EXPECT_FALSE(doc.commit().has_value());
    EXPECT_EQ(to_hex(doc.save(SaveOptions{false, true})), kPutSnapshot);

    AutoCommit loaded = must(AutoCommit::load(from_hex(std::string(kPutSnapshot))));
    EXPECT_THAT(loaded.get_heads(), ElementsAre(*hash));
    EXPECT_EQ(text_of(loaded.get({}, std::string("k"))), "v");
    // A load does not move the mark from which save_incremental starts, so the first call returns
    // the loaded change and the second finds nothing newer. A full save does move it, as the test
    // of full and incremental saves relies on.
    EXPECT_EQ(to_hex(loaded.save_incremental()), kPutChange);
    EXPECT_THAT(loaded.save_incremental(), IsEmpty());
}

TEST(AutoCommit, ReadsSeeTheOpenTransactionAndHeadsCommitIt) {
    AutoCommit doc;
    const ExId text = must(doc.put_object({}, std::string("body"), ObjType::Text));
    must(doc.splice_text(text, 0, 0, "hello"));
    const ExId list = must(doc.put_object({}, std::string("items"), ObjType::List));
    must(doc.insert(list, 0, std::string("a")));
    must(doc.insert(list, 1, std::string("c")));
    // Goes in before c, since an insert takes the index its element will have: a, c becomes a, b,
    // c.
    must(doc.insert(list, 1, std::string("b")));
    EXPECT_EQ(must(doc.text(text)), "hello");
    EXPECT_EQ(doc.length(list), 3u);
    EXPECT_EQ(text_of(doc.get(list, size_t{1})), "b");
    EXPECT_THAT(doc.keys({}), ElementsAre("body", "items"));
    // Making an object is one operation, and so is each character and each list insert: 1 + 5 + 1
    // + 3 = 10.
    EXPECT_EQ(doc.pending_ops(), 10u);

    // get_heads commits what is open, because pending operations have no hash to name them by.
    // That turns ten pending operations into one change and one head.
    const std::vector<ChangeHash> heads = doc.get_heads();
    EXPECT_EQ(heads.size(), 1u);
    EXPECT_EQ(doc.pending_ops(), 0u);
    EXPECT_TRUE(doc.has_change(heads[0]));
}

TEST(AutoCommit, SavesFullAndIncrementalAndLoadsBoth) {
    AutoCommit doc = with_actor("aa");
    const ExId text = must(doc.put_object({}, std::string("body"), ObjType::Text));
    must(doc.update_text(text, "kitten"));
    const Bytes snapshot = doc.save();
    // The full save committed the open edits and became the starting point for increments, so
    // nothing is left to give out.
    EXPECT_THAT(doc.save_incremental(), IsEmpty());

    must(doc.update_text(text, "sitting"));
    doc.commit();
    // Removing an absent key succeeds and does nothing. The put after it is left uncommitted, and
    // save_incremental commits it, so the increment carries two changes.
    must(doc.remove({}, std::string("missing")));
    must(doc.put({}, std::string("n"), uint64_t{7}));
    const Bytes increment = doc.save_incremental();
    ASSERT_FALSE(increment.empty());

    // The copy starts from the snapshot and so knows the change that the increment builds on. The
    // object id taken from doc names the same text here.
    AutoCommit loaded = must(AutoCommit::load(snapshot));
    EXPECT_EQ(must(loaded.text(text)), "kitten");
    // Three inserted characters and the put; deletes add no rows.
    EXPECT_EQ(must(loaded.load_incremental(increment)), 4u);
    EXPECT_EQ(must(loaded.text(text)), "sitting");
    EXPECT_EQ(loaded.get_heads(), doc.get_heads());
    // Changes the document already has are skipped, so loading an increment a second time adds 0
    // rows.
    EXPECT_EQ(must(loaded.load_incremental(increment)), 0u);
    EXPECT_EQ(loaded.save(), doc.save());
}

TEST(AutoCommit, AnEmptyKeyIsAKeyInEveryForm) {
    // A present empty text is told from none by where it points, which an empty view read from bytes may not have.
    static_assert(NullableText(std::string_view()).has_value() && !NullableText().has_value());
    AutoCommit doc = with_actor("aa");
    must(doc.put({}, std::string(), int64_t{1}));
    must(doc.put({}, std::string("a"), int64_t{2}));
    // Nothing was saved before, so the increment is the whole history: one change with two puts,
    // hence the count of 2 below.
    const Bytes change = doc.save_incremental();

    AutoCommit applied;
    EXPECT_EQ(must(applied.load_incremental(change)), 2u);
    AutoCommit loaded = must(AutoCommit::load(applied.save()));
    // One copy received the change as it was written, the other has to rebuild it from a snapshot;
    // both must give back the same bytes, empty key included.
    for (AutoCommit* copy : {&applied, &loaded}) {
        const std::optional<TaggedValue> found = must(copy->get({}, std::string()));
        EXPECT_TRUE(found && found->value == Value(ScalarValue(int64_t{1})));
        EXPECT_EQ(copy->save_after({}), change);
    }
}

// The snapshot is loaded and its changes are written out again; a difference in a rebuilt change
// would alter its hash. The document switches actor between passes rather than branching, so the
// nine changes form one chain and their order is fixed.
TEST(AutoCommit, RebuiltChangesAreTheCommittedOnes) {
    // Changes of up to 18 operations and of more, with deletes, from three actors.
    AutoCommit doc;
    std::vector<ChangeHash> committed;
    ExId text;
    for (const char* actor : {"aa", "bb", "cc"}) {
        doc.set_actor(actor_from_hex(actor));
        for (const size_t length : {18u, 19u, 40u}) {
            // A default ExId names the root, which serves here as the sign that the text was not
            // made yet; later passes reuse the one object across all three actors.
            if (text.is_root())
                text = must(doc.put_object({}, std::string("t"), ObjType::Text));
            must(doc.update_text(text, std::string(length, actor[0]) + "-" + std::to_string(length)));
            must(doc.put({}, std::string(actor), int64_t(length)));
            // Each pass puts a new length under the actor's key, so there is something to commit
            // and the optional may be dereferenced unchecked.
            committed.push_back(*doc.commit());
        }
    }
    AutoCommit loaded = must(AutoCommit::load(doc.save()));
    std::vector<ChangeHash> rebuilt;
    const Bytes all = loaded.save_after({});
    // save_after returns the chunks end to end. Parsing moves the input past the chunk it read, so
    // the loop ends when the last byte is used.
    for (Input input(all); !input.empty();)
        rebuilt.push_back(must(Chunk::parse(input)).header().hash);
    EXPECT_EQ(rebuilt, committed);
}

TEST(AutoCommit, ChangesTypedCharacterByCharacterKeepTheirKnownBytes) {
    // Runs of characters in two texts and a list, broken by other edits, by characters of several code points and by
    // a rollback: the hashes are those of the changes before a transaction kept its characters as runs.
    AutoCommit doc = with_actor("aa");
    const ExId a = must(doc.put_object({}, std::string("a"), ObjType::Text));
    const ExId b = must(doc.put_object({}, std::string("b"), ObjType::Text));
    must(doc.update_text(a, "hello wörld 語"));
    must(doc.splice_text(b, 0, 0, "xy"));
    must(doc.splice_text(a, 3, 0, "ab"));
    // Positions count code points by default: the flag is two, the accented e is two and z is one,
    // so this splice inserts five characters at index 1, between x and y.
    must(doc.splice_text(b, 1, 0, "🇫🇷e\u0301z"));
    must(doc.put({}, std::string("n"), int64_t{5}));
    must(doc.update_text(a, "help world! 語"));
    const ExId list = must(doc.put_object({}, std::string("l"), ObjType::List));
    must(doc.insert(list, 0, std::string("q")));
    // On a list, splice_text inserts one element per character, so r and s follow q as two
    // elements.
    must(doc.splice_text(list, 1, 0, "rs"));
    must(doc.put({}, std::string("c"), Counter{1, 1}));
    must(doc.increment({}, std::string("c"), 2));
    must(doc.remove({}, std::string("n")));
    must(doc.splice_text(a, 0, 0, "-"));
    // commit_change returns the bytes along with the hash. This is the first change, so save_after
    // without heads must give exactly the same bytes.
    const auto first = doc.commit_change({});
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->bytes, doc.save_after({}));

    must(doc.splice_text(a, 0, 2, "XYZ"));
    must(doc.splice_text(b, 0, 0, "rolled"));
    // Counts what was dropped: two deletes and three inserts in a, six inserts in b. The edits
    // after it must come out as if these had never been made, or the second hash changes.
    EXPECT_EQ(doc.rollback(), 11u);
    EXPECT_EQ(must(doc.text(b)), "x🇫🇷e\u0301zy");
    // Replaces the e of -help by mn, giving the -hmnlp that is checked at the end.
    must(doc.splice_text(a, 2, 1, "mn"));
    const ExId map = must(doc.put_object({}, std::string("m"), ObjType::Map));
    must(doc.put(map, std::string("k"), std::string("v")));
    must(doc.update_text(must(doc.put_object(map, std::string("t"), ObjType::Text)), "inner text"));
    const auto second = doc.commit_change({});
    ASSERT_TRUE(second.has_value());
    // Asking for what follows the first change leaves that one out and returns the second alone.
    EXPECT_EQ(second->bytes, doc.save_after(std::vector{first->hash}));
    EXPECT_EQ(first->hash.to_hex_string(), "cfa8a4805a9963457f1f13800aa2aa096d33270f1efcbf1693f65eda4bca688b");
    EXPECT_EQ(second->hash.to_hex_string(), "3a1096cd9f0a59412d1920f678ede19c114c958a51eef94f0928a2fbc367544e");
    EXPECT_EQ(must(doc.text(a)), "-hmnlp world! 語");
    AutoCommit loaded = must(AutoCommit::load(doc.save()));
    EXPECT_EQ(loaded.save_after({}), doc.save_after({}));
}

TEST(AutoCommit, InsertAllWritesTheOperationsOfOneInsertPerValue) {
    // Into a fresh list, and between elements of a list some of which were deleted, in the change that made them and
    // in a later one.
    const std::vector<std::string> words{"one", "two", "three", "four"};
    // Runs the same edits with either way of inserting and returns the saved bytes. The actor is
    // the same for both, so a difference in the bytes comes from the operations.
    const auto build = [&](bool all_at_once) {
        AutoCommit doc = with_actor("bb");
        const ExId list = must(doc.put_object({}, std::string("l"), ObjType::List));
        const auto insert = [&](size_t index, std::span<const std::string> values) {
            if (all_at_once) {
                std::vector<hydrate::Value> batch;
                for (const std::string& value : values)
                    batch.push_back({ScalarValue(value)});
                must(doc.insert_all(list, index, batch));
            } else {
                // The index grows with each value, so the values end up in the order given, as
                // they do in a batch.
                for (size_t i = 0; i < values.size(); ++i)
                    must(doc.insert(list, index + i, values[i]));
            }
        };
        insert(0, words);
        must(doc.remove(list, size_t{1}));
        // The list is now one, three, four; the new three and four go in after one, next to where
        // two was removed.
        insert(1, std::span(words).subspan(2));
        doc.commit();
        must(doc.remove(list, size_t{0}));
        must(doc.remove(list, size_t{2}));
        // The commit left one, three, four, three, four. Removing index 0 and then index 2 leaves
        // three, four, four, so the batch lands beside a deleted element between the two fours.
        insert(2, words);
        // An empty batch must write no operation, like a loop that runs zero times.
        insert(0, {});
        return doc.save();
    };
    EXPECT_EQ(build(true), build(false));
}

TEST(Load, HashesKeptFromTheSaveNameTheChangesTheLoadWouldRebuild) {
    // Two actors, a text edited by both and a key overwritten and removed, and a merge of both.
    AutoCommit first = with_actor("aa");
    const ExId text = must(first.put_object({}, std::string("text"), ObjType::Text));
    must(first.update_text(text, "Bonjour le monde"));
    first.commit();
    // The copy knows the first change alone, so its edits are concurrent with the second change
    // that first makes below.
    AutoCommit second = must(AutoCommit::load(first.save()));
    second.set_actor(actor_from_hex("bb"));
    must(second.put({}, std::string("count"), int64_t{2}));
    must(second.update_text(text, "Bonsoir le monde"));
    second.commit();
    // Put and removed within one change: the key ends hidden on this side, while the concurrent
    // put of 2 by the other actor is not touched by the removal.
    must(first.put({}, std::string("count"), int64_t{1}));
    must(first.remove({}, std::string("count")));
    first.commit();
    must(first.merge(second));
    const Bytes saved = first.save();
    const std::vector<ChangeHash> hashes = first.document().history().hashes();
    const Bytes changes = first.save_after({});

    const Lattiq named = must(Lattiq::load(saved, LoadOptions{.change_hashes = hashes}));
    EXPECT_EQ(named.history().hashes(), hashes);
    EXPECT_EQ(named.save(), saved);
    EXPECT_EQ(named.save_after({}), changes);
    EXPECT_EQ(must(named.text(text, nullptr)), "Bonsoir le monde");
    // Guards the end() - 1 below, which needs at least one hash.
    ASSERT_NE(named.history().size(), 0u);

    // Hashes that do not account for every change, or do not give the stored heads, as those of an earlier save or
    // of a snapshot with one change more, are left aside: the load rebuilds the changes as without them.
    const std::vector<ChangeHash> shorter(hashes.begin(), hashes.end() - 1);
    // This list has the right number of hashes, so a count check alone would accept it. What gives
    // it away is that the hash in the last place is now that of the first change, which is no
    // head.
    std::vector<ChangeHash> other_heads = hashes;
    std::swap(other_heads.front(), other_heads.back());
    std::vector<ChangeHash> longer = hashes;
    longer.push_back(hashes.front());
    for (const std::vector<ChangeHash>& wrong : {shorter, other_heads, longer}) {
        const Lattiq rebuilt = must(Lattiq::load(saved, LoadOptions{.change_hashes = wrong}));
        EXPECT_EQ(rebuilt.history().hashes(), hashes);
        EXPECT_EQ(rebuilt.save_after({}), changes);
    }
}

TEST(Load, StringsBecomeTextsWhenAsked) {
    AutoCommit doc;
    must(doc.put({}, std::string("title"), std::string("abc")));
    const ExId list = must(doc.put_object({}, std::string("list"), ObjType::List));
    must(doc.insert(list, 0, std::string("x")));
    must(doc.insert(list, 1, std::string("y")));
    const Bytes saved = doc.save();
    LoadOptions options;
    options.string_migration = StringMigration::ConvertToText;

    const Lattiq migrated = must(Lattiq::load(saved, options));
    // One change holds the original edits and one more, added by the load, holds the conversions.
    EXPECT_EQ(migrated.history().size(), 2u);
    // The key now leads to an object, so its text is read through the id that get returns.
    const auto title = must(migrated.get({}, std::string("title"), nullptr));
    ASSERT_TRUE(title.has_value());
    EXPECT_EQ(must(migrated.text(title->id, nullptr)), "abc");
    for (const auto& [index, text] : {std::pair{0, "x"}, std::pair{1, "y"}}) {
        const auto element = must(migrated.get(list, size_t(index), nullptr));
        ASSERT_TRUE(element.has_value());
        EXPECT_EQ(std::get<ObjType>(element->value), ObjType::Text);
        EXPECT_EQ(must(migrated.text(element->id, nullptr)), text);
    }
    // The migrated document has no strings left to convert, so a second migrating load adds no
    // change and the size stays 2.
    EXPECT_EQ(must(Lattiq::load(migrated.save(), options)).history().size(), 2u);
}

TEST(AutoCommit, IsolationReadsAndWritesAtEarlierHeads) {
    AutoCommit doc = with_actor("aa");
    must(doc.put({}, std::string("k"), std::string("old")));
    // Reading the heads commits the first put; otherwise both puts would fall into one change and
    // there would be no earlier state to go back to.
    const std::vector<ChangeHash> earlier = doc.get_heads();
    must(doc.put({}, std::string("k"), std::string("new")));
    const ExId later = must(doc.put_object({}, std::string("later"), ObjType::Map));
    doc.commit();

    doc.set_isolation(earlier);
    EXPECT_EQ(text_of(doc.get({}, std::string("k"))), "old");
    // The map was made after the heads isolated to, so it does not exist in this view. The
    // comparison takes just the first 14 characters, the length of the expected text.
    EXPECT_EQ(error_text(doc.put(later, std::string("x"), int64_t{1})).substr(0, 14), "invalid obj id");
    must(doc.put({}, std::string("k"), std::string("branch")));
    const auto branch = doc.commit();
    ASSERT_TRUE(branch.has_value());
    // The branch cannot extend the actor's own later change, so it is written by a derived actor.
    EXPECT_EQ(doc.document().ops().actors().size(), 2u);
    // Under isolation the heads are those of the isolated view, which moved on to the new change.
    // The later change of the main line stays hidden until isolation is lifted; then two heads
    // appear.
    EXPECT_THAT(doc.get_heads(), ElementsAre(*branch));

    doc.set_isolation(std::nullopt);
    EXPECT_EQ(doc.get_heads().size(), 2u);
    // Concurrent puts: the greater id wins, and that is the branch's, made later.
    EXPECT_EQ(text_of(doc.get({}, std::string("k"))), "branch");
}

TEST(Transaction, ActiveLogHearsOfEveryEdit) {
    Lattiq doc;
    PatchLog log = PatchLog::active();
    // The log is handed to the transaction at its start, and edits report to it as they are made:
    // the events are read below before the commit.
    TransactionInner tx(doc.transaction_args(), &log);
    const ExId text = must(tx.put_object(doc, {}, std::string("t"), ObjType::Text));
    must(tx.splice_text(doc, text, 0, 0, "abc"));
    must(tx.splice_text(doc, text, 1, 2, "X"));
    must(tx.remove(doc, {}, std::string("missing")));
    const ExId list = must(tx.put_object(doc, {}, std::string("l"), ObjType::List));
    must(tx.insert(doc, list, 0, int64_t{1}));
    must(tx.put(doc, list, size_t{0}, int64_t{2}));
    // The numbers are positions of the alternatives in the event variant, so reordering those
    // types means changing the expected list.
    std::vector<size_t> kinds;
    for (const PatchLog::Entry& entry : log.events())
        kinds.push_back(entry.event.index());
    // put, splice, splice and delete, put, insert, put.
    EXPECT_THAT(kinds, ElementsAre(0, 4, 4, 2, 0, 5, 1));
    const auto* removed = std::get_if<event::DeleteSeq>(&log.events()[3].event);
    ASSERT_NE(removed, nullptr);
    // X was inserted at 1 before the deletion was logged, which moved b and c from 1 and 2 to 2
    // and 3. A reader that plays the events in order needs these shifted positions.
    EXPECT_EQ(removed->index, 2u);
    EXPECT_EQ(removed->num, 2u);
    // commit is called on an rvalue and uses up the transaction, so tx must not be touched
    // afterwards.
    std::move(tx).commit(doc, {});
    EXPECT_EQ(must(doc.text(text, nullptr)), "aX");
}

// Length of the longest common subsequence, as a measure independent of update_text. table[i][j]
// holds it for the first i characters of a and the first j of b; row and column 0 stay 0 for the
// empty prefix. For kitten and sitting the result is 4 (ittn).
size_t common_subsequence(const std::string& a, const std::string& b) {
    std::vector<std::vector<size_t>> table(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j)
            table[i][j] = a[i - 1] == b[j - 1] ? table[i - 1][j - 1] + 1 : std::max(table[i - 1][j], table[i][j - 1]);
    }
    return table[a.size()][b.size()];
}

TEST(AutoCommit, TextUpdateIsAShortestEditBetweenAnyTwoTexts) {
    // Builds the strings over three letters with up to five characters, shortest first: 1 + 3 + 9
    // + 27 + 81 + 243 = 364, which gives 364 * 364 pairs.
    std::vector<std::string> texts{""};
    for (size_t start = 0; texts.back().size() < 5;) {
        // The vector grows inside the loop, so the end of the current generation is fixed
        // beforehand; otherwise the new strings would be extended in the same pass.
        const size_t end = texts.size();
        for (size_t i = start; i < end; ++i) {
            for (const char letter : {'a', 'b', 'c'})
                texts.push_back(texts[i] + letter);
        }
        start = end;
    }
    for (const std::string& before : texts) {
        AutoCommit doc;
        const ExId text = must(doc.put_object({}, std::string("t"), ObjType::Text));
        must(doc.update_text(text, before));
        doc.commit();
        for (const std::string& after : texts) {
            must(doc.update_text(text, after));
            ASSERT_EQ(must(doc.text(text)), after) << before;
            // Keeping the common characters leaves the rest of before to delete and the rest of
            // after to insert, one operation each. From abc to acb two are shared, so 3 + 3 - 4 =
            // 2.
            ASSERT_EQ(doc.pending_ops(), before.size() + after.size() - 2 * common_subsequence(before, after))
                << before << " to " << after;
            // Returns to before for the next target; without it the edits would start from the
            // last after and the count would go on adding up.
            doc.rollback();
        }
    }
}

TEST(AutoCommit, TextUpdateEditsTheFewestCharacters) {
    AutoCommit doc;
    const ExId text = must(doc.put_object({}, std::string("t"), ObjType::Text));
    must(doc.update_text(text, "kitten"));
    doc.commit();
    must(doc.update_text(text, "sitting"));
    // k→s, e→i and the added g: two deletes and three inserts.
    EXPECT_EQ(doc.pending_ops(), 5u);
    EXPECT_EQ(must(doc.text(text)), "sitting");
    doc.commit();

    must(doc.update_text(text, "🇫🇷e\u0301"));
    EXPECT_EQ(must(doc.text(text)), "🇫🇷e\u0301");
    // The accent is a code point of its own and must go while the e before it stays.
    must(doc.update_text(text, "🇫🇷e"));
    EXPECT_EQ(must(doc.text(text)), "🇫🇷e");
}

TEST(AutoCommit, RollbackRestoresTheDocument) {
    AutoCommit doc;
    must(doc.put({}, std::string("a"), int64_t{1}));
    doc.commit();
    // Taken with the same options as the save at the end, so the two byte strings can be compared
    // directly.
    const Bytes saved = doc.save(SaveOptions{false, true});
    must(doc.put({}, std::string("a"), int64_t{2}));
    const ExId text = must(doc.put_object({}, std::string("t"), ObjType::Text));
    must(doc.splice_text(text, 0, 0, "xyz"));
    // One overwriting put, one new object and three characters make 5 operations.
    EXPECT_EQ(doc.rollback(), 5u);
    EXPECT_EQ(doc.save(SaveOptions{false, true}), saved);
}

TEST(AutoCommit, ChangesOfAnotherReplicaMerge) {
    AutoCommit left = with_actor("aa");
    const ExId text = must(left.put_object({}, std::string("t"), ObjType::Text));
    must(left.update_text(text, "hello world"));
    left.commit();
    AutoCommit right = must(AutoCommit::load(left.save()));
    // Two replicas must not write under one actor, since concurrent operation ids are told apart
    // by it.
    right.set_actor(actor_from_hex("bb"));

    must(left.update_text(text, "hello brave world"));
    must(left.put({}, std::string("k"), std::string("left")));
    must(right.update_text(text, "hello world!"));
    must(right.put({}, std::string("k"), std::string("right")));
    must(left.merge(right));
    // By now left contains right's change, so this brings over left's own one and both sides hold
    // the same set.
    must(right.merge(left));
    EXPECT_EQ(must(left.text(text)), "hello brave world!");
    EXPECT_EQ(must(right.text(text)), "hello brave world!");
    // The left put came later, after six inserted characters, so it has the greater id.
    EXPECT_EQ(text_of(left.get({}, std::string("k"))), "left");
    EXPECT_EQ(text_of(right.get({}, std::string("k"))), "left");
    EXPECT_EQ(left.get_heads(), right.get_heads());
    // The histories hold their changes in the order they arrived; the operations are the same.
    EXPECT_EQ(left.document().ops().export_columns().data, right.document().ops().export_columns().data);
}

TEST(AutoCommit, MapEntriesHoldEachKeysWinnerAsGetFindsIt) {
    AutoCommit left = with_actor("aa");
    must(left.put({}, std::string("gone"), std::string("x")));
    must(left.put({}, std::string("k"), std::string("first")));
    const ExId text = must(left.put_object({}, std::string("t"), ObjType::Text));
    left.commit();
    const std::vector<ChangeHash> earlier = left.get_heads();
    AutoCommit right = must(AutoCommit::load(left.save()));
    right.set_actor(actor_from_hex("bb"));
    must(left.put({}, std::string("k"), std::string("left")));
    must(right.put({}, std::string("k"), std::string("right")));
    must(right.remove({}, std::string("gone")));
    must(left.put({}, std::string("a"), int64_t{1}));
    must(left.merge(right));

    // Compares map_entries with get and keys. The id is checked besides the value because for an
    // object the value holds just its type, which two different objects may share.
    const auto entries_as_get_finds_them = [](const AutoCommit& doc) {
        const std::vector<MapEntry> entries = must(doc.map_entries({}));
        std::vector<std::string> keys;
        for (const MapEntry& entry : entries) {
            keys.push_back(entry.key);
            const std::optional<TaggedValue> found = must(doc.get({}, entry.key));
            EXPECT_TRUE(found && found->value == entry.value.value && found->id == entry.value.id) << entry.key;
        }
        EXPECT_EQ(keys, doc.keys({}));
        return entries;
    };
    const std::vector<MapEntry> now = entries_as_get_finds_them(left);
    ASSERT_EQ(now.size(), 3u);
    // Both puts of k were the first operation after a shared history of three, so their counters
    // are equal and the actor decides: bb is greater than aa.
    EXPECT_EQ(text_of(std::optional(now[1].value)), "right");
    EXPECT_EQ(now[2].value.id, text);
    left.set_isolation(earlier);
    // The earlier heads show the keys named gone, k and t: again three, though not the same as
    // now, when they are a, k and t.
    EXPECT_EQ(entries_as_get_finds_them(left).size(), 3u);
    // Asking for the entries of a text is an error, not an empty result.
    EXPECT_FALSE(left.map_entries(text).has_value());
}

TEST(AutoCommit, ListValuesHoldEachElementsWinnerAsGetFindsIt) {
    AutoCommit left = with_actor("aa");
    const ExId list = must(left.put_object({}, std::string("l"), ObjType::List));
    for (std::size_t index = 0; index < 4; ++index)
        must(left.insert(list, index, std::string(1, static_cast<char>('a' + index))));
    left.commit();
    const std::vector<ChangeHash> earlier = left.get_heads();
    AutoCommit right = must(AutoCommit::load(left.save()));
    right.set_actor(actor_from_hex("bb"));
    // Concurrent inserts at one place, an overwrite on each side of one element, a removal and an object.
    must(left.insert(list, 1, std::string("left")));
    must(right.insert(list, 1, std::string("right")));
    must(left.put(list, std::size_t{2}, std::string("b-left")));
    must(right.put(list, std::size_t{1}, std::string("b-right")));
    must(right.remove(list, std::size_t{3}));
    const ExId text = must(left.insert_object(list, 0, ObjType::Text));
    must(left.merge(right));

    // list_values leaves out removed elements, so a position in its result must be the same index
    // that get takes.
    const auto values_as_get_finds_them = [&](const AutoCommit& doc) {
        const std::vector<TaggedValue> values = must(doc.list_values(list));
        EXPECT_EQ(values.size(), doc.length(list));
        for (std::size_t index = 0; index < values.size(); ++index) {
            const std::optional<TaggedValue> found = must(doc.get(list, index));
            EXPECT_TRUE(found && found->value == values[index].value && found->id == values[index].id) << index;
        }
        return values;
    };
    const std::vector<TaggedValue> now = values_as_get_finds_them(left);
    // Four original elements less one removed, one insertion from each side and the text object: 4
    // - 1 + 2 + 1 = 6.
    ASSERT_EQ(now.size(), 6u);
    EXPECT_EQ(now[0].id, text);
    left.set_isolation(earlier);
    EXPECT_EQ(values_as_get_finds_them(left).size(), 4u);
    EXPECT_FALSE(left.list_values({}).has_value());
    EXPECT_FALSE(left.list_values(text).has_value());
}

TEST(AutoCommit, LoadsAndCommitsGiveTheirArgumentsToTheEventsALogShows) {
    std::ostringstream out;
    // The default logger and level are global to the process, so they are kept here and put back
    // at the end. The stream is a local, and a default logger still writing to it after this test
    // would use a dead object.
    const auto previous = spdlog::default_logger();
    const auto level = spdlog::get_level();
    auto logger = std::make_shared<spdlog::logger>("capture", std::make_shared<spdlog::sinks::ostream_sink_st>(out));
    // Prints the bare message, without time or level, so the expected text can be matched to the
    // end of the line.
    logger->set_pattern("%v");
    spdlog::set_default_logger(logger);
    spdlog::set_level(spdlog::level::trace);
    AutoCommit doc = with_actor("aa");
    must(doc.put({}, std::string("k"), std::string("v")));
    doc.commit_with({"note", 7});
    EXPECT_FALSE(AutoCommit::load(from_hex("00")).has_value());
    // Copied before logging is switched off; the similar calls below must then leave the stream
    // unchanged.
    const std::string logged = out.str();
    spdlog::set_level(spdlog::level::off);
    must(doc.put({}, std::string("k"), int64_t{2}));
    doc.commit();
    EXPECT_FALSE(AutoCommit::load(from_hex("00")).has_value());
    EXPECT_EQ(out.str(), logged);
    spdlog::set_default_logger(previous);
    spdlog::set_level(level);
    EXPECT_THAT(logged,
                ::testing::ContainsRegex("commit\\{message=note time=7\\}: committing transaction commit=[0-9a-f]{64} "
                                         "deps=\\[\\]\n"));
    // The failed load is the last thing logged before the copy, so its line must end the text. The
    // options are printed in full, so another load option in that output changes this expectation.
    EXPECT_THAT(logged, ::testing::EndsWith(
                            "load_with_options{options=LoadOptions { on_partial_load: Error, verification_mode: Check, "
                            "string_migration: NoMigration, patch_log: None, text_encoding: UnicodeCodePoint, author: "
                            "None }}: error=unable to parse chunk: not enough data\n"));
}

} // namespace
} // namespace lattiq::test
