#include "base/wide_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace tarvelin {
namespace {

// The store keeps these values as the fingerprints of files: a change to them has every file read again.
TEST(WideHash, GivesTheValuesThatStoresKeep) {
    EXPECT_EQ(wide_hash(""), 0xacb0f9df2004824b);
    EXPECT_EQ(wide_hash("a"), 0x4395a2345787a635);
    EXPECT_EQ(wide_hash(std::string(32, 'x')), 0x5b57aaa45f753174);
    EXPECT_EQ(wide_hash("hello = Hello\nbye = Goodbye, friend of mine\n"), 0xcac911de72a85f4b);
}

// Every length up to past three rounds of the lanes, and every text one bit away from each: the lanes, the words after
// them and the last bytes each count every bit, and a run of zero bytes counts its length.
TEST(WideHash, TellsApartEveryTextOneBitAwayAndEveryLength) {
    std::set<std::uint64_t> seen;
    std::size_t texts = 0;
    for (std::size_t length = 0; length <= 100; ++length) {
        const std::string zeros(length, '\0');
        seen.insert(wide_hash(zeros));
        ++texts;
        for (std::size_t at = 0; at < length; ++at) {
            for (int bit = 0; bit < 8; ++bit) {
                std::string flipped = zeros;
                flipped[at] = static_cast<char>(1 << bit);
                seen.insert(wide_hash(flipped));
                ++texts;
            }
        }
    }
    EXPECT_EQ(seen.size(), texts);
}

// A text given in pieces hashes as given whole, wherever it is cut: pieces within a run of the lanes, across runs, and
// empty ones.
TEST(WideHash, OfPiecesIsThatOfTheWhole) {
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += static_cast<char>('a' + i * 7 % 26);
    for (std::size_t first = 0; first <= text.size(); first += 3) {
        for (const std::size_t second :
             {std::size_t{0}, std::size_t{1}, std::size_t{31}, std::size_t{32}, std::size_t{33}, std::size_t{70}}) {
            const std::size_t cut = std::min(text.size(), first + second);
            WideHasher hasher;
            hasher.add(std::string_view(text).substr(0, first)).add("");
            hasher.add(std::string_view(text).substr(first, cut - first)).add(std::string_view(text).substr(cut));
            ASSERT_EQ(hasher.finish(), wide_hash(text)) << first << " " << second;
        }
    }
    EXPECT_EQ(WideHasher().finish(), wide_hash(""));
}

// A text written as parts is read back in pieces that fall anywhere, and its digest made again by the parts' sizes:
// every cut gives the same, and a byte changed in any part, a byte more or fewer, or the same bytes in parts of other
// sizes do not.
TEST(TextDigest, OfPartsIsTakenAgainByTheirSizesWhereverTheTextIsCut) {
    const std::vector<std::string> parts{"head {", "", std::string(70, 'r') + "\n", "}\n"};
    std::vector<HashedPart> hashed;
    std::string text;
    for (const std::string& part : parts) {
        hashed.push_back({part.size(), wide_hash(part)});
        text += part;
    }
    const TextDigest digest = TextDigest::of_parts(hashed);
    EXPECT_NE(digest, TextDigest::of_bytes(text));
    const auto matches = [&](const TextDigest& expected, std::string_view bytes, std::size_t piece) {
        DigestCheck check(expected);
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            check.add(bytes.substr(at, piece));
        return check.matches();
    };
    for (const std::size_t piece : {1, 5, 32, 100}) {
        EXPECT_TRUE(matches(digest, text, piece)) << piece;
        EXPECT_FALSE(matches(digest, text + "x", piece)) << piece;
        EXPECT_FALSE(matches(digest, text.substr(1), piece)) << piece;
        for (const std::size_t at : {std::size_t{0}, std::size_t{6}, std::size_t{40}, text.size() - 1}) {
            std::string changed = text;
            changed[at] ^= 1;
            EXPECT_FALSE(matches(digest, changed, piece)) << piece << " " << at;
        }
    }
    // The same bytes cut into other parts.
    const std::vector<HashedPart> other{{3, wide_hash("hea")}, {text.size() - 3, wide_hash(text.substr(3))}};
    EXPECT_NE(TextDigest::of_parts(other), digest);
    EXPECT_TRUE(matches(TextDigest::of_bytes(text), text, 7));
}

} // namespace
} // namespace tarvelin
