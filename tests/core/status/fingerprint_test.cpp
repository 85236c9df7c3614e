/*
 * Pins the byte form that hash_pattern hashes. One test holds finished hash values, the next
 * spells the encoding out byte by byte and runs it through fnv1a, and the last checks which
 * whitespace counts. The literal hashes show that something changed; the spelled-out bytes show
 * where.
 */
#include "core/status/fingerprint.h"

#include "base/fnv.h"

#include <gtest/gtest.h>

namespace tarvelin {
namespace {

// Eight bytes, low byte first: count(2) is 02 followed by seven zero bytes. The length of 7 is
// given outright because a "\0" literal would end at its first zero.
std::string count(char value) {
    return value + std::string(7, '\0');
}

/// A text of one letter in the canonical encoding.
std::string letter(char c) {
    return count(1) + c;
}

TEST(Fingerprint, StoredHashesNeverChange) {
    EXPECT_EQ(hash_pattern({}), 0x082f2407b4e8902aU);
    EXPECT_EQ(hash_pattern({{Text{"abc"}}}), 0xa4537577339285e1U);
    EXPECT_EQ(hash_pattern({{Text{"Hello, "}, Variable{"name"}, Text{"!"}}}), 0x2bb8c708bddc0d53U);
}

TEST(Fingerprint, EncodesEveryKindWithVariantsAndOptionsSorted) {
    const auto key = VariantKey::identifier;
    const NamedExprs options{{"z", NumberLiteral{"1"}}, {"a", StringLiteral{"s"}}};
    const Pattern pattern{
        {StringLiteral{"s"}, NumberLiteral{"1"}, FunctionCall{"F", {MessageRef{"m"}, TermRef{"t"}}, options},
         MessageRef{"m", "a"}, TermRef{"t", {}, options},
         Select{Variable{"n"}, {{key("b"), true}, {key("a"), false, {{Text{" x "}}}}}},
         Match{{FunctionCall{"G"}}, {{{key("b")}, true}, {{key("a")}, false}}}, Markup{"b", MarkupKind::Standalone}}};

    const std::string no(1, '\0'), yes = "\x01", empty = "\x01\x02";
    // The options were given as z, a but are written as a, z. A literal has another tag here than
    // as a pattern element: 0x21 against 0x12 for the string "s".
    const std::string sorted = count(2) + letter('a') + '\x21' + letter('s') + letter('z') + '\x22' + letter('1');
    std::string bytes = "\x01\x12" + letter('s') + '\x13' + letter('1');
    bytes +=
        '\x14' + letter('F') + count(2) + '\x24' + letter('m') + no + '\x25' + letter('t') + no + count(0) + sorted;
    bytes += '\x15' + letter('m') + yes + letter('a');
    bytes += '\x16' + letter('t') + no + sorted;
    bytes += "\x17\x20" + letter('n') + count(2);
    // Variant a comes before b, the reverse of the order given, and its text " x " is written as
    // the trimmed "x".
    bytes += letter('a') + no + "\x01\x10" + letter('x') + '\x02' + letter('b') + yes + empty;
    bytes += '\x18' + count(1) + '\x23' + letter('G') + count(0) + count(0) + count(2);
    bytes += count(1) + letter('a') + no + empty + count(1) + letter('b') + yes + empty;
    bytes += '\x19' + letter('b') + '\x02' + count(0) + '\x02';
    EXPECT_EQ(hash_pattern(pattern), fnv1a(bytes));
}

TEST(Fingerprint, IgnoresWhitespaceOnlyAtTheEdges) {
    EXPECT_EQ(hash_pattern({{Text{"\u00A0abc\n"}}}), hash_pattern({{Text{"abc"}}}));
    EXPECT_EQ(hash_pattern({{Variable{"x"}, Text{" "}}}), hash_pattern({{Variable{"x"}}}));
    // The space follows a variable, so it is inside the pattern and must change the hash.
    EXPECT_NE(hash_pattern({{Variable{"x"}, Text{" a"}}}), hash_pattern({{Variable{"x"}, Text{"a"}}}));
}

} // namespace
} // namespace tarvelin
