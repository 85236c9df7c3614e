/*
 * Checks two lists that store their items in runs and share unchanged runs with an earlier list:
 * SharedRuns, which is edited in place, and PackedTexts, which is packed anew with the list before
 * as an optional source. Contents are compared with plain vectors built by the helpers. Sharing is
 * checked apart from that, by item addresses for the first and through shares_text for the second,
 * since a list that copied everything would still read back correctly.
 */
#include "base/shared_runs.h"

#include "base/packed_texts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelin {
namespace {

// The standard algorithms take it as what it says it is.
static_assert(std::random_access_iterator<SharedRuns<int>::const_iterator>);

using testing::ElementsAre;
using testing::ElementsAreArray;
using Runs = SharedRuns<std::string, 4>;

// Grows the list one item at a time, so push_back itself crosses the run ends: with runs of 4, ten
// items lie as 0 to 3, 4 to 7 and 8 to 9.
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
    // Taken after the first change, which had to copy the run 4 to 7 because the original holds it
    // too. Item 6 lies in that same run, so the next change must leave this address as it is.
    const std::string* changed_run = &copy[4];
    copy.changed(6) = "six";

    EXPECT_THAT(items_of(original), ElementsAre("0", "1", "2", "3", "4", "5", "6", "7", "8", "9"));
    EXPECT_THAT(items_of(copy), ElementsAre("0", "1", "2", "3", "4", "five", "six", "7", "8", "9"));
    for (const std::size_t shared : {0, 3, 8, 9})
        EXPECT_EQ(&copy[shared], &original[shared]) << shared;
    EXPECT_NE(&copy[4], &original[4]);
    EXPECT_EQ(&copy[4], changed_run) << "a run the copy holds alone is changed in place";
    EXPECT_FALSE(copy == original);
    // Equality goes by the items, not by the storage: with the old texts written back the lists
    // are equal, though their middle runs are still separate.
    copy.changed(5) = "5";
    copy.changed(6) = "6";
    EXPECT_TRUE(copy == original);

    Runs renewed = original;
    // Item 9 is in the short last run with item 8, so item 8 loses its text while the run keeps
    // its length of two.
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
        // The count rounds up: 5 items need (5 + 3) / 4 = 2 runs, 4 need one, and an empty list
        // has none.
        EXPECT_EQ(Runs(std::vector(expected)).run_count(), (size + 3) / 4) << size;

        for (const std::size_t resized : {0, 2, 4, 7, 12}) {
            Runs list = numbered(size);
            // A second holder of every run: a resize that cut or filled a shared run in place, as
            // from 5 items to 2, would show up here.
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
    // Four items fill one run exactly, so index 4 would be the start of a run that does not exist.
    EXPECT_THROW(static_cast<void>(numbered(4).at(4)), std::out_of_range);
}

// Gives texts of uneven length, so that a wrong offset shows: item 16 is "aaa16", and items 3, 10,
// 17 and so on are empty.
std::vector<std::string> numbered_texts(std::size_t size) {
    std::vector<std::string> texts(size);
    for (std::size_t i = 0; i < size; ++i)
        texts[i] = i % 7 == 3 ? "" : std::string(i % 13, 'a') + std::to_string(i);
    return texts;
}

std::vector<std::string> texts_of(const PackedTexts& list) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < list.size(); ++i)
        texts.emplace_back(list[i]);
    return texts;
}

