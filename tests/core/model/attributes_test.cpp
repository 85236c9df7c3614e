#include "core/model/attributes.h"

#include <gtest/gtest.h>

namespace tarvelin {
namespace {

Pattern text(std::string_view value) {
    return {{Text{std::string(value)}}};
}

// An entry without attributes holds no map: it must read, compare and copy as an empty one, and a map emptied again
// must equal one that never held anything.
TEST(Attributes, WithoutAMapReadsComparesAndCopiesAsAnEmptyOne) {
    Attributes none;
    const Attributes& read = none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.size(), 0U);
    EXPECT_EQ(read.begin(), read.end());
    EXPECT_EQ(none.find("title"), none.end());
    EXPECT_FALSE(none.contains("title"));
    EXPECT_EQ(none.erase("title"), 0U);
    EXPECT_TRUE(none.values_container().empty());
    for ([[maybe_unused]] const auto& attribute : none)
        ADD_FAILURE() << "an empty list has no attribute";

    Attributes emptied{{"title", text("T")}};
    EXPECT_NE(emptied, none);
    EXPECT_EQ(emptied.erase("title"), 1U);
    EXPECT_EQ(emptied, none);
    EXPECT_EQ(Attributes(emptied), none);

    // A copy holds a map of its own, in the original's order.
    Attributes original{{"title", text("T")}, {"alt", text("A")}};
    Attributes copy = original;
    copy["title"] = text("changed");
    copy.insert_or_assign("label", text("L"));
    EXPECT_EQ(original.at("title"), text("T"));
    EXPECT_EQ(original.size(), 2U);
    EXPECT_EQ(copy.values_container().front().first, "title");
    EXPECT_EQ(copy.values_container().back().first, "label");
    copy = none;
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(original.find("alt")->second, text("A"));
}

} // namespace
} // namespace tarvelin
