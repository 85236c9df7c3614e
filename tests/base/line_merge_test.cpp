#include "base/line_merge.h"

#include <gmock/gmock.h>

#include <random>

namespace tarvelin {
namespace {

TEST(LineMerge, ChangesOfDifferentLinesAreBothKeptAndMeetingOnesKeepBoth) {
    struct Case {
        const char* name;
        std::string_view base, ours, theirs, merged;
        std::size_t conflicts;
    };
    const std::string_view base = "a = 1\nb = 2\nc = 3\n";
    const Case cases[] = {
        {"typed in a line, appended outside", base, "a = 1x\nb = 2\nc = 3\n", "a = 1\nb = 2\nc = 3\nd = 4\n",
         "a = 1x\nb = 2\nc = 3\nd = 4\n", 0},
        {"typed in the last line, appended outside", base, "a = 1\nb = 2\nc = 3x\n", "a = 1\nb = 2\nc = 3\nd = 4\n",
         "a = 1\nb = 2\nc = 3x\nd = 4\n", 0},
        {"typed before a line inserted outside", base, "a = 1x\nb = 2\nc = 3\n", "a = 1\nnew\nb = 2\nc = 3\n",
         "a = 1x\nnew\nb = 2\nc = 3\n", 0},
        {"a line rewritten outside next to the one typed in", base, "a = 1\nb = 2x\nc = 3\n",
         "a = 1\nb = 2\nc = three\n", "a = 1\nb = 2x\nc = three\n", 0},
        {"a line removed outside", base, "a = 1\nb = 2\nc = 3x\n", "b = 2\nc = 3\n", "b = 2\nc = 3x\n", 0},
        {"the same change on both sides", base, "a = 1\nb = 22\nc = 3\n", "a = 1\nb = 22\nc = 3\n",
         "a = 1\nb = 22\nc = 3\n", 0},
        {"one line changed on both sides", base, "a = 1\nb = 2x\nc = 3\n", "a = 1\nb = two\nc = 3\n",
         "a = 1\nb = two\nb = 2x\nc = 3\n", 1},
        {"both insert at one place, the last line without its end", "a\n", "a\nours", "a\ntheirs", "a\ntheirs\nours",
         1},
        {"typed in a file emptied outside", base, "a = 1x\nb = 2\nc = 3\n", "", "a = 1x\nb = 2\nc = 3\n", 1},
    };
    for (const Case& each : cases) {
        const LineMerge merged = merge_lines(each.base, each.ours, each.theirs);
        EXPECT_EQ(merged.text, each.merged) << each.name;
        EXPECT_EQ(merged.conflicts, each.conflicts) << each.name;
    }
}

TEST(LineMerge, EditsFarApartInALongTextMeetNowhere) {
    // Random lines edited on either side, never the same: every edit of both sides is in the result.
    std::mt19937 random(63);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::string> lines;
        for (int i = 0; i < 3000; ++i)
            lines.push_back("key" + std::to_string(i) + " = text\n");
        const auto joined = [](const std::vector<std::string>& parts) {
            std::string text;
            for (const std::string& part : parts)
                text += part;
            return text;
        };
        std::vector<std::string> ours = lines;
        std::vector<std::string> theirs = lines;
        std::vector<std::string> expected = lines;
        for (int edit = 0; edit < 6; ++edit) {
            const std::size_t at = random() % (lines.size() / 2) * 2 + (edit % 2);
            (edit % 2 ? theirs : ours)[at] = "edited " + std::to_string(edit) + "\n";
            expected[at] = (edit % 2 ? theirs : ours)[at];
        }
        const LineMerge merged = merge_lines(joined(lines), joined(ours), joined(theirs));
        EXPECT_EQ(merged.text, joined(expected)) << round;
        EXPECT_EQ(merged.conflicts, 0U);
    }
}

} // namespace
} // namespace tarvelin
