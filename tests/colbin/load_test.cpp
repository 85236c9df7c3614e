/*
 * Checks what columns accept when they load saved bytes. A table pairs bytes with the exact
 * message expected, from runs that are not in canonical form to counts and sums that overflow.
 * Further tests cover saving in shortest form, cutting into slabs, and options that state a
 * length. Last, small valid samples are truncated and altered byte by byte, and whatever still
 * loads must survive a read, an edit and a reload.
 */
#include "colbin/delta.h"
#include "colbin/prefix.h"
#include "reference.h"

namespace colbin {
namespace {

using namespace reference;

// The count 2^63 - 1, the largest that a signed header can hold. Bool columns read the same bytes
// as an unsigned count.
const std::string kMaxCount = "FF FF FF FF FF FF FF FF FF 00 ";
// The header -2^63, a literal whose length has no positive counterpart in int64_t.
const std::string kMinHeader = "80 80 80 80 80 80 80 80 80 7F ";

template <class Target>
std::string load_error(const std::string& bytes) {
    // An empty string stands for a successful load, so one table can hold both accepted and
    // refused bytes.
    const auto column = Target::load_with(hex(bytes), {.max_segments = 4});
    return column ? "" : column.error().message;
}

TEST(Load, RefusesBadBytesWithTheirReason) {
    const auto numbers = load_error<Column<std::optional<uint32_t>>>;
    const auto text = load_error<Column<Text>>;
    const auto flags = load_error<Column<bool>>;
    const auto sums = load_error<PrefixColumn<uint32_t>>;
    // In a delta column it is the running value that must fit: 7E 01 7E gives 1 and then -1, which
    // `counters` refuses and `times` accepts.
    const auto counters = load_error<DeltaColumn<uint32_t>>;
    const auto times = load_error<DeltaColumn<int64_t>>;
    // Shared by several failures: numbers and texts that end early, a count of 0 in bool data
    // anywhere but in front of a true run, and lengths or prefix sums that grow too large.
    const std::string malformed = "malformed leb encoding";
    // Values are compared after decoding: in 7E 05 85 00 the second 5 is overlong but still equal
    // to the first. The bytes 80 80 80 80 10 are 2^32, one more than uint32_t holds. `kMaxCount`
    // fives and one 6 would make 2^63 items, which is refused. In the last row for `sums`, two
    // runs of 2^61 fives each add up to 5 * 2^61, which fits in 64 bits, but together they do not;
    // the 0 between them keeps the equal runs from being adjacent.
    const struct {
        decltype(numbers) load;
        std::string bytes;
        std::string error;
    } cases[] = {
        {numbers, "02 05 02 06 7F 05 00 01 7F 05", ""},
        {numbers, "01 05", "invalid value: repeat run with count < 2"},
        {numbers, "02 05 02 05", "invalid value: adjacent repeat runs with same value"},
        {numbers, "7E 04 05 02 05", "invalid value: boundary values match (should be merged)"},
        {numbers, "02 05 7F 05", "invalid value: boundary values match (should be merged)"},
        {numbers, "7E 05 05", "invalid value: literal has consecutive equal values"},
        {numbers, "7E 05 85 00", "invalid value: literal has consecutive equal values"},
        {numbers, "7F 05 7F 06", "invalid value: adjacent literal runs"},
        {numbers, "00 01 00 01", "invalid value: adjacent null runs"},
        {numbers, "00 00", "invalid value: null run with count 0"},
        {numbers, "7F 80 80 80 80 10", "invalid value: u32 overflow"},
        {numbers, "7D 01 02", "failed to fill whole buffer"},
        {numbers, kMinHeader + "01", "failed to fill whole buffer"},
        {numbers, "7F FF FF FF FF FF FF FF FF FF 02", "The number being read is larger than can be represented"},
        {numbers, "00 FF FF FF FF FF FF FF FF FF 01 02 05", malformed},
        {numbers, kMaxCount + "05 7F 06", malformed},
        {text, "7F 03 61", malformed},
        {text, "7F 01 FF", "invalid utf8"},
        {flags, "00 03", ""},
        {flags, "00", malformed},
        {flags, "00 00 01", malformed},
        {flags, "03 00", malformed},
        {flags, "80", malformed},
        {flags, kMaxCount + "01", malformed},
        {sums, "00 02", "invalid value: null in non-nullable column"},
        {sums, kMaxCount + "03", malformed},
        {sums, "80 80 80 80 80 80 80 80 20 05 7F 00 80 80 80 80 80 80 80 80 20 05", malformed},
        {counters, "7E 01 7E", "invalid value: delta value out of domain"},
        {counters, "7D 00 FF FF FF FF 0F 01", "invalid value: delta value out of domain"},
        {times, "7E 01 7E", ""},
        {times, "02 " + kMaxCount, "invalid value: delta running sum overflows i64"},
        {times, "7E 01 " + kMaxCount, "invalid value: delta running sum overflows i64"},
    };
    for (const auto& [load, bytes, error] : cases)
        EXPECT_EQ(load(bytes), error) << bytes;
}

TEST(Load, AcceptsOverlongNumbersAndSavesThemShort) {
    // 82 00 is 2, 80 00 is 0, FF 7F is -1 and 85 00 is 5, so this holds two 0s and a literal 5.
    EXPECT_EQ(saved(Column<uint64_t>::load_with(hex("82 00 80 00 FF 7F 85 00")).value()), hex("02 00 7F 05"));
    EXPECT_EQ(saved(Column<bool>::load_with(hex("80 00 83 00")).value()), hex("00 03"));
}

TEST(Load, CutsALiteralIntoSlabsWithHeadersOfTheirOwn) {
    // Each literal value and each repeat run is one segment, which makes seven, and the slabs are
    // cut after every third. The literal of four becomes 7D with three values and 7F with one; the
    // last literal is split in the same way.
    const auto column = Column<int64_t>::load_with(hex("7C 01 02 03 04 02 09 7E 05 06"), {.max_segments = 6}).value();
    ASSERT_EQ(column.slabs().size(), 3u);
    EXPECT_EQ(column.slabs()[0].bytes, hex("7D 01 02 03"));
    EXPECT_EQ(column.slabs()[1].bytes, hex("7F 04 02 09 7F 05"));
    EXPECT_EQ(column.slabs()[2].bytes, hex("7F 06"));
}

TEST(Load, ChecksTheLengthAndFillsOnlyEmptyBytes) {
    using Opts = LoadOpts<bool>;
    EXPECT_EQ(PrefixColumn<bool>::load_with({}, Opts::filled(5, true))->total(), 5u);
    EXPECT_TRUE(Column<bool>::load_with({}, Opts::filled(0))->empty());
    EXPECT_FALSE(Column<bool>::load_with({}, Opts::filled(UINT64_MAX)));
    // Filling applies to empty bytes alone: three items are not padded to four but refused.
    EXPECT_EQ(Column<bool>::load_with(hex("03"), Opts::filled(4)).error().message,
              "invalid load length len=3, expected=4");
    EXPECT_EQ(Column<bool>::load_with({}, Opts::no_fill(4)).error().message, "invalid load length len=0, expected=4");
    EXPECT_EQ(saved(DeltaColumn<std::optional<uint32_t>>::load_with({}, {4, {std::nullopt}}).value()), hex("00 04"));
}

/// Whatever loads must also read, edit, and save to bytes that load again.
template <class Target>
void load_damaged_copies(const std::string& text) {
    const auto try_load = [](const Bytes& bytes) {
        auto column = Target::load_with(bytes, {.max_segments = 4});
        // Refusing damaged bytes is a valid outcome, and an empty column has no last item to read.
        if (!column || column->empty())
            return;
        EXPECT_TRUE(column->get(column->len() - 1));
        // Removing the middle item can bring equal neighbours together. They have to be merged,
        // because loading refuses them otherwise.
        column->splice(column->len() / 2, 1, {});
        EXPECT_EQ(Target::load_with(saved(*column)).value().len(), column->len());
    };
    const Bytes valid = hex(text);
    // Damaged copies may be refused without failing the test, so the sample itself has to be known
    // to load.
    ASSERT_TRUE(Target::load_with(valid));
    for (size_t at = 0; at < valid.size(); ++at) {
        try_load(slice(valid, 0, at));
        Bytes changed = valid;
        // The byte wraps from 255 to 0, so the loop tries the 255 other values and ends at the
        // original one.
        while (++changed[at] != valid[at])
            try_load(changed);
    }
}

TEST(Load, GivesAColumnOrAnErrorForEveryTruncationAndChangedByte) {
    load_damaged_copies<Column<Text>>("03 01 61 00 02 7D 02 C3 A9 00 01 62");
    load_damaged_copies<PrefixColumn<bool>>("00 02 C8 01 01 03");
    // 2^62 - 1 twos add up to 2^63 - 2. The sample still fits with 301 more, but raising the 02 to
    // 04 already overflows the sum.
    load_damaged_copies<PrefixColumn<uint32_t>>("FF FF FF FF FF FF FF FF 3F 02 7E AC 02 01");
    load_damaged_copies<DeltaColumn<std::optional<uint32_t>>>("7F 20 00 02 03 7F 7E 01 AC 02");
}

} // namespace
} // namespace colbin
