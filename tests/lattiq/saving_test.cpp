/*
 * Saves documents under different options and compares the bytes, first column by column, then by
 * the change chunks at the end. The first save option turns deflating on, the second keeps changes
 * that still wait for a dependency. Loading the result back shows that the stored form loses
 * nothing.
 */
#include "lattiq/autocommit.h"
#include "lattiq/document.h"
#include "lattiq/storage/document_chunk.h"
#include "lattiq/stored_bytes.h"
#include "support/environment.h"
#include "support/process.h"

#include <gmock/gmock.h>

namespace lattiq::test {
namespace {

/// The stored op columns of a saved document, by spec, flags included.
std::map<uint32_t, Bytes> stored_op_columns(const Bytes& saved) {
    // The body is read strictly in order: actors, heads, both column tables, then the data of
    // both. The change data has to be taken, though it is not used, or the op data would start at
    // the wrong byte.
    Input input(saved);
    const Chunk chunk = must(Chunk::parse(input));
    Input body(chunk.body());
    must(body.list(&Input::actor_id));
    must(body.list(&Input::change_hash));
    const RawColumns change_meta = must(RawColumns::parse(body));
    const RawColumns op_meta = must(RawColumns::parse(body));
    must(body.take(change_meta.total_length()));
    const ByteView data = must(body.take(op_meta.total_length()));
    std::map<uint32_t, Bytes> columns;
    for (const RawColumn& column : op_meta.columns())
        columns[column.spec.word] = to_bytes(slice(data, column.range));
    return columns;
}

TEST(Saving, LongColumnsAreDeflatedForAnyInflater) {
    REQUIRE_TOOL("python3");
    AutoCommit doc;
    const ExId text = must(doc.put_object({}, std::string("t"), ObjType::Text));
    std::string content;
    for (int i = 0; i < 300; ++i)
        content += static_cast<char>('a' + (i * 7) % 26);
    must(doc.update_text(text, content));
    const Bytes plain = doc.save(SaveOptions{false, true});
    const Bytes deflated = doc.save();
    EXPECT_LT(deflated.size(), plain.size());

    const auto plain_columns = stored_op_columns(plain);
    const auto stored_columns = stored_op_columns(deflated);
    // The value column is deflated and flagged; short columns are stored as they are.
    ASSERT_TRUE(stored_columns.contains(0x57 | 0x08));
    EXPECT_EQ(stored_columns.at(0x42), plain_columns.at(0x42));
    // The window size of -15 tells zlib to expect raw deflate data, without header or checksum.
    const std::string inflated = tarvelin::test::output_of(
        {"python3", "-c", "import sys, zlib; sys.stdout.buffer.write(zlib.decompress(sys.stdin.buffer.read(), -15))"},
        {.input = std::string(as_text(stored_columns.at(0x57 | 0x08)))});
    EXPECT_EQ(as_bytes(inflated).size(), plain_columns.at(0x57).size());
    EXPECT_EQ(to_bytes(as_bytes(inflated)), plain_columns.at(0x57));

    AutoCommit loaded = must(AutoCommit::load(deflated));
    EXPECT_EQ(must(loaded.text(text)), content);
}

TEST(Saving, QueuedChangesAreKeptOnlyWhenAsked) {
    AutoCommit source;
    must(source.put({}, std::string("a"), int64_t{1}));
    source.commit();
    must(source.put({}, std::string("b"), int64_t{2}));
    source.commit();
    Bytes both = source.save_after({});
    // Parsing one chunk moves the input past it, so what is unread is the second change alone.
    Input input(both);
    must(Chunk::parse(input));
    const Bytes second = to_bytes(input.unread());

    AutoCommit waiting;
    // The second change depends on the first, which this document lacks, so it is queued and not
    // applied.
    must(waiting.load_incremental(second));
    const Bytes kept = waiting.save();
    const Bytes dropped = waiting.save(SaveOptions{true, false});
    EXPECT_EQ(to_bytes(ByteView(kept).last(second.size())), second);
    // The queued chunk is the whole difference between the two saves.
    EXPECT_EQ(kept.size(), dropped.size() + second.size());

    // A change that arrived compressed is kept as the plain chunk it stands for.
    AutoCommit waiting_compressed;
    // The compressed chunk carries the checksum of the plain one, so the plain bytes can be
    // restored exactly.
    must(waiting_compressed.load_incremental(deflated_change(second)));
    ASSERT_EQ(waiting_compressed.document().queue().changes().size(), 1u);
    EXPECT_EQ(to_bytes(ByteView(waiting_compressed.save()).last(second.size())), second);
}

} // namespace
} // namespace lattiq::test
