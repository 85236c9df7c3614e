/*
 * Checks the exact bytes that the run-length, bool and delta encoders append, and that a column or
 * decoder reads the items back. Exact bytes are compared through `written_by`, which hands the
 * encoder a buffer already in use and keeps what was added. In the expected bytes a positive
 * header repeats one value, a negative one precedes that many single values, and 00 precedes a
 * count of nulls. Bool bytes are bare counts that take turns, starting with false.
 */
#include "colbin/encoder.h"

#include "colbin/delta.h"
#include "reference.h"

namespace colbin {
namespace {

using namespace reference;

/// The bytes that `write` reports having appended to a buffer already in use.
template <class Write>
Bytes written_by(Write write) {
    // With two bytes in front, an encoder that cleared the buffer or reported a range from 0 would
    // fail.
    Bytes out = hex("02 05");
    const Range range = write(out);
    EXPECT_EQ(range, (Range{2, out.size()}));
    return slice(out, range.start, range.end);
}

template <class Writer, class T>
Bytes unless(const std::vector<T>& values, const T& default_value) {
    return written_by([&](Bytes& out) { return Writer::encode_to_unless(out, values, default_value); });
}

TEST(Encoder, WritesCanonicalRunsUnlessAllItemsAreTheDefault) {
    using Number = std::optional<uint64_t>;
    const auto numbers = unless<RleEncoder<Number>, Number>;
    EXPECT_EQ(numbers({1, 1, 1, 2, 3, {}, {}}, {}), hex("03 01 7E 02 03 00 02"));
    EXPECT_EQ(numbers({6, 5}, 5), hex("7E 06 05"));
    EXPECT_EQ(numbers({5, 5, 5}, 6), hex("03 05"));
    EXPECT_EQ(numbers({5, 5, 5}, 5), hex(""));
    EXPECT_EQ(numbers({std::nullopt, std::nullopt}, {}), hex(""));
    EXPECT_EQ(numbers({}, 5), hex(""));

    const auto flags = unless<BoolEncoder, bool>;
    // The items start with true, so the leading count of false is 0: no false, two true, one
    // false, one true.
    EXPECT_EQ(flags({true, true, false, true}, false), hex("00 02 01 01"));
    EXPECT_EQ(flags({false, false, true, false}, false), hex("02 01 01"));
    EXPECT_EQ(flags({true, true}, true), hex(""));

    const auto deltas = unless<DeltaEncoder, DeltaEncoder::Value>;
    // The first item counts as a step from 0, so the steps are 5, 1, 1, 0, 3: a lone 5, two 1s,
    // then the literal 0, 3.
    EXPECT_EQ(deltas({5, 6, 7, 7, 10}, {}), hex("7F 05 02 01 7E 00 03"));
    EXPECT_EQ(deltas({3, {}, 4}, 3), hex("7F 03 00 01 7F 01"));
    // The items are compared with the default, not their steps, which are 9, 0, 0.
    EXPECT_EQ(deltas({9, 9, 9}, 9), hex(""));
    EXPECT_EQ(deltas({}, 9), hex(""));
}

TEST(Encoder, KeepsTextThatTheCallerReuses) {
    RleEncoder<Text> encoder;
    std::string text = "x";
    encoder.append(text, 2);
    // Overwrites the string that the first append was given; an encoder that held a mere view of
    // it would lose its "x".
    text = "y";
    encoder.append(text);
    const auto column = encoder.into_column();
    EXPECT_EQ(drain<Text>(column.iter()), (std::vector<Text>{"x", "x", "y"}));
}

TEST(Encoder, RemapsBeforeJoiningRunsAndComparingWithTheDefault) {
    RleEncoder<std::optional<uint32_t>> encoder;
    encoder.append(1, 3);
    encoder.append(2);
    const auto nine = [](uint32_t) { return 9u; };
    // Remapped, 1, 1, 1, 2 become four 9s, all equal to the default, so nothing is written. A copy
    // is saved, because the encoder itself goes on to take nulls.
    auto copy = encoder;
    EXPECT_EQ(written_by([&](Bytes& out) { return copy.save_to_unless_and_remap(out, 9, nine); }), hex(""));
    encoder.append(std::nullopt, 2);
    EXPECT_EQ(written_by([&](Bytes& out) { return encoder.save_to_and_remap(out, nine); }), hex("04 09 00 02"));
}

TEST(DeltaEncoder, RoundTripsRunsAndWrappingDifferences) {
    DeltaEncoder encoder;
    encoder.append(INT64_MAX, 3);
    encoder.append(std::nullopt, 2);
    // INT64_MIN minus INT64_MAX wraps to 1, and adding that 1 on reading has to wrap back.
    encoder.append(INT64_MIN);
    const Bytes bytes = saved(encoder);
    ASSERT_EQ(validate<DeltaEncoder::Value>(bytes), 6u);
    EXPECT_EQ(drain<DeltaEncoder::Value>(DeltaDecoder(bytes)),
              (std::vector<DeltaEncoder::Value>{INT64_MAX, INT64_MAX, INT64_MAX, {}, {}, INT64_MIN}));

    const std::vector<size_t> indexes{7, 3};
    // From 7 down to 3 is a step of -4, written 7C, although the items are unsigned.
    EXPECT_EQ(written_by([&](Bytes& out) { return DeltaEncoder::encode_to(out, indexes); }), hex("7E 07 7C"));
}

} // namespace
} // namespace colbin
