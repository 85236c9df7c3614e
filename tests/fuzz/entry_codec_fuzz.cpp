// Cached entries as the store keeps them: any bytes decode to an entry or an error, and an entry encodes again.

#include "core/model/entry_codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvelin;
    const std::span<const std::uint8_t> bytes(data, size);
    if (const Result<MessageEntry> message = decode_message_entry(bytes); message && !encode_entry(*message))
        std::abort();
    if (const Result<TermEntry> term = decode_term_entry(bytes); term && !encode_entry(*term))
        std::abort();
    return 0;
}
