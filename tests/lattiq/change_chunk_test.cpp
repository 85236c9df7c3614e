/*
 * Checks how a single stored change is read, from raw chunk bytes to a Change, and what error text
 * a malformed one yields. Most tests start from one small put whose bytes are spelled out below,
 * swap parts of its metadata or columns, rebuild the chunk and read it back. Reading goes in
 * stages: chunk header, then body layout, then operation rows, so the error text shows which stage
 * refused the input. The last two tests cover reading from bytes that must hold one change chunk
 * and the author record kept after the column data.
 */
#include "lattiq/change.h"
#include "lattiq/stored_bytes.h"
#include "support/environment.h"
#include "support/process.h"

namespace lattiq::test {
namespace {

/// Actor `aa` puts "k" = "v" at the root.
const Bytes kPutChunk =
    from_hex("856f4a83c9ad291a01200001aa0101000000061503340142025602570170027f016b017f017f16767f00");
// Its first four bytes, c9ad291a, are also the checksum in the header of kPutChunk, so the two
// constants must change together.
constexpr const char* kPutHash = "c9ad291a90e4f5ce28555d7877a9d852a95d765fc1a74a69e1a3ede6fd00f64d";
// In order: no dependencies, a one-byte actor aa, seq 1, start op 1, timestamp 0, an empty message
// and no other actors. Tests that replace it must keep this order.
const std::string kPutMetadata = "00 01aa 01 01 00 00 00";
// Keyed by column specification, with the data in hex. These are the columns of kPutChunk, so with
// no edits edited_chunk gives the same body.
const HexColumns kPutColumns = {{0x15, "7f016b"}, {0x34, "01"}, {0x42, "7f01"},
                                {0x56, "7f16"},   {0x57, "76"}, {0x70, "7f00"}};

// Any stage that fails returns its error at once. The result has to own its bytes, since callers
// pass temporaries.
Parsed<Change> read_change(ByteView bytes) {
    Input input(bytes);
    TRY_ASSIGN(const Chunk chunk, Chunk::parse(input));
    TRY_ASSIGN(ChangeChunk stored, ChangeChunk::parse(chunk));
    return Change::from_unverified(chunk, std::move(stored));
}

/// The chunk of the put with some of its parts replaced.
Chunk edited_chunk(const HexColumns& edits, const std::string& metadata = kPutMetadata, const std::string& extra = "") {
    // The body is laid out as metadata, column list, column data, extra bytes. Chunk::make then
    // writes a header for the edited body, so a refusal comes from the edit and not from a stale
    // length or checksum.
    const EncodedColumns columns = encode_columns(kPutColumns, edits);
    Bytes body = from_hex(metadata);
    columns.meta.write(body);
    append_bytes(body, columns.data);
    append_bytes(body, from_hex(extra));
    return Chunk::make(ChunkType::Change, body);
}

Parsed<Change> edited_put(const HexColumns& edits, const std::string& metadata = kPutMetadata,
                          const std::string& extra = "") {
    return read_change(edited_chunk(edits, metadata, extra).bytes());
}

TEST(ChangeChunk, ReadsAPutAndOutlivesItsInput) {
    // The temporary Bytes is gone after this statement, so every check below would read freed
    // memory if the change merely borrowed its input.
    const Change change = must(read_change(Bytes(kPutChunk)));
    EXPECT_EQ(change.hash().to_hex_string(), kPutHash);
    EXPECT_EQ(change.actor().to_hex_string(), "aa");
    EXPECT_EQ(change.message(), std::nullopt);
    EXPECT_EQ(to_bytes(change.raw_bytes()), kPutChunk);
    // The header takes ten bytes here: four of magic, four of checksum, the type and a one-byte
    // length (20 hex, 32 bytes). Given the body alone, the hash must come out the same.
    EXPECT_EQ(must(Change::from_written(ByteView(kPutChunk).subspan(10), 1)).hash(), change.hash());

    auto ops = change.iter_ops();
    const OpBuilder put = *ops.next();
    // The counter is the change's start op, and actor index 0 is the change's own actor; other
    // actors count from 1.
    EXPECT_EQ(put.id, (OpId{1, 0}));
    EXPECT_TRUE(put.obj.is_root());
    EXPECT_EQ(put.key, KeyRef::map("k"));
    EXPECT_EQ(put.to_value(), Value(ScalarValue("v")));
    EXPECT_EQ(ops.next(), nullptr);
}

TEST(ChangeChunk, ReadsEveryFieldFromLooselyEncodedColumnsButTakesNoSuchChange) {
    // A mark at the head of an object, then a delete with two predecessors. The columns use an overlong number, an
    // empty null run, a repeat run of one and a column nobody knows.
    const HexColumns columns = {{0x01, "0201"},   {0x02, "028300"}, {0x11, "0000 0001 0101"}, {0x13, "7e0004"},
                                {0x15, ""},       {0x21, "ff"},     {0x34, "000101"},         {0x42, "7e0703"},
                                {0x56, "7e0200"}, {0x57, ""},       {0x70, "7e0002"},         {0x71, "7e0100"},
                                {0x73, "7e0402"}, {0x94, "0001"},   {0xA5, "7f0162"}};
    // One dependency, actor aa, seq 2, start op 7, timestamp 7f (signed, so -1), the two-byte
    // message "hi" and one other actor, bb, which becomes index 1.
    const std::string metadata = "01" + std::string(64, 'c') + "01aa 02 07 7f 026869 01 01bb";
    const Chunk chunk = edited_chunk(columns, metadata);
    const ChangeChunk stored = must(ChangeChunk::parse(chunk));
    EXPECT_EQ(stored.dependencies.at(0).to_hex_string(), std::string(64, 'c'));
    EXPECT_EQ(stored.other_actors, std::vector{actor_from_hex("bb")});
    EXPECT_EQ(std::tuple(stored.seq, stored.start_op, stored.timestamp), std::tuple(2U, 7U, -1));
    EXPECT_EQ(stored.message, "hi");
    EXPECT_EQ(must(stored.verify_ops(chunk.body())), 2u);

    // The body is passed in again here, so the chunk is kept in a named variable for as long as
    // the iterator is used.
    auto ops = stored.iter_ops(chunk.body());
    const OpBuilder mark = *ops.next();
    EXPECT_EQ(mark.obj.id, (OpId{3, 1}));
    EXPECT_EQ(mark.key, KeyRef::seq({}));
    EXPECT_TRUE(mark.is_mark() && mark.insert && mark.expand && mark.mark_name == "b");
    const OpBuilder removal = *ops.next();
    EXPECT_EQ(removal.key, KeyRef::seq({{4, 1}}));
    EXPECT_TRUE(removal.is_delete() && !removal.insert && !removal.expand && !removal.mark_name);
    EXPECT_EQ(removal.pred, (std::vector<OpId>{{4, 1}, {6, 0}}));

    // Saving writes every change again, under the hash of what this engine writes: a change in another form would
    // make a save that does not load.
    EXPECT_EQ(error_text(edited_put(columns, metadata)), "a change that is not written as it would be written again");
}

TEST(ChangeChunk, CompressedFormHasThePlainHash) {
    REQUIRE_TOOL("python3");
    const ByteView body = ByteView(kPutChunk).subspan(10);
    // The slice drops zlib's two-byte header and four-byte checksum trailer, leaving the raw
    // deflate stream.
    const std::string deflated = tarvelin::test::output_of(
        {"python3", "-c", "import sys, zlib; sys.stdout.buffer.write(zlib.compress(sys.stdin.buffer.read())[2:-4])"},
        {.input = std::string(as_text(body))});
    // Type 02 marks the compressed form, yet the checksum is that of the plain chunk. The length
    // is pushed as a single byte, which is valid LEB128 only below 128.
    Bytes compressed = from_hex("856f4a83c9ad291a02");
    compressed.push_back(static_cast<uint8_t>(deflated.size()));
    append_bytes(compressed, as_bytes(deflated));

    const Change change = must(read_change(compressed));
    EXPECT_EQ(change.hash().to_hex_string(), kPutHash);
    EXPECT_EQ(to_bytes(change.raw_bytes()), kPutChunk);
    EXPECT_EQ(to_bytes(change.compressed_bytes()), compressed);
}

TEST(ChangeChunk, EveryPrefixOfChunkOrBodyIsIncomplete) {
    const ByteView body = ByteView(kPutChunk).subspan(10);
    // Starts from empty input and stops one byte short of the whole. The second loop skips the
    // header, so the cut falls inside the metadata, column list or column data.
    for (size_t size = 0; size < kPutChunk.size(); ++size)
        EXPECT_EQ(error_text(read_change(ByteView(kPutChunk).first(size))), "not enough data");
    for (size_t size = 0; size < body.size(); ++size)
        EXPECT_EQ(error_text(Change::from_written(body.first(size), 1)), "not enough data");
}

TEST(ChangeChunk, RefusesBadMetadata) {
    EXPECT_EQ(error_text(edited_put({}, "00 01aa 01 00 00 00 00")),
              "bad change chunk: leb128 was zero when it was expected to be nonzero");
    EXPECT_EQ(error_text(edited_put({}, "00 01aa 01 01 00 01ff 00")), "bad change chunk: invalid UTF-8");

    // ffffffff0f is LEB128 for 4294967295, the largest 32-bit counter. One put there fits, a
    // second would need 4294967296, and 8080808010 is that number as the start op itself.
    const std::string last_counter = "00 01aa 01 ffffffff0f 00 00 00";
    const HexColumns two_puts = {{0x15, "02016b"}, {0x34, "02"}, {0x42, "0201"}, {0x56, "0200"}, {0x70, "0200"}};
    EXPECT_EQ(must(edited_put({}, last_counter)).max_op(), UINT32_MAX);
    EXPECT_EQ(error_text(edited_put(two_puts, last_counter)), "counter too large");
    EXPECT_EQ(error_text(edited_put({}, "00 01aa 01 8080808010 00 00 00")), "counter too large");
}

TEST(ChangeChunk, NamesWhatIsWrongWithItsColumns) {
    // The most that a body of this size may claim: what 64 MB and a hundred times its size hold at 384 bytes a row.
    const std::string too_many = "attempted to allocate 2147483648 which is larger than the maximum of 174772";
    // Edits replace or add columns of the put, so a case may need several to reach its error: a
    // string key left beside an element key is already too many values. In the last two,
    // 8080808008 is 2^31, claimed as a run length and as a predecessor count. Their bodies are 36
    // bytes, so the limit is (67108864 + 3600) / 384, rounded down to 174772.
    const std::vector<std::pair<HexColumns, std::string>> cases = {
        {{{0x42, ""}, {0x4A, "00"}}, "bad change chunk: change contained compressed columns"},
        {{{0x71, "7f00"}}, "bad change chunk: invalid change cols: mismatching column at 4."},
        {{{0x42, "7f08"}}, "unrecognized action index 8"},
        {{{0x42, "7f05"}}, "non numeric argument for inc op"},
        {{{0x42, "0001"}}, "unexpected null in column action"},
        {{{0x34, ""}}, "unexpected null in column insert"},
        {{{0x15, ""}}, "unexpected null in column key"},
        {{{0x13, "7f00"}}, "unexpected null in column key:actor"},
        {{{0x13, "7f80"}}, "invalid value in column key:counter: bad leb128"},
        {{{0x11, "7f00"}, {0x13, "7f01"}}, "invalid value in column key:key: too many values"},
        {{{0x11, "7f00"}, {0x13, "7f7f"}, {0x15, ""}},
         "invalid value in column key:counter: negative value for counter"},
        {{{0x15, "7f01ff"}}, "invalid value in column key:string: invalid string encoding"},
        {{{0x15, "7f056b"}}, "invalid value in column key:string: failed to fill whole buffer"},
        {{{0x01, "7f00"}, {0x02, "7f8080808010"}}, "invalid value in column obj:counter: counter too large"},
        {{{0x56, "0001"}}, "unexpected null in column value:meta"},
        {{{0x56, "7f26"}}, "invalid value in column value:value: trying to read past end"},
        {{{0x56, "7f23"}, {0x57, "0500"}}, "invalid value in column value:value: extra bytes"},
        {{{0x56, "7f15"}}, "invalid value in column value:value: float should have length 8, had 1"},
        {{{0x70, "7f02"}, {0x71, "7f00"}, {0x73, "0201"}}, "unexpected null in column pred:actor"},
        {{{0x42, "808080800801"}}, too_many},
        {{{0x70, "7f8080808008"}}, too_many},
    };
    for (const auto& [edits, error] : cases)
        EXPECT_EQ(error_text(edited_put(edits)), error);
}

TEST(Change, IsReadFromExactlyOneChangeChunk) {
    Bytes longer = kPutChunk;
    longer.push_back(0);
    EXPECT_EQ(must(Change::from_bytes(kPutChunk)).num_ops(), 1U);
    EXPECT_EQ(error_text(Change::from_bytes(longer)), "leftover data after parsing");
    EXPECT_EQ(error_text(Change::from_bytes({})), "unable to parse change: not enough data");
    // The type is checked before the contents, as an empty body would otherwise fail for lack of
    // data.
    EXPECT_EQ(error_text(Change::from_bytes(Chunk::make(ChunkType::Document, {}).bytes())), "wrong chunk type");
}

TEST(Change, FindsItsAuthorInTheExtraBytes) {
    // The second case writes the tag 1 overlong as 8100 and has a spare byte after the two of the
    // author. The others claim five bytes but hold two, carry another tag, or are empty.
    const std::map<std::string, std::string> cases = {{to_hex(Change::author_record({{0x61, 0x62}})), "6162"},
                                                      {"8100 02 616263", "6162"},
                                                      {"01 05 6162", "none"},
                                                      {"02 01 61", "none"},
                                                      {"", "none"}};
    for (const auto& [extra, expected] : cases) {
        // Extra bytes that hold no readable author do not make the change invalid: it still loads
        // and just reports none.
        const auto author = must(edited_put({}, kPutMetadata, extra)).author();
        EXPECT_EQ(author ? author->to_hex_string() : "none", expected) << extra;
    }
}

} // namespace
} // namespace lattiq::test
