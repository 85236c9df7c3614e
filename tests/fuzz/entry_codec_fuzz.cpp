// Cached entries as the store keeps them: any bytes decode to an entry or an error, and an entry encodes again.

#include "core/model/entry_codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvelin;
    const std::span<const std::uint8_t> bytes(data, size);
    if (const Result<MessageEntry> message = decode_message_entry(bytes); message && !encode_entry(*message))
        std::abort();
    if (const Result<TermEntry> term = decode_term_entry(bytes); term && !encode_entry(*term))
        std::abort();
    // Beside a row's text, a form encodes again beside the same text, and reads back as it was.
    constexpr std::string_view kRowText = "row text";
    if (const Result<MessageEntry> message = decode_message_entry_beside_row(bytes, kRowText); message) {
        const Result<std::vector<std::uint8_t>> again = encode_entry_beside_row(*message, kRowText);
        if (!again)
            std::abort();
        const Result<MessageEntry> read = decode_message_entry_beside_row(*again, kRowText);
        if (!read || read->value != message->value || read->attributes != message->attributes)
            std::abort();
    }
    return 0;
}
