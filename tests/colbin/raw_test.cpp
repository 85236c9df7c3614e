/*
 * Checks a column of raw bytes against a vector of byte strings. Random splices at value
 * boundaries are followed by comparing all bytes and by taking values back one at a time. Fixed
 * cases pin down the slab sizes after an insertion and the error for a splice that reaches past
 * the end.
 */
#include "colbin/raw.h"

#include "reference.h"

namespace colbin {
namespace {

using namespace reference;

Bytes joined(const std::vector<Bytes>& values) {
    Bytes bytes;
    for (const Bytes& value : values)
        bytes.insert(bytes.end(), value.begin(), value.end());
    return bytes;
}

// A value is one byte repeated, mostly up to 3 times and now and then up to 2000; empty values
// occur too.
std::vector<Bytes> random_values(Dice& dice, uint64_t count) {
    std::vector<Bytes> values;
    while (values.size() < count)
        values.emplace_back(dice.amount(2000), static_cast<uint8_t>(dice.up_to(255)));
    return values;
}

TEST(RawColumn, NeverCutsAValue) {
    Dice dice;
    std::vector<Bytes> model{Bytes(4000, 1), Bytes(200, 2), Bytes(5800, 3)};
    RawColumn column = RawColumn::load(joined(model));
    for (int step = 0; step < 400; ++step) {
        const uint64_t index = dice.up_to(model.size());
        const uint64_t del = dice.amount(model.size() - index);
        const auto values = random_values(dice, dice.amount(100));
        // Byte offsets and lengths come from the model as it was before the edit, so the column is
        // spliced first and the model after it.
        const uint64_t offset = joined(slice(model, 0, index)).size();
        column.splice_slice(offset, joined(slice(model, index, index + del)).size(), joined(values));
        splice(model, index, del, values);
        ASSERT_EQ(saved(column), joined(model));

        auto iter = column.iter_at(offset);
        for (const Bytes& value : slice(model, index, model.size())) {
            // About one value in four is skipped, so that takes are also tried right after a seek.
            if (dice.up_to(3) == 0)
                iter.seek_to(iter.pos() + value.size());
            else
                ASSERT_EQ(as_text(iter.take(value.size())), as_text(value));
        }
    }
    column.splice_slice(0, column.len(), {});
    EXPECT_TRUE(column.slabs().empty());
}

TEST(RawColumn, SplitsAFullSlabAtTheEdit) {
    // 4000 + 96 bytes still share a slab of 4096. With 200 more the slab splits at the edit: the
    // 100 bytes in front join the new ones, and the other 3900 stand alone. Inserted bytes are not
    // cut up, so 20000 of them make one slab.
    const struct {
        size_t loaded, index, inserted;
        std::vector<size_t> slabs;
    } cases[] = {
        {4000, 100, 96, {4096}},   {4000, 100, 200, {300, 3900}}, {4090, 4090, 10, {4090, 10}},
        {4090, 0, 10, {10, 4090}}, {0, 0, 20000, {20000}},
    };
    for (const auto& [loaded, index, inserted, slabs] : cases) {
        RawColumn column = RawColumn::load(Bytes(loaded));
        column.splice_slice(index, 0, Bytes(inserted));
        std::vector<size_t> sizes;
        for (const Bytes& slab : column.slabs())
            sizes.push_back(slab.size());
        EXPECT_EQ(sizes, slabs);
    }
}

TEST(RawColumn, RefusesASpliceBeyondItsEnd) {
    RawColumn column = RawColumn::load(as_bytes("abcdef"));
    EXPECT_EQ(column.try_splice_slice(5, 3, {}).error().message,
              "invalid value: raw splice out of bounds: index=5 del=3 len=6");
    // 5 + UINT64_MAX wraps to 4, which a check of the plain sum against the length 6 would let
    // pass.
    EXPECT_FALSE(column.try_splice_slice(5, UINT64_MAX, {}));
    EXPECT_EQ(as_text(saved(column)), "abcdef");
}

} // namespace
} // namespace colbin
