#include "base/shared_runs.h"

#include "base/packed_texts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelin {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using Runs = SharedRuns<std::string, 4>;

Runs numbered(std::size_t count) {
    Runs list;
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(std::to_string(i));
    return list;
}

std::vector<std::string> items_of(const Runs& list) {
    return {list.begin(), list.end()};
}

TEST(SharedRuns, ACopySharesEveryRunButTheOnesItChanged) {
    const Runs original = numbered(10);
    Runs copy = original;
    copy.changed(5) = "five";
    const std::string* changed_run = &copy[4];
    copy.changed(6) = "six";

    EXPECT_THAT(items_of(original), ElementsAre("0", "1", "2", "3", "4", "5", "6", "7", "8", "9"));
    EXPECT_THAT(items_of(copy), ElementsAre("0", "1", "2", "3", "4", "five", "six", "7", "8", "9"));
    for (const std::size_t shared : {0, 3, 8, 9})
        EXPECT_EQ(&copy[shared], &original[shared]) << shared;
    EXPECT_NE(&copy[4], &original[4]);
    EXPECT_EQ(&copy[4], changed_run) << "a run the copy holds alone is changed in place";
    EXPECT_FALSE(copy == original);
    copy.changed(5) = "5";
    copy.changed(6) = "6";
    EXPECT_TRUE(copy == original);

    Runs renewed = original;
    renewed.renewed(9) = "nine";
    EXPECT_THAT(items_of(renewed), ElementsAre("0", "1", "2", "3", "4", "5", "6", "7", "", "nine"))
        << "a run renewed starts empty, for all its items to be written";
    EXPECT_EQ(original[9], "9");

    copy.push_back("10");
    EXPECT_EQ(original.size(), 10U) << "growing the shared last run copies it";
    EXPECT_EQ(copy.back(), "10");
}

TEST(SharedRuns, HoldsItsItemsInOrderAtEverySizeAroundARunsEnd) {
    for (const std::size_t size : {0, 1, 3, 4, 5, 8, 9, 13}) {
        std::vector<std::string> expected(size);
        for (std::size_t i = 0; i < size; ++i)
            expected[i] = std::to_string(i);
        EXPECT_THAT(items_of(Runs(std::vector(expected))), ElementsAreArray(expected)) << size;
        EXPECT_EQ(items_of(numbered(size)), expected) << size;
        EXPECT_EQ(Runs(std::vector(expected)).run_count(), (size + 3) / 4) << size;

        for (const std::size_t resized : {0, 2, 4, 7, 12}) {
            Runs list = numbered(size);
            const Runs shared = list;
            list.resize(resized);
            std::vector<std::string> kept = expected;
            kept.resize(resized);
            for (std::size_t i = size; i < resized; ++i)
                kept[i].clear();
            EXPECT_EQ(items_of(list), kept) << size << " to " << resized;
            EXPECT_EQ(items_of(shared), expected) << size << " to " << resized;
        }
    }
    EXPECT_THROW(static_cast<void>(numbered(4).at(4)), std::out_of_range);
}

// A long list is packed in runs side by side, a short one or one that cannot be indexed in one go: each gives its texts
// back in order, the empty ones too, whatever list they came from.
TEST(PackedTexts, GiveEveryTextBackAtEverySizeAroundARunsEnd) {
    for (const std::size_t size : {0, 1, 8191, 8192, 8193, 12289, 20000}) {
        std::vector<std::string> texts(size);
        for (std::size_t i = 0; i < size; ++i)
            texts[i] = i % 7 == 3 ? "" : std::string(i % 13, 'a') + std::to_string(i);
        const PackedTexts packed[] = {PackedTexts(texts), PackedTexts(SharedRuns<std::string>(std::vector(texts)))};
        for (const PackedTexts& list : packed) {
            ASSERT_EQ(list.size(), size);
            std::vector<std::string> back;
            std::size_t bytes = 0;
            for (std::size_t i = 0; i < size; ++i) {
                back.emplace_back(list[i]);
                bytes += texts[i].size();
            }
            EXPECT_EQ(back, texts) << size;
            EXPECT_EQ(list.byte_size(), bytes) << size;
        }
    }
}

} // namespace
} // namespace tarvelin
