#include "base/shared_pieces.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarvelin {
namespace {

// The standard algorithms take it as what it says it is.
static_assert(std::random_access_iterator<SharedPieces<int>::const_iterator>);

using testing::ElementsAre;
using Pieces = SharedPieces<std::string>;

std::vector<std::string> items_of(const Pieces& list) {
    return {list.begin(), list.end()};
}

/// The pieces "a b", none, "c", none, "d e f".
Pieces pieced() {
    Pieces list;
    list.add_piece({"a", "b"});
    list.add_piece({});
    list.add_piece({"c"});
    list.add_piece({});
    list.add_piece({"d", "e", "f"});
    return list;
}

TEST(SharedPieces, ReadsItsItemsInOrderAcrossEmptyPieces) {
    const Pieces list = pieced();
    EXPECT_EQ(list.size(), 6U);
    EXPECT_THAT(items_of(list), ElementsAre("a", "b", "c", "d", "e", "f"));
    for (std::size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i], items_of(list)[i]) << i;
    EXPECT_EQ(*(list.end() - 4), "c");
    EXPECT_EQ(list.end() - list.begin(), 6);
    EXPECT_TRUE(Pieces().empty());
    EXPECT_EQ(Pieces().begin(), Pieces().end());
}

// A range that covers whole pieces shares them; the parts of pieces it cuts are copied.
TEST(SharedPieces, SharesThePiecesOfARangeThatItHoldsWhole) {
    const Pieces from = pieced();
    Pieces taken;
    taken.add_range(from, 0, 2);
    taken.add_range(from, 2, 4);
    taken.add_range(from, 4, 6);
    taken.add_range(from, 6, 6);
    EXPECT_THAT(items_of(taken), ElementsAre("a", "b", "c", "d", "e", "f"));
    EXPECT_EQ(&taken[0], &from[0]) << "the first piece, taken whole";
    EXPECT_EQ(&taken[2], &from[2]) << "the piece of one, whole within a range that cuts the next";
    EXPECT_NE(&taken[3], &from[3]) << "part of a piece is copied";

    Pieces all;
    all.add_range(from, 0, from.size());
    EXPECT_TRUE(all == from);
    EXPECT_EQ(&all[5], &from[5]);
}

TEST(SharedPieces, AddsAfterASharedPieceIntoOneOfItsOwn) {
    const Pieces from = pieced();
    Pieces taken;
    taken.add_range(from, 3, 6);
    taken.push_back("g");
    EXPECT_THAT(items_of(taken), ElementsAre("d", "e", "f", "g"));
    EXPECT_THAT(items_of(from), ElementsAre("a", "b", "c", "d", "e", "f"));
    EXPECT_EQ(&taken[0], &from[3]);
    EXPECT_FALSE(taken == from);

    // So after a piece that its maker holds too: that piece is shared as it is, never added to.
    const auto held = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"h"});
    taken.add_shared(held);
    taken.push_back("i");
    EXPECT_THAT(items_of(taken), ElementsAre("d", "e", "f", "g", "h", "i"));
    EXPECT_THAT(*held, ElementsAre("h"));
    EXPECT_EQ(&taken[4], &held->front());
}

} // namespace
} // namespace tarvelin
