/*
 * Checks a three-way merge by lines: two edited texts and their common base go in, one text and a
 * count of conflicts come out. Fixed cases pin down what counts as a conflict and how it is
 * written. Random ones, from a fixed seed so that a failure repeats, compare the merge with a
 * result known by other means. The last test covers the search for lines that the texts share at
 * their ends.
 */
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
            // Ours gets the even places and theirs the odd ones: a draw of 7 gives 14 or 15, so
            // the sides may be neighbours but never share a line. A place drawn twice on one side
            // is overwritten there and in `expected` alike.
            const std::size_t at = random() % (lines.size() / 2) * 2 + (edit % 2);
            (edit % 2 ? theirs : ours)[at] = "edited " + std::to_string(edit) + "\n";
            expected[at] = (edit % 2 ? theirs : ours)[at];
        }
        const LineMerge merged = merge_lines(joined(lines), joined(ours), joined(theirs));
        EXPECT_EQ(merged.text, joined(expected)) << round;
        EXPECT_EQ(merged.conflicts, 0U);
    }
}

TEST(LineMerge, LinesSharedAtBothEndsMergeAsIfThereWereNone) {
    // Short lines that share their first bytes, ends with and without a line feed, between lines of their own at either
    // end: the merge is that of what lies between, with those lines around it, however much of the texts is alike.
    const std::string_view pieces[] = {"a\n", "ab\n", "b\n", "a", "\n", "ba\n"};
    std::mt19937 random(63);
    const auto text = [&](std::size_t lines, bool open_end) {
        std::string made;
        // Before a tail only the first three pieces will do, as each ends its line. A text ending
        // in a bare "a" would run into the tail and make the line "at", which the merge without
        // the tail never sees.
        for (std::size_t i = 0; i < lines; ++i)
            made += pieces[random() % (open_end ? 6 : 3)];
        return made;
    };
    for (int round = 0; round < 2000; ++round) {
        std::string head;
        for (std::size_t lines = random() % 3; lines > 0; --lines)
            head += "h\n";
        const std::string tail = round % 3 == 0 ? "" : "t\nt\n";
        const bool open_end = tail.empty();
        const std::string base = text(random() % 4, open_end);
        const std::string ours = text(random() % 4, open_end);
        const std::string theirs = text(random() % 4, open_end);
        const LineMerge alone = merge_lines(base, ours, theirs);
        const LineMerge around = merge_lines(head + base + tail, head + ours + tail, head + theirs + tail);
        EXPECT_EQ(around.text, head + alone.text + tail) << base << "|" << ours << "|" << theirs;
        EXPECT_EQ(around.conflicts, alone.conflicts);
    }
}

TEST(LineMerge, SharedLinesEndAtLineEnds) {
    struct Case {
        std::string_view a, b;
        std::size_t head, tail;
    };
    // Head and tail are bytes, cut back to whole lines. The first pair shares the three bytes
    // "x\na", but only "x\n" counts. In the fourth, "x\nb\n" ends both texts yet starts inside a
    // line of the second, which leaves "b\n". Equal texts are all head, so that no byte is counted
    // twice.
    const Case cases[] = {
        {"x\nab\ny\n", "x\nac\ny\n", 2, 2}, {"ab", "ab\nc", 0, 0},      {"a\nb", "a\nb\nc", 2, 0},
        {"x\nb\n", "yx\nb\n", 0, 2},        {"same\n", "same\n", 5, 0}, {"", "a\n", 0, 0},
    };
    for (const Case& each : cases) {
        const SharedLines shared = shared_lines({each.a, each.b});
        EXPECT_EQ(shared.head, each.head) << each.a << "|" << each.b;
        EXPECT_EQ(shared.tail, each.tail) << each.a << "|" << each.b;
    }
}

} // namespace
} // namespace tarvelin
