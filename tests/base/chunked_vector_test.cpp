/*
 * Tests that a chunked list keeps its items in order across chunk ends, and keeps later items at
 * their addresses as it grows.
 */
#include "base/chunked_vector.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace tarvelin {
namespace {

TEST(ChunkedVector, HoldsItsItemsInOrderAtEverySizeAroundAChunksEnd) {
    for (std::size_t count = 0; count <= 13; ++count) {
        // Four items fill a chunk, so counts up to 13 pass the ends at 4, 8 and 12. The items can
        // be moved but not copied.
        ChunkedVector<std::unique_ptr<std::size_t>, 4 * sizeof(std::unique_ptr<std::size_t>)> list;
        static_assert(decltype(list)::Chunk == 4);
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(*list.push_back(std::make_unique<std::size_t>(i)), i);
        ASSERT_EQ(list.size(), count);
        EXPECT_EQ(list.empty(), count == 0);
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(*list[i], i) << "item " << i << " of " << count;
    }
}

TEST(ChunkedVector, ItemsPastTheFirstChunkStayWhereTheyWereMade) {
    ChunkedVector<std::size_t, 4 * sizeof(std::size_t)> list;
    std::vector<const std::size_t*> places;
    for (std::size_t i = 0; i < 20; ++i)
        places.push_back(&list.push_back(i));
    // Starts at 4, the first item of the second chunk: the first chunk's items are not held to
    // their addresses.
    for (std::size_t i = 4; i < 20; ++i)
        EXPECT_EQ(&list[i], places[i]) << "item " << i;
}

} // namespace
} // namespace tarvelin
