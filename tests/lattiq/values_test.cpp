/*
 * Checks the small value types on their own: ids, scalars, texts and the containers that hold
 * them. Several cases pin exact bytes or error texts, since those are stored or shown to users.
 * The last tests grow a container step by step and check that what it holds still lines up.
 */
#include "lattiq/author.h"
#include "lattiq/hydrate.h"
#include "lattiq/op_set/scalar_ref.h"
#include "lattiq/op_set/stored_ids.h"
#include "lattiq/stored_bytes.h"

#include <random>

namespace lattiq::test {
namespace {

TEST(ActorId, OrdersAsUnsignedBytesWhateverItsLength) {
    const std::string long_hex = "7f" + std::string(40, '0');
    const std::vector<ActorId> ascending = {actor_from_hex(""), actor_from_hex("7f"), actor_from_hex(long_hex),
                                            actor_from_hex("80")};
    // Finding no neighbours where the left is greater or equal proves a strict order. Compared as
    // signed bytes, 80 would sort before 7f; a prefix sorts before the longer id.
    EXPECT_EQ(std::ranges::adjacent_find(ascending, std::greater_equal<>()), ascending.end());
    EXPECT_EQ(ascending[2].to_hex_string(), long_hex);
}

TEST(ActorId, DrawsAndDerivesNewIds) {
    const ActorId actor = ActorId::random();
    EXPECT_EQ(actor.bytes().size(), 16U);
    EXPECT_NE(actor, ActorId::random());
    // The 8001 before the old id is 128 in LEB128, which needs two bytes from 128 on.
    EXPECT_EQ(actor.with_concurrency(128).to_hex_string(), "13b223098001" + actor.to_hex_string());
}

TEST(Ids, ShowInErrorTexts) {
    const Cursor cursor{Cursor::Kind::Op, 7, actor_from_hex("01ab"), MoveCursor::Before};
    EXPECT_EQ(fail(ErrorKind::InvalidCursor, to_string(cursor)).value().message, "cursor -7@01ab is invalid");
    EXPECT_EQ(fail(ErrorKind::DuplicateSeqNumber, 3, "abcd").value().message, "duplicate seq 3 found for actor abcd");
    // Braces in an argument are kept as text and not filled in again.
    EXPECT_EQ(fail(ErrorKind::EncodingError, "{} stays").value().message, "{} stays");
    // The level counts leading zero bytes, here the two before the 7.
    EXPECT_EQ((ChangeHash{{0, 0, 7}}.fragment_level()), 2U);
    EXPECT_EQ(ChangeHash{}.fragment_level(), 32U);
}

TEST(Ids, AreCheckedWhenLoadedFromColumns) {
    // The second argument is the counter. Counter 0 means the root object even beside actor 3, but
    // an object id without an actor is an error. For elements it is the reverse: counter 0 is
    // valid only without an actor. The largest counter is one below 2^32.
    EXPECT_EQ(must(load_obj_id(3, 0)), ObjId{});
    EXPECT_EQ(must(load_elem_id(std::nullopt, 0)), ElemId{});
    EXPECT_EQ(error_text(load_elem_id(3, 0)), "invalid key");
    EXPECT_EQ(error_text(load_obj_id(std::nullopt, 0)), "missing actor or counter");
    EXPECT_EQ(error_text(load_op_id(0, -1)), "negative counter");
    EXPECT_EQ(error_text(load_op_id(0, int64_t{1} << 32)), "counter too large");
}

TEST(ScalarRef, StoresEveryKindAndReadsItBack) {
    // The meta word is the payload length times 16 plus a type code: 128 takes two bytes, so its
    // code 3 gives 0x23. Null and booleans have no payload. The signed 64 needs a second byte
    // because 40 alone reads as -64.
    const std::vector<std::tuple<ScalarValue, uint64_t, std::string>> cases = {
        {Null{}, 0x00, ""},
        {false, 0x01, ""},
        {true, 0x02, ""},
        {uint64_t{127}, 0x13, "7f"},
        {uint64_t{128}, 0x23, "8001"},
        {int64_t{-64}, 0x14, "40"},
        {int64_t{64}, 0x24, "c000"},
        {1.5, 0x85, "000000000000f83f"},
        {"é", 0x26, "c3a9"},
        {Bytes{0xFF}, 0x17, "ff"},
        {Counter{1, 5}, 0x18, "05"},
        {Timestamp{-65}, 0x29, "bf7f"},
        {Unknown{12, {1, 2, 3}}, 0x3C, "010203"},
    };
    for (const auto& [value, meta, hex] : cases) {
        const ScalarRef ref = ScalarRef::of(value);
        Bytes payload;
        ref.append_payload(payload);
        EXPECT_EQ(ref.meta().word, meta);
        EXPECT_EQ(to_hex(payload), hex);
        // The payload of the counter holds only the 5, so the 1 cannot come back, and equality of
        // counters must not depend on it.
        EXPECT_EQ(must(ScalarRef::read(ref.type, payload)).to_owned(), value);
    }
}

TEST(TextEncoding, CountsAndHoldsTextInItsUnit) {
    // Code points, UTF-8 bytes, UTF-16 units, grapheme clusters.
    const std::map<std::string, std::array<size_t, 4>> cases = {
        {"", {0, 0, 0, 0}}, {"a😀", {2, 5, 3, 2}}, {"a\r\n\r", {4, 4, 4, 3}}, {"e\u0301x", {3, 4, 3, 2}}};
    for (const auto& [text, widths] : cases) {
        for (size_t unit = 0; unit < widths.size(); ++unit) {
            // The unit is cast straight to the enum, so the widths must stand in the order of its
            // values.
            const auto encoding = static_cast<TextEncoding>(unit);
            EXPECT_EQ(width(encoding, text), widths[unit]) << text;
            EXPECT_EQ(ConcreteTextValue(text, encoding).size(), widths[unit]) << text;
            EXPECT_EQ(ConcreteTextValue(text, encoding).make_string(), text);
        }
        // UTF-16 text is split by code points, so the emoji stays one element though it counts as
        // two units.
        EXPECT_EQ(split_elements(TextEncoding::Utf16CodeUnit, text).size(), widths[0]);
        EXPECT_EQ(split_elements(TextEncoding::GraphemeCluster, text).size(), widths[3]);
    }
}

TEST(Hydrate, MeasuresElementsOfListsAndTexts) {
    constexpr auto kBytes = TextEncoding::Utf8CodeUnit;
    const auto table = hydrate::Value::from(ObjType::Table, kBytes);
    const auto word = hydrate::Value::from(ScalarValue("héllo"), kBytes);
    EXPECT_TRUE(std::holds_alternative<hydrate::Map>(table.content));
    // A value that is not text is as wide in a text as U+FFFC, three bytes in UTF-8. In a list
    // each element counts as one, whatever its length.
    EXPECT_EQ(table.width(ObjType::Text, kBytes), 3U);
    EXPECT_EQ(word.width(ObjType::Text, kBytes), 6U);
    EXPECT_EQ(word.width(ObjType::List, kBytes), 1U);
}

TEST(SequenceTree, AgreesWithAVectorOverSeveralLevels) {
    // The default seed makes every run insert at the same places.
    std::mt19937 random;
    SequenceTree<int> tree;
    std::vector<int> expected;
    for (int value = 0; value < 3000; ++value) {
        // The index may equal the size, so appends are covered too.
        const size_t index = random() % (expected.size() + 1);
        tree.insert(index, value);
        expected.insert(expected.begin() + static_cast<ptrdiff_t>(index), value);
    }
    std::vector<int> visited;
    tree.for_each([&](int value) { visited.push_back(value); });
    EXPECT_EQ(visited, expected);
    for (size_t index = 0; index < expected.size(); ++index)
        ASSERT_EQ(*tree.get(index), expected[index]);
    EXPECT_EQ(tree.get(expected.size()), nullptr);
}

TEST(Authors, KeepTheirActorsAsBothTablesGrow) {
    const Author early{{1}};
    const Author late{{2}};
    Authors table = Authors::with_actors(3);
    table.assign_author(late, 0);
    // The author table is sorted, so early goes in before late, and the entry of actor 0 must
    // still lead to late afterwards.
    table.assign_author(early, 1);
    table.assign_author(late, 2);
    table.remove_actor(0);
    // Removing actor 0 leaves early and late at 0 and 1. The new actor at 1 has no author and
    // pushes late to 2.
    table.insert_actor(1);
    EXPECT_EQ(table.authors(), (std::vector{early, late}));
    EXPECT_EQ(*table.author_of(0), early);
    EXPECT_EQ(table.author_of(1), nullptr);
    EXPECT_EQ(*table.author_of(2), late);
}

} // namespace
} // namespace lattiq::test
