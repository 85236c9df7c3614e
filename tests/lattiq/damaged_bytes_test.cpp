// Stored bytes that another process, a crash or a disk got wrong: each is refused where it enters, with the error
// kinds of the engine, and whatever is accepted can be edited and saved, and its saves load again.

#include "lattiq/autocommit.h"
#include "lattiq/document.h"
#include "lattiq/stored_bytes.h"

#include <gmock/gmock.h>

namespace lattiq::test {
namespace {

using ::testing::HasSubstr;

/// Edits the document and expects its saves, full and incremental, to load again.
void expect_saves_load(AutoCommit& doc) {
    must(doc.put({}, std::string("after"), int64_t{1}));
    doc.commit();
    const Bytes full = doc.save();
    const auto reloaded = AutoCommit::load(full);
    ASSERT_TRUE(reloaded.has_value()) << reloaded.error().message;
    AutoCommit rebuilt;
    ASSERT_TRUE(rebuilt.load_incremental(doc.save_after({})).has_value());
    EXPECT_EQ(rebuilt.get_heads(), doc.get_heads());
}

/// A document of actor aa with the root key "a" set to 1, and its head.
AutoCommit document_of_aa() {
    AutoCommit doc;
    doc.set_actor(actor_from_hex("aa"));
    must(doc.put({}, std::string("a"), int64_t{1}));
    doc.commit();
    return doc;
}

TEST(DamagedChanges, AuthorOnALaterChangeIsRefusedByEveryLoad) {
    AutoCommit doc = document_of_aa();
    const Bytes before = doc.save();
    // Seq 2 of aa after its first change, with no operations and an author record: only a first change names one.
    const Bytes change = chunk_of("01" + doc.get_heads()[0].to_hex_string() + "01aa 02 02 00 00 00 00 010161");
    Bytes stream = before;
    append_bytes(stream, change);
    EXPECT_EQ(error_text(AutoCommit::load(stream)), "seq 2 is out of bounds");
    EXPECT_EQ(error_text(doc.load_incremental(change)), "seq 2 is out of bounds");
    EXPECT_EQ(doc.save(), before);
    expect_saves_load(doc);
}

TEST(DamagedChanges, ChangeThatReusesItsActorsCountersIsRefused) {
    AutoCommit doc = document_of_aa();
    const Bytes before = doc.save();
    // Seq 2 of aa, no dependencies, starting again at counter 1: a put of "k".
    const Bytes change = chunk_of("00 01aa 02 01 00 00 00 06 1503 3401 4202 5602 5701 7002"
                                  "7f016b 01 7f01 7f16 76 7f00");
    EXPECT_FALSE(doc.load_incremental(change).has_value());
    EXPECT_EQ(doc.save(), before);
    expect_saves_load(doc);
}

TEST(DamagedChanges, ChangeThatDoesNotFollowItsActorsPreviousOneIsRefused) {
    AutoCommit doc = document_of_aa();
    const Bytes before = doc.save();
    // Seq 2 of aa above its counters, with no operations, but with no dependency on aa's first change.
    EXPECT_FALSE(doc.load_incremental(chunk_of("00 01aa 02 02 00 00 00 00")).has_value());
    EXPECT_EQ(doc.save(), before);
    expect_saves_load(doc);
}

TEST(DamagedChanges, DeleteThatCarriesAValueIsRefused) {
    AutoCommit doc = document_of_aa();
    const Bytes before = doc.save();
    // Seq 2 of aa after the first change: a delete of "a" (1@aa) whose value is the string "v".
    const Bytes change = chunk_of("01" + doc.get_heads()[0].to_hex_string() +
                                  "01aa 02 02 00 00 00 08 1503 3401 4202 5602 5701 7002 7102 7302"
                                  "7f0161 01 7f03 7f16 76 7f01 7f00 7f01");
    EXPECT_THAT(error_text(Change::from_bytes(change)), HasSubstr("a delete that carries a value"));
    // Unreadable, it ends the incremental load with a warning.
    EXPECT_EQ(must(doc.load_incremental(change)), 0u);
    EXPECT_EQ(doc.save(), before);
    expect_saves_load(doc);
}

/// A document of two actors, aa and bb, that each made one change.
Bytes document_of_two_actors() {
    AutoCommit doc = document_of_aa();
    AutoCommit other = must(AutoCommit::load(doc.save()));
    other.set_actor(actor_from_hex("bb"));
    must(other.put({}, std::string("b"), int64_t{2}));
    other.commit();
    return other.save(SaveOptions{false, true});
}

/// Expects a snapshot to be refused with a load error that names `fault`.
void expect_refused(const Bytes& snapshot, const std::string& fault) {
    const auto loaded = AutoCommit::load(snapshot);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error().kind, ErrorKind::Load);
    EXPECT_THAT(loaded.error().message, HasSubstr(fault));
}

TEST(DamagedSnapshots, ActorTableOutOfOrderIsRefused) {
    DocumentParts parts = parts_of(document_of_two_actors());
    std::swap(parts.actors[0], parts.actors[1]);
    expect_refused(document_with_derived_heads(parts), "the actor table is not sorted");
}

TEST(DamagedSnapshots, ListWhoseInsertColumnIsUnreadableIsRefused) {
    AutoCommit source;
    source.set_actor(actor_from_hex("aa"));
    const ExId text = must(source.put_object({}, std::string("t"), ObjType::Text));
    must(source.splice_text(text, 0, 0, "abc"));
    source.commit();
    DocumentParts parts = parts_of(source.save(SaveOptions{false, true}));
    // The insert column's spec read with one bit wrong: a string column of that id, which no reader knows.
    EncodedColumns renamed;
    for (const RawColumn& column : parts.ops.meta.columns())
        renamed.meta.add({column.spec.word == 0x34 ? 0x35u : column.spec.word},
                         append_bytes(renamed.data, slice(parts.ops.data, column.range)));
    parts.ops = std::move(renamed);
    expect_refused(document_with_derived_heads(parts), "an operation away from its element");
}

TEST(DamagedSnapshots, FewBytesThatClaimMillionsOfRowsAreRefused) {
    AutoCommit source;
    source.set_actor(actor_from_hex("aa"));
    must(source.put({}, std::string("k"), int64_t{1}));
    source.commit();
    const DocumentParts put = parts_of(source.save(SaveOptions{false, true}));
    // Runs of 4,194,303 rows (ffffff01), or one row with 2^25 successors (80808010).
    const std::vector<std::pair<std::string, HexColumns>> cases = {
        {"puts on one key",
         {{0x15, "ffffff01 016b"},
          {0x21, "ffffff01 00"},
          {0x23, "ffffff01 01"},
          {0x34, "ffffff01"},
          {0x42, "ffffff01 01"},
          {0x56, "ffffff01 00"},
          {0x57, ""},
          {0x80, "ffffff01 00"}}},
        {"successors", {{0x80, "7f 80808010"}, {0x81, "80808010 00"}, {0x83, "80808010 02"}}},
    };
    for (const auto& [what, columns] : cases) {
        DocumentParts parts = put;
        parts.ops = encode_columns(hex_columns(put.ops), columns);
        SCOPED_TRACE(what);
        expect_refused(document_of(parts), "out of memory");
    }
}

TEST(DamagedStreams, IncrementalLoadIntoAnEmptyDocumentKeepsTheGoodChangeBeforeDamage) {
    AutoCommit source = document_of_aa();
    Bytes bytes = source.save();
    must(source.put({}, std::string("b"), int64_t{2}));
    source.commit();
    append_bytes(bytes, source.save_incremental());
    append_bytes(bytes, from_hex("856f4a83 00000000"));
    AutoCommit target;
    ASSERT_TRUE(target.load_incremental(bytes).has_value());
    EXPECT_EQ(target.get_heads(), source.get_heads());
}

TEST(DamagedStreams, PatchLogOfAnotherDocumentIsAnErrorNotAStop) {
    PatchLog log = PatchLog::active();
    must(log.migrate_actors(std::vector{actor_from_hex("aa")}));
    AutoCommit source;
    source.set_actor(actor_from_hex("bb"));
    must(source.put({}, std::string("b"), int64_t{2}));
    source.commit();
    Lattiq doc;
    const auto added = doc.load_incremental(source.save(), &log);
    ASSERT_FALSE(added.has_value());
    EXPECT_EQ(added.error().kind, ErrorKind::PatchLogMismatch);
}

} // namespace
} // namespace lattiq::test
