#include "colbin/leb128.h"
#include "lattiq/autocommit.h"
#include "lattiq/document.h"
#include "lattiq/storage/document_chunk.h"
#include "lattiq/stored_bytes.h"
#include "lattiq/transaction/transaction.h"

#include <gmock/gmock.h>
#include <spdlog/spdlog.h>

#include <random>

namespace lattiq::test {
namespace {

using ::testing::HasSubstr;

// Parts of change bodies: no dependencies, actor aa, then seq, start op, time 0, no message.
const std::string kFromAa = "00 01aa";
// After the document's head, which the test puts in place of "{head}".
const std::string kAfterHead = "01{head}01aa";
// One put of "v" at root key "k" after the given object columns: their metadata and data.
std::string put_body(const std::string& seq_start, const std::string& others, const std::string& obj_meta_count,
                     const std::string& obj_meta, const std::string& obj_data, const std::string& from = kFromAa) {
    return from + seq_start + "00 00" + others + obj_meta_count + obj_meta + "1503 3401 4202 5602 5701 7002" +
           obj_data + "7f016b 01 7f01 7f16 76 7f00";
}

struct Refusal {
    std::string name;
    std::string body;
    ErrorKind kind;
};

class ApplyRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(ApplyRefusals, LeaveDocumentAndQueueAsTheyWere) {
    AutoCommit doc;
    doc.set_actor(actor_from_hex("bb"));
    const ExId list = must(doc.put_object({}, std::string("list"), ObjType::List));
    must(doc.insert(list, 0, int64_t{1}));
    doc.commit();
    // A change that waits for a dependency never seen.
    must(doc.apply_changes({change_of("01" + std::string(64, 'e') + "01cc 0101 0000 00 00")}));
    const Bytes before = doc.save();