// A list is packed in runs side by side, from strings or from groups of them: each gives its texts back in order, the
// empty ones too, whatever list they came from.
TEST(PackedTexts, GiveEveryTextBackAtEverySizeAroundARunsEnd) {
    constexpr std::size_t kRun = PackedTexts::kRun;
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, kRun - 1, kRun, kRun + 1, 3 * kRun + 1, std::size_t{5000}}) {
        const std::vector<std::string> texts = numbered_texts(size);
        // Starts with one empty group, so size 0 packs a group without texts. A text whose length
        // divides by 5, an empty one included, closes its group: the first group holds items 0 to
        // 3.
        std::vector<std::vector<std::string>> groups(1);
        for (const std::string& text : texts) {
            groups.back().push_back(text);
            if (text.size() % 5 == 0)
                groups.emplace_back();
        }
        const PackedTexts packed[] = {PackedTexts(texts), PackedTexts(SharedRuns<std::string>(std::vector(texts))),
                                      PackedTexts(groups)};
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

// Packed again after its second run changed, a list shares with the list before the runs marked taken and those
// whose texts stayed, and packs the others, a last run of another length too.
TEST(PackedTexts, ShareWithTheListBeforeTheWholeRunsTakenOrUnchanged) {
    constexpr std::size_t kRun = PackedTexts::kRun;
    // Three whole runs and a last one of five texts, which the text added below makes six.
    const std::vector<std::string> first = numbered_texts(3 * kRun + 5);
    std::vector<std::string> second = first;
    for (std::size_t i = kRun; i < 2 * kRun; ++i)
        second[i] += " edited";
    second.push_back("added");
    const PackedTexts before(first);
    // One mark for each run; only the second, whose texts were edited, is not marked as taken.
    const PackedTexts after(second, &before, {true, false, true, true});
    EXPECT_EQ(texts_of(after), second);
    EXPECT_EQ(after.byte_size(), PackedTexts(second).byte_size());
    EXPECT_TRUE(after.shares_text(before, 0));
    EXPECT_TRUE(after.shares_text(before, 2 * kRun + 1));
    EXPECT_FALSE(after.shares_text(before, kRun));
    // Marked taken, yet packed again, because the last run no longer has the length it had before.
    EXPECT_FALSE(after.shares_text(before, 3 * kRun));
    // Equal texts are not enough to share: a list packed without the one before has storage of its
    // own.
    EXPECT_FALSE(PackedTexts(first).shares_text(before, 0));

    // None marked taken: those whose texts stayed are shared all the same, an empty text changed is not.
    const PackedTexts unmarked(second, &before, {});
    EXPECT_EQ(texts_of(unmarked), second);
    EXPECT_TRUE(unmarked.shares_text(before, 0));
    EXPECT_TRUE(unmarked.shares_text(before, 2 * kRun));
    EXPECT_FALSE(unmarked.shares_text(before, kRun));
    std::vector<std::string> filled = first;
    ASSERT_EQ(filled[3], "");
    filled[3] = "x";
    EXPECT_FALSE(PackedTexts(filled, &before, {}).shares_text(before, 0));
    EXPECT_EQ(texts_of(PackedTexts(filled, &before, {}))[3], "x");
}

// Packed by groups, a run holds the texts of a run of groups, as many as they have: shared the same way, every text is
// found again after runs of other lengths, a last run longer than the others too.
TEST(PackedTexts, ShareTheRunsOfGroupsTakenWhateverTheirTextsCount) {
    constexpr std::size_t kRun = PackedTexts::kRun;
    // Each group has three texts, except those after the last whole run of groups, which are
    // filled up with "more" to the given count. A count that divides by kRun leaves no such
    // groups.
    const auto grouped = [](std::size_t count, std::size_t texts_in_last_run) {
        std::vector<std::vector<std::string>> groups(count, std::vector<std::string>{"key", "", "cell"});
        for (std::size_t i = count - count % kRun; i < count; ++i)
            groups[i].resize(texts_in_last_run, "more");
        return groups;
    };
    std::vector<std::vector<std::string>> first = grouped(3 * kRun + 5, 700);
    // Makes the second run one text longer, so the third starts at text 6 * kRun + 1 and not at 6
    // * kRun.
    first[kRun + 3].push_back("a select's second row");
    std::vector<std::vector<std::string>> second = first;
    second[2 * kRun].back() += " edited";
    const auto texts_of_groups = [](const std::vector<std::vector<std::string>>& groups) {
        std::vector<std::string> texts;
        for (const std::vector<std::string>& group : groups)
            texts.insert(texts.end(), group.begin(), group.end());
        return texts;
    };
    const PackedTexts before(first);
    // The marks count runs of groups, not of texts; the third run holds the edited group.
    const PackedTexts after(second, &before, {true, true, false, true});
    EXPECT_EQ(texts_of(before), texts_of_groups(first));
    EXPECT_EQ(texts_of(after), texts_of_groups(second));
    EXPECT_TRUE(after.shares_text(before, 3 * kRun + 1));
    // This text is the empty one of the edited group and did not change itself, but a run is
    // shared whole or not at all.
    EXPECT_FALSE(after.shares_text(before, 6 * kRun + 2));
    EXPECT_EQ(texts_of(PackedTexts(grouped(2 * kRun + 5, 700))), texts_of_groups(grouped(2 * kRun + 5, 700)));
}

} // namespace
} // namespace tarvelin
