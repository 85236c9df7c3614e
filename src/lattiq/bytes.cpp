/*
 * Spells bytes as hex text through a digit table, high nibble first, so 0x0A gives "0a".
 */
#include "lattiq/bytes.h"

namespace lattiq {

std::string to_hex(ByteView bytes) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const uint8_t byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

} // namespace lattiq
