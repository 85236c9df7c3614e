/*
 * Checks glob matching from both ends: compiled patterns against paths they must and must not
 * match, and malformed patterns that must be refused with an error quoting the pattern.
 */
#include "core/compile/glob.h"

#include "support/results.h"

namespace tarvelin {
namespace {

using namespace test;

TEST(Glob, Matches) {
    struct Case {
        std::string pattern;
        std::vector<std::string> matching;
        std::vector<std::string> others;
    };
    // `?` takes one character, not one byte, so a?b matches aéb, and it takes a slash too. In
    // []a-c-] the leading ] and the trailing - stand for themselves. The last row would keep a
    // matcher that tries every split of its 200 letters busy almost for ever.
    const Case cases[] = {
        {"**/a.txt", {"a.txt", "x/y/a.txt"}, {"ba.txt", "A.txt", "a.txt~"}},
        {"a/**/b", {"a/b", "a/x/y/b"}, {"a/xb", "ab"}},
        {"*.txt", {".txt", "x/a.txt"}, {"txt"}},
        {"a?b", {"aéb", "a/b"}, {"ab", "axxb"}},
        {"[]a-c-][!0-9]", {"]x", "bé", "-x"}, {"dx", "a5"}},
        {"{a*,b{c,}},x", {"azz,x", "bc,x", "b,x"}, {"c,x", "bz,x", "a"}},
        {R"(\*\{)", {"*{"}, {"a{"}},
        {"*a*a*a*a*a*a*a*a*a*a*a*a*b", {}, {std::string(200, 'a')}},
    };
    for (const auto& [pattern, matching, others] : cases) {
        const Glob glob = must(Glob::compile(pattern));
        for (const std::string& path : matching)
            EXPECT_TRUE(glob.matches(path)) << pattern << " on " << path;
        for (const std::string& path : others)
            EXPECT_FALSE(glob.matches(path)) << pattern << " on " << path;
    }
}

TEST(Glob, RefusesMalformedPatterns) {
    for (const std::string pattern : {"[a", "[]", "[z-a]", "{a,b", "a}", "a\\"})
        EXPECT_THAT(error_text(Glob::compile(pattern)),
                    testing::StartsWith("failed to parse glob pattern '" + pattern));
}

} // namespace
} // namespace tarvelin
