/*
 * Checks the stored byte format from the bottom up: LEB128 numbers, then chunks with header and
 * checksum, then deflate, then the column table and the layout built from it. Some tests write
 * bytes with the library and read them back, others feed handmade hex and compare the exact error
 * text. An Input is a cursor, so successive parses on the same one continue where the last success
 * ended.
 */
#include "lattiq/storage/chunk.h"
#include "lattiq/storage/column_layout.h"
#include "lattiq/storage/deflate.h"
#include "lattiq/stored_bytes.h"

#include <random>

namespace lattiq::test {
namespace {

constexpr const char* kTooLarge = "leb128 was too large for the destination type";
constexpr const char* kOverlong = "leb128 was improperly encoded";

TEST(Input, ReadsOnlyShortestFormNumbers) {
    // Four bytes of seven bits each and the low four bits of 0f make 4 * 7 + 4 = 32 set bits, the
    // largest value that fits.
    EXPECT_EQ(must(Input(from_hex("ffffffff0f")).leb128_u32()), UINT32_MAX);
    EXPECT_EQ(must(Input(from_hex("8080808080808080807f")).leb128_i64()), INT64_MIN);
    // The final 10 sets bit 4 * 7 + 4 = 32, one past the type.
    EXPECT_EQ(error_text(Input(from_hex("8080808010")).leb128_u32()), kTooLarge);
    // Bit 0 of the tenth byte is bit 63. Without sign bits above it the value is +2^63, one more
    // than INT64_MAX; the 7f that ends INT64_MIN above does set them.
    EXPECT_EQ(error_text(Input(from_hex("80808080808080808001")).leb128_i64()), kTooLarge);
    // 80 00 is zero in two bytes where 00 is enough, and ff 7f is -1 where 7f is enough.
    EXPECT_EQ(error_text(Input(from_hex("8000")).leb128_u64()), kOverlong);
    EXPECT_EQ(error_text(Input(from_hex("ff7f")).leb128_i64()), kOverlong);
    EXPECT_EQ(Input(from_hex("80")).leb128_u64().error().needed, 1U);
    // The length says 5 but 3 bytes follow, so 2 are missing.
    EXPECT_EQ(Input(from_hex("05 010203")).actor_id().error().needed, 2U);
    // A count of 2^64 - 1 with no elements behind it has to end as missing input.
    EXPECT_TRUE(Input(from_hex("ffffffffffffffffff01")).list(&Input::change_hash).error().is_incomplete());
}

TEST(Chunk, CompressesLargeChangesOnlyAndReadsThemBackAsTheyWere) {
    Bytes repeated;
    for (int i = 0; i < 2000; ++i)
        repeated.push_back(static_cast<uint8_t>(i % 7));
    const Chunk large = Chunk::make(ChunkType::Change, repeated);
    const Chunk small = Chunk::make(ChunkType::Change, Bytes(100, 3));
    // The body is the same as that of the large change, but documents are not compressed here
    // whatever their size.
    const Chunk document = Chunk::make(ChunkType::Document, repeated);
    Bytes stream;
    for (const Chunk* chunk : {&document, &large, &small})
        append_bytes(stream, chunk->bytes());
    // The magic bytes and one byte more are too short for a header, so parsing cannot get past
    // this point.
    const Bytes tail = from_hex("856f4a83 00");
    append_bytes(stream, tail);

    const Bytes compressed = compress_change_chunks(stream, 1000);
    EXPECT_LT(compressed.size() + 1500, stream.size());
    Input input(compressed);
    for (const Chunk* chunk : {&document, &large, &small}) {
        const Chunk read = must(Chunk::parse(input));
        EXPECT_EQ(read.type(), chunk->type());
        // For the chunk stored compressed, bytes() is the uncompressed frame and not what was read
        // from the stream.
        EXPECT_EQ(to_bytes(read.bytes()), to_bytes(chunk->bytes()));
        EXPECT_EQ(read.header().hash, chunk->header().hash);
        EXPECT_TRUE(read.header().checksum_valid());
        EXPECT_EQ(read.compressed_bytes().empty(), chunk != &large);
    }
    // What does not frame stays as it is.
    EXPECT_EQ(to_bytes(input.unread()), tail);
    // No body reaches 5000 bytes, so the stream comes back byte for byte.
    EXPECT_EQ(compress_change_chunks(stream, 5000), stream);
}

TEST(Chunk, FramesABodyAndReadsItBack) {
    Bytes stream = to_bytes(Chunk::make(ChunkType::Document, Bytes(4, 0)).bytes());
    // The frame is the magic 856f4a83, the checksum b81a9544, the type 00, the length 04 and the
    // four body bytes.
    EXPECT_EQ(to_hex(stream), "856f4a83b81a9544000400000000");
    append_bytes(stream, Chunk::make(ChunkType::Bundle, Bytes(200, 7)).bytes());
    // Flips a bit of the first chunk's checksum. Parsing still succeeds and finds the second
    // chunk, because a wrong checksum is only reported through checksum_valid().
    stream[4] ^= 1;

    Input input(stream);
    const Chunk first = must(Chunk::parse(input));
    const Chunk second = must(Chunk::parse(input));
    EXPECT_TRUE(input.empty());
    EXPECT_FALSE(first.header().checksum_valid());
    EXPECT_TRUE(second.header().checksum_valid());
    EXPECT_EQ(to_bytes(second.body()), Bytes(200, 7));

    // Reading 3 of the 4 body bytes succeeds in itself; read_body turns the unread fourth into an
    // error.
    EXPECT_EQ(error_text(first.read_body([](Input& body) { return body.take(3); })),
              "there was data in a chunk leftover after parsing");
    EXPECT_EQ(error_text(first.read_body([](Input&) { return Parsed<>(malformed("why")); })),
              "bad document chunk: why");
}

TEST(Chunk, RefusesABadFrameWithoutConsumingIt) {
    // Each frame is magic, checksum, type, length and body. A length of 2^64 - 1 counts as missing
    // data, not as a malformed header, and type 02 announces deflated data, which ff ff is not.
    const std::map<std::string, std::string> cases = {
        {"00000000", "failed to parse header: Invalid magic bytes"},
        {"856f4a83 00000000 04 00", "failed to parse header: unknown chunk type: 4"},
        {"856f4a83 00000000 01 8000", "failed to parse header: leb128 was improperly encoded"},
        {"856f4a83 00000000 01 ffffffffffffffffff01", "not enough data"},
        {"856f4a83 00000000 02 02 ffff", "unable to decompresse compressed chunk"},
    };
    for (const auto& [hex, error] : cases) {
        const Bytes bytes = from_hex(hex);
        Input input(bytes);
        EXPECT_EQ(error_text(Chunk::parse(input)), error);
        // Type and length were read before some of these failures, yet the position is back at the
        // start of the frame.
        EXPECT_EQ(input.position(), 0U);
    }
}

TEST(Deflate, RoundTripsButRefusesCutOrOversizedStreams) {
    std::mt19937 random;
    Bytes plain(300'000);
    // A third of the input is noise that hardly shrinks and the rest stays zero. The generator has
    // its default seed, so each run sees the same bytes.
    std::generate_n(plain.begin(), 100'000, [&] { return static_cast<uint8_t>(random()); });
    Bytes deflated;
    deflate_to(plain, deflated);

    Bytes out;
    // The limit is inclusive: output of exactly that size is accepted.
    must(inflate_to(deflated, out, plain.size()));
    EXPECT_EQ(out, plain);
    out.clear();
    EXPECT_FALSE(inflate_to(deflated, out, 150'000));
    // Even a refused stream may not have written more than the limit.
    EXPECT_LE(out.size(), 150'000U);
    EXPECT_FALSE(inflate_to(ByteView(deflated).first(deflated.size() - 1), out, plain.size()));
}

TEST(RawColumns, DeflatesColumnsFromTheThresholdOn) {
    // The strings are hex, so 510 digits are 255 bytes and 512 digits are 256: one column just
    // below the threshold of 256 and one right at it.
    const EncodedColumns plain = encode_columns({{0x15, std::string(510, 'a')}, {0x80, std::string(512, 'b')}});
    Bytes stored;
    Bytes block;
    plain.meta.compress(plain.data, stored, 256).write(block);
    // Two columns: 15 with length ff 01 = 255, left plain, then 88 01 = 0x88, which is 0x80 with
    // the deflate bit 8 set.
    EXPECT_THAT(to_hex(block), testing::StartsWith("0215ff018801"));

    Input input(block);
    const RawColumns read = must(RawColumns::parse(input));
    EXPECT_TRUE(read.any_deflated());
    Bytes inflated;
    // Uncompressing also clears the deflate bit and restores the ranges, or the columns would not
    // equal the plain ones.
    EXPECT_EQ(must(read.uncompress(stored, inflated, plain.data.size())).columns(), plain.meta.columns());
    EXPECT_EQ(inflated, plain.data);
}

TEST(RawColumns, ChecksTheOrderAndSaturatesLengths) {
    const auto parse = [](const std::string& hex) {
        const Bytes block = from_hex(hex);
        Input input(block);
        return RawColumns::parse(input);
    };
    EXPECT_EQ(must(parse("02 1500 1d00")).columns().size(), 2U);
    EXPECT_EQ(error_text(parse("02 2100 1500")), "columns were not in normalized order");
    // The specs are 0xa5 and 0x105: rising as numbers, yet refused, since the second is ordered as
    // 0x05.
    EXPECT_EQ(error_text(parse("02 a50100 850200")), "columns were not in normalized order"); // Id 16 sorts as 0.
    // The lengths are 2^64 - 1 and 5; a plain sum would wrap around to 4 and look harmless.
    EXPECT_EQ(must(parse("02 01ffffffffffffffffff01 0205")).total_length(), SIZE_MAX);
}

/// The layout of columns of one byte each.
Parsed<std::vector<LogicalColumn>> layout_of(const std::vector<uint32_t>& specs) {
    // A column's range starts at its own index, so a range in the results tells which spec it came
    // from: {2, 3} is the third.
    std::vector<RawColumn> columns;
    for (const uint32_t spec : specs)
        columns.push_back({{spec}, {columns.size(), columns.size() + 1}});
    return parse_layout(columns.size(), columns);
}

TEST(ColumnLayout, GroupsValuesAndMembers) {
    // The low three bits give the kind: 0 opens a group, 6 is value metadata and 7 its values. So
    // 56 and 57 form one column, 71 and 76 with 77 are the two members of group 70, and group 80
    // stays empty because 94 has another id.
    const auto layout = must(layout_of({0x16, 0x56, 0x57, 0x70, 0x71, 0x76, 0x77, 0x80, 0x94}));
    ASSERT_EQ(layout.size(), 5U);
    EXPECT_TRUE(layout[0].values.empty());
    EXPECT_EQ(layout[1].values, (Range{2, 3}));
    ASSERT_EQ(layout[2].members.size(), 2U);
    EXPECT_EQ(layout[2].members[1].values, (Range{6, 7}));
    EXPECT_TRUE(layout[3].members.empty());
}

TEST(ColumnLayout, RefusesMalformedLayouts) {
    // Order matters in these specs. 87 finds no metadata since id 8 has left group 70, and 78 is
    // 70 with the deflate bit, which makes it a nested group and not a duplicate.
    const std::map<std::vector<uint32_t>, std::string> cases = {
        {{0x56, 0x67}, "value metadata followed by value column with different column ID"},
        {{0x57}, "raw value column without metadata column"},
        {{0x70, 0x77}, "raw value column without metadata column"},
        {{0x70, 0x76, 0x87}, "raw value column without metadata column"},
        {{0x70, 0x70}, "duplicate column specifications: 112"},
        {{0x70, 0x78}, "nested group"},
        {{0x70, 0x71, 0x70}, "out of order columns"},
    };
    for (const auto& [specs, error] : cases)
        EXPECT_EQ(error_text(layout_of(specs)), error);

    // Byte 2 belongs to neither column. With a total of 1 the first range already ends outside the
    // data, and that is reported instead of the gap.
    const std::vector<RawColumn> apart = {{{0x01}, {0, 2}}, {{0x02}, {3, 4}}};
    EXPECT_EQ(error_text(parse_layout(4, apart)), "non contiguous columns");
    EXPECT_EQ(error_text(parse_layout(1, apart)), "data out of range");
}

} // namespace
} // namespace lattiq::test
