/*
 * Checks the LEB128 writers and readers, unsigned and signed, against fixed bytes: seven bits to a
 * byte, lowest first, with the top bit set on all but the last. Values are written in shortest
 * form and read back in strict mode. Overlong, cut-off and too large inputs are then read to see
 * which error each gives.
 */
#include "colbin/leb128.h"

#include "reference.h"

namespace colbin {
namespace {

using reference::hex;

// Nine bytes carry 63 bits, so the byte appended to them decides the 64th. The trailing space lets
// a case append more hex.
const std::string kNineFf = "FF FF FF FF FF FF FF FF FF ";
const std::string kNine80 = "80 80 80 80 80 80 80 80 80 ";

TEST(Leb128, WritesAndReadsShortestUnsignedForms) {
    const std::pair<uint64_t, std::string> cases[] = {{0, "00"},
                                                      {127, "7F"},
                                                      {128, "80 01"},
                                                      {300, "AC 02"},
                                                      {UINT32_MAX, "FF FF FF FF 0F"},
                                                      {UINT64_MAX, kNineFf + "01"}};
    for (const auto& [value, text] : cases) {
        Bytes bytes;
        write_unsigned(bytes, value);
        EXPECT_EQ(bytes, hex(text));
        // The extra 05 shows that reading stops at the number's last byte and reports the number's
        // length, not the buffer's.
        EXPECT_EQ(read_unsigned(hex(text + " 05"), Leb128Mode::Strict), (Decoded<uint64_t>{bytes.size(), value}));
    }
}

TEST(Leb128, WritesAndReadsShortestSignedForms) {
    // Bit 6 of the last byte is the sign: 40 alone is -64, so 64 needs a second byte, C0 00, and
    // -65 becomes BF 7F.
    const std::pair<int64_t, std::string> cases[] = {{0, "00"},
                                                     {-1, "7F"},
                                                     {63, "3F"},
                                                     {64, "C0 00"},
                                                     {-64, "40"},
                                                     {-65, "BF 7F"},
                                                     {-128, "80 7F"},
                                                     {INT64_MIN, kNine80 + "7F"},
                                                     {INT64_MAX, kNineFf + "00"}};
    for (const auto& [value, text] : cases) {
        Bytes bytes;
        write_signed(bytes, value);
        EXPECT_EQ(bytes, hex(text));
        EXPECT_EQ(read_signed(hex(text + " 05"), Leb128Mode::Strict), (Decoded<int64_t>{bytes.size(), value}));
    }
}

TEST(Leb128, OnlyStrictReadsRefuseOverlongForms) {
    EXPECT_EQ(read_unsigned(hex("80 00")), (Decoded<uint64_t>{2, 0}));
    EXPECT_EQ(read_signed(hex("FF 7F")), (Decoded<int64_t>{2, -1}));
    // Zero fits in the single byte 00 and -1 in 7F, so a second byte adds nothing and strict mode
    // refuses it.
    EXPECT_EQ(read_unsigned(hex("80 00"), Leb128Mode::Strict), tl::unexpected(Leb128ReadError::Overlong));
    EXPECT_EQ(read_signed(hex("FF 7F"), Leb128Mode::Strict), tl::unexpected(Leb128ReadError::Overlong));
}

TEST(Leb128, TellsTruncatedFromTooLarge) {
    // A tenth byte of 81 fits an unsigned 64-bit value but promises another byte, so the input
    // counts as cut off. Once an eleventh byte is there, even 00, the number is too large. Both
    // readers must give the same error for a row.
    const std::pair<std::string, Leb128ReadError> cases[] = {
        {"", Leb128ReadError::Truncated},
        {"80", Leb128ReadError::Truncated},
        {kNineFf + "81", Leb128ReadError::Truncated},
        {kNineFf + "81 00", Leb128ReadError::TooLarge},
        {kNineFf + "02", Leb128ReadError::TooLarge},
        {kNine80 + "7E", Leb128ReadError::TooLarge},
    };
    for (const auto& [text, error] : cases) {
        EXPECT_EQ(read_unsigned(hex(text)), tl::unexpected(error)) << text;
        EXPECT_EQ(read_signed(hex(text)), tl::unexpected(error)) << text;
    }
    // Strict reading need not wait for an eleventh byte, since no shortest form is that long.
    EXPECT_EQ(read_unsigned(hex(kNineFf + "81"), Leb128Mode::Strict), tl::unexpected(Leb128ReadError::TooLarge));
}

} // namespace
} // namespace colbin
