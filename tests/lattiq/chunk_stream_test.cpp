#include "lattiq/autocommit.h"
#include "lattiq/document.h"
#include "lattiq/storage/chunk.h"
#include "lattiq/stored_bytes.h"

#include <gmock/gmock.h>

namespace lattiq::test {
namespace {

/// The chunks of saved bytes, each whole.
std::vector<Bytes> chunks_of(const Bytes& saved) {
    std::vector<Bytes> chunks;
    Input input(saved);
    while (!input.empty())
        chunks.push_back(to_bytes(must(Chunk::parse(input)).bytes()));
    return chunks;
}

ChangeHash hash_of(const Bytes& chunk) {
    Input input(chunk);
    return must(Chunk::parse(input)).header().hash;
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const Bytes& part : parts)
        append_bytes(bytes, part);
    return bytes;
}

/// Actor aa puts "a", "b" and "c" at the root, one change each.
struct ThreeChanges {
    AutoCommit doc;
    std::vector<Bytes> changes;

    ThreeChanges() {
        doc.set_actor(actor_from_hex("aa"));
        for (const char* key : {"a", "b", "c"}) {
            must(doc.put({}, std::string(key), std::string(key)));
            doc.commit();
        }
        changes = chunks_of(doc.save_after({}));
    }
};

LoadOptions partial(OnPartialLoad mode) {
    LoadOptions options;
    options.on_partial_load = mode;
    return options;
}

TEST(LoadChanges, ChangesWaitingForAMissingOneFailOnlyAStrictLoad) {
    const ThreeChanges source;
    ASSERT_EQ(source.changes.size(), 3u);
    const Bytes first_and_last = joined({source.changes[0], source.changes[2]});

    EXPECT_EQ(error_text(Lattiq::load(first_and_last, partial(OnPartialLoad::Error))),
              "change's deps should already be in the document");
    const Lattiq lenient = must(Lattiq::load(first_and_last, partial(OnPartialLoad::Ignore)));
    EXPECT_EQ(lenient.history().size(), 1u);
    EXPECT_EQ(lenient.queue().changes().size(), 1u);

    // A snapshot followed by changes that wait is what a save keeps, so it loads under both settings.
    AutoCommit only_first = must(AutoCommit::load(source.changes[0]));
    const Bytes snapshot_and_last = joined({only_first.save(), source.changes[2]});
    for (const OnPartialLoad mode : {OnPartialLoad::Error, OnPartialLoad::Ignore}) {
        const Lattiq loaded = must(Lattiq::load(snapshot_and_last, partial(mode)));
        EXPECT_EQ(loaded.get_heads(), only_first.get_heads());
        EXPECT_EQ(loaded.queue().changes().size(), 1u);
    }

    // All three, and a repeat, load in full.
    const Lattiq whole =
        must(Lattiq::load(joined({source.changes[0], source.changes[0], source.changes[1], source.changes[2]})));
    EXPECT_EQ(whole.history().size(), 3u);
    EXPECT_TRUE(whole.queue().empty());
}

TEST(LoadChanges, AChunkWithAWrongChecksumEndsTheStream) {
    ThreeChanges source;
    Bytes damaged = source.changes[1];
    damaged[5] ^= 1;
    const Bytes bytes = joined({source.changes[0], damaged, source.changes[2]});

    EXPECT_EQ(error_text(Lattiq::load(bytes, partial(OnPartialLoad::Error))), "bad checksum");
    // Under Ignore not even the first change is kept.
    EXPECT_EQ(must(Lattiq::load(bytes, partial(OnPartialLoad::Ignore))).history().size(), 0u);

    // Into a document with history the change before the damage is applied, and the call succeeds.
    AutoCommit other;
    must(other.put({}, std::string("x"), int64_t{1}));
    other.commit();
    EXPECT_EQ(must(other.load_incremental(bytes)), 1u);
    EXPECT_TRUE(other.has_change(hash_of(source.changes[0])));
    EXPECT_EQ(other.document().history().size(), 2u);

    // A body that does not read is reported as such, whatever its checksum.
    Bytes start_op_zero = to_bytes(Chunk::make(ChunkType::Change, from_hex("00 01aa 01 00 00 00 00 00")).bytes());
    start_op_zero[5] ^= 1;
    EXPECT_EQ(error_text(Lattiq::load(start_op_zero)),
              "unable to parse chunk: bad change chunk: leb128 was zero when it was expected to be nonzero");
}

TEST(LoadChanges, ASnapshotInTheStreamAddsOnlyWhatIsNew) {
    ThreeChanges source;
    const Bytes snapshot = source.doc.save();

    // Every head known: nothing is added.
    AutoCommit full = must(AutoCommit::load(snapshot));
    EXPECT_EQ(must(full.load_incremental(snapshot)), 0u);

    // Part of it known: the rest is applied.
    AutoCommit first = must(AutoCommit::load(source.changes[0]));
    EXPECT_EQ(must(first.load_incremental(snapshot)), 2u);
    EXPECT_EQ(first.get_heads(), source.doc.get_heads());

    // A snapshot after a change chunk in one load.
    const Lattiq both = must(Lattiq::load(joined({source.changes[0], snapshot})));
    EXPECT_EQ(both.get_heads(), source.doc.get_heads());

    // One that does not rebuild ends the stream with the rebuild's text: actor aa's snapshot of root "k" = "v",
    // its one change said to be of actor 1 in a table of one.
    const Bytes broken =
        to_bytes(Chunk::make(ChunkType::Document,
                             from_hex("01 01aa 01 c9ad291a90e4f5ce28555d7877a9d852a95d765fc1a74a69e1a3ede6fd00f64d"
                                      "06 0102 0302 1302 2302 4002 5602 08 1503 2102 2302 3401 4202 5602 5701 800102"
                                      "7f01 7f01 7f01 7f00 7f00 7f07 7f016b 7f00 7f01 01 7f01 7f16 76 7f00 00"))
                     .bytes());
    EXPECT_EQ(error_text(Lattiq::load(joined({source.changes[0], broken}))),
              "error inflating document chunk ops: invalid actor id 1");
    EXPECT_EQ(must(first.load_incremental(broken)), 0u);
}

TEST(LoadIncremental, IntoAnEmptyDocumentKeepsItsActor) {
    ThreeChanges source;
    AutoCommit empty;
    empty.set_actor(actor_from_hex("cc"));
    EXPECT_EQ(must(empty.load_incremental(source.doc.save())), 3u);
    EXPECT_EQ(empty.get_heads(), source.doc.get_heads());
    EXPECT_EQ(empty.actor(), actor_from_hex("cc"));
}

} // namespace
} // namespace lattiq::test
