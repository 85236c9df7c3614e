#include "core/model/ir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelin {
namespace {

MessageEntry entry(std::string id, std::string text) {
    return {.id = std::move(id), .value = Pattern{{Text{std::move(text)}}}};
}

std::vector<std::string> keys_of(const MessageMap& map) {
    std::vector<std::string> keys;
    for (const auto& [key, message] : map) {
        EXPECT_EQ(&key, &message.id) << "the key is the entry's own id";
        keys.push_back(key);
    }
    return keys;
}

// Entries move from one table to another with the key read from the entry being moved: the key must be taken before
// the entry is, whichever way it goes in. Keys longer than a short string's room are the ones a move empties.
TEST(EntryMap, TakesTheKeyOfAnEntryMovedIn) {
    MessageMap from;
    from.emplace("account-item-000001", entry("", "one"));
    from["settings-item-000002"] = entry("settings-item-000002", "two");
    from.try_emplace("x", entry("x", "three"));

    MessageMap by_emplace;
    MessageMap by_assign{{"x", entry("x", "old")}};
    MessageMap copy = from;
    for (auto it = copy.begin(); it != copy.end(); ++it) {
        auto moved = copy.mutable_iterator(it);
        by_emplace.emplace(moved->first, std::move(moved.value()));
    }
    for (auto it = by_emplace.begin(); it != by_emplace.end(); ++it) {
        auto moved = by_emplace.mutable_iterator(it);
        by_assign.insert_or_assign(moved->first, std::move(moved.value()));
    }

    const std::vector<std::string> expected{"account-item-000001", "settings-item-000002", "x"};
    EXPECT_EQ(keys_of(from), expected);
    EXPECT_EQ(keys_of(by_assign), (std::vector<std::string>{"x", "account-item-000001", "settings-item-000002"}));
    EXPECT_EQ(by_assign.at("x"), entry("x", "three"));
    EXPECT_EQ(by_assign.at("account-item-000001"), entry("account-item-000001", "one"));
    EXPECT_TRUE(by_assign.contains("settings-item-000002"));
}

// A table copied, grown past its first room and thinned keeps each key on its own entry, not on the one it was
// copied or moved from.
TEST(EntryMap, KeepsEachKeyOnItsOwnEntryThroughCopiesGrowthAndErasure) {
    MessageMap map;
    std::vector<std::string> expected;
    for (int at = 0; at < 300; ++at) {
        expected.push_back("files-item-" + std::to_string(at) + "-of-many");
        map.try_emplace(expected.back());
    }
    MessageMap copy = map;
    map.erase(expected.front());
    expected.erase(expected.begin());
    EXPECT_EQ(keys_of(map), expected);
    EXPECT_EQ(copy.size(), 300U);
    EXPECT_EQ(copy.find("files-item-0-of-many").key(), "files-item-0-of-many");
    copy = map;
    EXPECT_EQ(copy, map);
    EXPECT_EQ(keys_of(copy), expected);
    EXPECT_FALSE(copy.contains("files-item-0-of-many"));
}

} // namespace
} // namespace tarvelin
