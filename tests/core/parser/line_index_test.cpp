/*
 * Checks that byte offsets become one-based lines and character columns, whether one index is
 * asked forwards or backwards. Offset 4 lies inside the two-byte Ä and gives that character's
 * column, 1; offset 99 is held to the text's end.
 */
#include "core/parser/line_index.h"

#include <gmock/gmock.h>

#include <utility>

namespace tarvelin {
namespace {

TEST(LineIndex, FindsTheSamePlacesInAnyOrderOfAsking) {
    const std::string_view text = "ab\nÄö x\r\n\nlast";
    const std::pair<std::size_t, LineColumn> places[] = {
        {0, {1, 1}}, {2, {1, 3}},  {3, {2, 1}},  {4, {2, 1}},  {5, {2, 2}},
        {8, {2, 4}}, {10, {2, 6}}, {11, {3, 1}}, {12, {4, 1}}, {99, {4, 5}},
    };
    LineIndex forward(text);
    for (const auto& [offset, place] : places)
        EXPECT_EQ(forward.byte_offset_to_line_col(offset), place) << offset;
    LineIndex backward(text);
    for (auto it = std::rbegin(places); it != std::rend(places); ++it)
        EXPECT_EQ(backward.byte_offset_to_line_col(it->first), it->second) << it->first;
}

} // namespace
} // namespace tarvelin