    std::string body = GetParam().body;
    if (const size_t head = body.find("{head}"); head != std::string::npos)
        body.replace(head, 6, doc.get_heads()[0].to_hex_string());
    const auto applied = doc.apply_changes({change_of(body)});
    ASSERT_FALSE(applied.has_value());
    EXPECT_EQ(applied.error().kind, GetParam().kind) << applied.error().message;
    EXPECT_EQ(doc.save(), before);
    EXPECT_EQ(doc.document().queue().changes().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ApplyRefusals,
    ::testing::Values(
        // Seq 2 of an actor the document does not know.
        Refusal{"SeqTwoOfUnknownActor", kFromAa + "02 01 00 00 00 00", ErrorKind::InvalidSeq},
        Refusal{"SeqTwoWithAuthorBytes", kFromAa + "02 01 00 00 00 00 010161", ErrorKind::InvalidSeq},
        // A put into object 5@aa, which does not exist.
        Refusal{"ObjectMissing", put_body("01 01", "00", "08", "0102 0202", "7f00 7f05"), ErrorKind::NotAnObject},
        // The object's actor is index 3 of a change that has two actors.
        Refusal{"ActorIndexOutside", put_body("01 01", "01 01bb", "08", "0102 0202", "7f03 7f05"),
                ErrorKind::InvalidActorIndex},
        // Other actor dd, which the document lacks.
        Refusal{"OtherActorUnknown", put_body("01 01", "01 01dd", "08", "0102 0202", "7f01 7f05"),
                ErrorKind::InvalidActorId},
        // A map key on the list 1@bb, which the change has seen.
        Refusal{"MapKeyOnList", put_body("01 05", "01 01bb", "08", "0102 0202", "7f01 7f01", kAfterHead),
                ErrorKind::InvalidOp}),
    [](const auto& info) { return info.param.name; });

TEST(ApplyChanges, RefusesWhatCouldNotBeWrittenAgain) {
    AutoCommit source;
    source.set_actor(actor_from_hex("aa"));
    const ExId text = must(source.put_object({}, std::string("t"), ObjType::Text));
    must(source.splice_text(text, 0, 0, "ab"));
    source.commit();
    const Bytes base = source.save();
    const std::string head = source.get_heads()[0].to_hex_string();

    // Each body is seq 2 of aa after the base change, whose ops end at counter 3.
    const std::string after = "01" + head + "01aa 02";
    const std::vector<std::pair<std::string, std::string>> bodies = {
        // A delete of element 2@aa without predecessors.
        {"delete without predecessors",
         after + "04 00 00 00 08 0102 0202 1102 1302 3401 4202 5602 7002 7f00 7f01 7f00 7f02 01 7f03 7f00 7f00"},
        // A put on element 2@aa that names the text object 1@aa as what it overwrites.
        {"predecessor elsewhere", after + "04 00 00 00 0b 0102 0202 1102 1302 3401 4202 5602 5701 7002 7102 7302"
                                          "7f00 7f01 7f00 7f02 01 7f01 7f16 78 7f01 7f00 7f01"},
        // A put that starts at counter 3, which the dependency already used.
        {"start op not above dependencies", after + "03 00 00 00 06 1503 3401 4202 5602 5701 7002"
                                                    "7f016b 01 7f01 7f16 76 7f00"},
        // A put of bb's first change, at counter 1, on the element 2@aa: it would sort before the insert that made it.
        {"element made later", "00 01bb 01 01 00 00 01 01aa 09 0102 0202 1102 1302 3401 4202 5602 5701 7002"
                               "7f01 7f01 7f01 7f02 01 7f01 7f16 78 7f00"},
        // The same as an insert after 2@aa: the new element would sort among the ones before it.
        {"element inserted after a later one", "00 01bb 01 01 00 00 01 01aa 09 0102 0202 1102 1302 3402 4202 5602 5701"
                                               "7002 7f01 7f01 7f01 7f02 0001 7f01 7f16 78 7f00"},
        // An insert after 9@aa, which is no element.
        {"unknown element", after + "04 00 00 00 09 0102 0202 1102 1302 3402 4202 5602 5701 7002"
                                    "7f00 7f01 7f00 7f09 0001 7f01 7f16 78 7f00"},
    };
    for (const auto& [what, body] : bodies) {
        AutoCommit doc = must(AutoCommit::load(base));
        const auto applied = doc.apply_changes({change_of(body)});
        EXPECT_FALSE(applied.has_value()) << what;
        EXPECT_EQ(doc.save(), base) << what;
        EXPECT_EQ(must(doc.text(text)), "ab") << what;
    }
}

TEST(ApplyChanges, ReusedSeqIsADuplicate) {
    AutoCommit doc;
    doc.set_actor(actor_from_hex("aa"));
    must(doc.put({}, std::string("k"), std::string("v")));
    doc.commit();
    const auto applied = doc.apply_changes({change_of(kFromAa + "01 01 00 00 00 00")});
    ASSERT_FALSE(applied.has_value());
    EXPECT_EQ(applied.error().message, "duplicate seq 1 found for actor aa");
}

TEST(ApplyChanges, TwoChangesWithOneSeqInOneCallAreRefusedTogether) {
    AutoCommit doc;
    const Bytes before = doc.save();
    // Seq 1 of aa twice, the second at another time.
    const auto applied =
        doc.apply_changes({change_of(kFromAa + "01 01 00 00 00 00"), change_of(kFromAa + "01 01 02 00 00 00")});
    EXPECT_EQ(error_text(applied), "duplicate seq 1 found for actor aa");
    EXPECT_TRUE(doc.document().queue().empty());
    EXPECT_EQ(doc.save(), before);
}

TEST(ApplyChanges, AnActorHasOneAuthorAlsoAfterALoad) {
    Lattiq source;
    source.set_author(Author{from_hex("61")});
    source.set_actor(actor_from_hex("aa"));
    Transaction tx(source, PatchLog::inactive());
    must(tx.inner().put(source, ExId{}, std::string("k"), std::string("v")));
    const std::optional<ChangeHash> first = std::move(tx).commit().hash;
    ASSERT_TRUE(first.has_value());

    // Seq 2 of aa after the first change, with no operations and an author record of its own.
    const Change second = change_of("01" + first->to_hex_string() + "01aa 02 02 00 00 00 00 010162");
    Lattiq loaded = must(Lattiq::load(source.save()));
    EXPECT_EQ(error_text(loaded.apply_changes({second})),
              "duplicate author assignment 62 for actor aa found for seq 2");
    EXPECT_EQ(loaded.get_heads(), std::vector{*first});
}

TEST(ApplyChanges, LastCounterBoundsTheNextEdit) {
    AutoCommit doc;
    // A put at counter 4294967295, the last one there is.
    must(doc.apply_changes({change_of(kFromAa + "01 ffffffff0f 00 00 00 06 1503 3401 4202 5602 5701 7002"
                                                "7f016b 01 7f01 7f16 76 7f00")}));
    EXPECT_EQ(error_text(doc.put({}, std::string("next"), int64_t{1})), "counter too large");
    EXPECT_FALSE(doc.commit().has_value());
    // Two ops from that counter on do not fit.
    EXPECT_THAT(error_text(Change::from_bytes(chunk_of(kFromAa + "01 ffffffff0f 00 00 00 06 1505 3401 4203 5603 5702"
                                                                 "7003 7e016b016a 02 7e0101 7e1616 7677 7e0000"))),
                HasSubstr("counter too large"));
}

TEST(Load, ReportsDamageWithItsText) {
    AutoCommit doc;
    must(doc.put({}, std::string("k"), std::string("v")));
    Bytes saved = doc.save();
    const std::vector<std::pair<Bytes, std::string>> cases = {
        {from_hex("856f4a"), "unable to parse chunk: not enough data"},
        {from_hex("00000000"), "unable to parse chunk: failed to parse header: Invalid magic bytes"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(error_text(AutoCommit::load(bytes)), text);

    Bytes bad_checksum = saved;
    bad_checksum[4] ^= 1;
    EXPECT_EQ(error_text(AutoCommit::load(bad_checksum)), "bad checksum");

    Bytes tail = saved;
    append_bytes(tail, from_hex("00000000"));
    EXPECT_EQ(error_text(AutoCommit::load(tail)), "unable to parse chunk: failed to parse header: Invalid magic bytes");
    // An incremental load into a document with history only warns.
    AutoCommit loaded = must(AutoCommit::load(saved));
    EXPECT_EQ(must(loaded.load_incremental(from_hex("00000000"))), 0u);
}

TEST(Load, GoodChangeBeforeDamageIsAppliedToAnEmptyDocument) {
    AutoCommit source;
    must(source.put({}, std::string("k"), std::string("v")));
    Bytes bytes = source.save_incremental();
    append_bytes(bytes, from_hex("856f4a83 00000000"));
    AutoCommit target;
    EXPECT_EQ(must(target.load_incremental(bytes)), 1u);
    EXPECT_EQ(target.get_heads(), source.get_heads());
}

using Edits = std::vector<std::pair<std::string, std::string>>;

/// The snapshot of actor aa putting root "k" = "v", its body with parts replaced and framed again.
Bytes snapshot_with(const Edits& edits) {
    std::string body = "01 01aa 01 c9ad291a90e4f5ce28555d7877a9d852a95d765fc1a74a69e1a3ede6fd00f64d"
                       "06 0102 0302 1302 2302 4002 5602 08 1503 2102 2302 3401 4202 5602 5701 800102"
                       "|7f00 7f01 7f01 7f00 7f00 7f07|7f016b 7f00 7f01 01 7f01 7f16 76 7f00| 00";
    std::erase(body, ' ');
    for (const auto& [from, to] : edits) {
        const size_t at = body.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        body.replace(at, from.size(), to);
    }
    std::erase(body, '|');
    const Bytes plain = from_hex(body);
    Bytes chunk;
    Header::for_body(ChunkType::Document, plain).write(chunk);
    append_bytes(chunk, plain);
    return chunk;
}

TEST(Load, DamagedSnapshotsNameTheirFault) {
    EXPECT_TRUE(AutoCommit::load(snapshot_with({})).has_value());
    const std::vector<std::pair<Edits, std::string>> cases = {
        // The history says the change made no operation, so the put belongs to none.
        {{{"|7f007f017f01", "|7f007f017f00"}}, "invalid changes: an operation belongs to no change"},
        // The put becomes an increment by a string.
        {{{"017f017f16", "017f057f16"}}, "non numeric argument for inc op"},
        // The change of actor 1 in a table of one.
        {{{"|7f00", "|7f01"}}, "invalid actor id 1"},
        // The actor's first change says it is its second.
        {{{"|7f007f01", "|7f007f02"}}, "invalid changes: changes out of order"},
        // Six bytes that claim 2^31 changes.
        {{{"060102", "060106"}, {"|7f00", "|808080800800"}}, "out of memory"},
    };
    for (const auto& [edits, text] : cases)
        EXPECT_THAT(error_text(AutoCommit::load(snapshot_with(edits))), HasSubstr(text)) << text;
}

/// A saved document with one of its columns replaced, change columns if `changes`, else op columns.
Bytes with_column(const Bytes& saved, bool changes, uint32_t spec, const std::string& hex) {
    DocumentParts parts = parts_of(saved);
    EncodedColumns& target = changes ? parts.changes : parts.ops;
    EncodedColumns written;
    for (const RawColumn& column : target.meta.columns()) {
        const Bytes bytes = column.spec.word == spec ? from_hex(hex) : to_bytes(slice(target.data, column.range));
        written.meta.add(column.spec, append_bytes(written.data, bytes));
    }
    target = std::move(written);
    return document_of(parts);
}

TEST(Load, RebuildingRefusesWhatNoChangeCouldHold) {
    AutoCommit doc;
    doc.set_actor(actor_from_hex("aa"));
    must(doc.put({}, std::string("a"), int64_t{1}));
    must(doc.put({}, std::string("b"), int64_t{2}));
    doc.commit();
    must(doc.put({}, std::string("c"), int64_t{3}));
    doc.commit();
    const Bytes saved = doc.save(SaveOptions{false, true});
    ASSERT_TRUE(AutoCommit::load(with_column(saved, true, 0x43, "7f00")).has_value());
    const std::vector<std::tuple<bool, uint32_t, std::string, std::string>> cases = {
        // The second change depends on itself.
        {true, 0x43, "7f01", "invalid column length ColumnSpec(id: 4, type: DeltaInteger, deflate: false)"},
        // The first two rows share the id 1@aa.
        {false, 0x23, "7d010001", "invalid changes: invalid internal state"},
        // Rows 1, 2 and 4: the last belongs to no change.
        {false, 0x23, "02017f02", "invalid changes: an operation belongs to no change"},
    };
    for (const auto& [changes, spec, hex, text] : cases)
        EXPECT_THAT(error_text(AutoCommit::load(with_column(saved, changes, spec, hex))), HasSubstr(text)) << hex;
}

/// The saved bytes of a document with a bit of everything, from two actors.
Bytes varied_document() {
    AutoCommit doc;
    doc.set_actor(actor_from_hex("aa"));
    const ExId text = must(doc.put_object({}, std::string("text"), ObjType::Text));
    must(doc.update_text(text, "hello world"));
    const ExId list = must(doc.put_object({}, std::string("list"), ObjType::List));
    must(doc.insert(list, 0, int64_t{-5}));
    must(doc.insert(list, 1, 2.5));
    must(doc.put({}, std::string("flag"), true));
    doc.commit_with(CommitOptions{"first", 12});
    AutoCommit other = must(AutoCommit::load(doc.save()));
    other.set_actor(actor_from_hex("bb"));
    must(other.update_text(text, "hello there"));
    must(other.remove(list, size_t{0}));
    must(other.put({}, std::string("flag"), Null{}));
    other.commit();
    must(doc.merge(other));
    return doc.save(SaveOptions{false, true});
}

/// The bytes with one chunk's body changed at `offset`, its checksum made right again.
Bytes damaged(const Bytes& saved, size_t offset, uint8_t value) {
    Input input(saved);
    const Chunk chunk = must(Chunk::parse(input));
    Bytes body = to_bytes(chunk.body());
    body[offset % body.size()] = value;
    Bytes out;
    Header::for_body(chunk.type(), body).write(out);
    append_bytes(out, body);
    return out;
}

TEST(Load, DamagedSnapshotsFailOrLoadButNeverStopTheProgram) {
    const Bytes saved = varied_document();
    std::mt19937 random(7);
    size_t loaded = 0;
    const auto level = spdlog::get_level();
    spdlog::set_level(spdlog::level::off);
    for (int round = 0; round < 3000; ++round) {
        const Bytes bytes = damaged(saved, random(), static_cast<uint8_t>(random()));
        auto doc = AutoCommit::load(bytes);
        if (!doc)
            continue;
        ++loaded;
        for (const std::string& key : doc->keys({})) {
            const auto value = doc->get({}, key);
            if (value && *value && std::holds_alternative<ObjType>((*value)->value)) {
                (void)doc->text((*value)->id);
                (void)doc->length((*value)->id);
                (void)doc->get((*value)->id, size_t{0});
            }
        }
        (void)doc->put({}, std::string("flag"), int64_t{1});
        (void)doc->save_incremental();
        ASSERT_TRUE(AutoCommit::load(doc->save()).has_value());
    }
    spdlog::set_level(level);
    EXPECT_GT(loaded, 0u);
}

TEST(ApplyChanges, DamagedChangesFailOrApplyButNeverStopTheProgram) {
    AutoCommit base = must(AutoCommit::load(varied_document()));
    const Bytes snapshot = base.save();
    base.set_actor(actor_from_hex("cc"));
    const auto list = must(base.get({}, std::string("list")));
    const auto text = must(base.get({}, std::string("text")));
    must(base.update_text(text->id, "hello, there"));
    must(base.insert(list->id, 0, std::string("new")));
    must(base.remove(list->id, size_t{1}));
    must(base.put({}, std::string("flag"), false));
    const Bytes change = base.save_after(must(AutoCommit::load(snapshot)).get_heads());

    std::mt19937 random(11);
    size_t applied = 0;
    const auto level = spdlog::get_level();
    spdlog::set_level(spdlog::level::off);
    for (int round = 0; round < 2000; ++round) {
        AutoCommit doc = must(AutoCommit::load(snapshot));
        const auto added = doc.load_incremental(damaged(change, random(), static_cast<uint8_t>(random())));

        if (added && *added > 0)
            ++applied;
        (void)doc.text(text->id);
        (void)doc.length(list->id);
        const auto reloaded = AutoCommit::load(doc.save());
        ASSERT_TRUE(reloaded.has_value()) << reloaded.error().message;
        (void)doc.save_incremental();
    }
    spdlog::set_level(level);
    EXPECT_GT(applied, 0u);
}

} // namespace
} // namespace lattiq::test
