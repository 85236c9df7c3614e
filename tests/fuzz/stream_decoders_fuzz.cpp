// A provider's answer stream, cut at arbitrary places, through each protocol's decoder.

#include "llm/dialect.h"
#include "llm/sse.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvelin::llm;
    // An empty input has no byte to choose the cut from, and size - 1 below would wrap around.
    if (size == 0)
        return 0;
    // The first byte says where the stream's pieces are cut.
    const std::size_t piece = 1 + data[0] % 31;
    // A first byte of 40 gives pieces of 1 + 40 % 31 = 10 bytes. An input of one byte leaves an
    // empty stream, so the decoder is finished without having been fed.
    const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (const Dialect* dialect :
         {&chat_completions_dialect(), &responses_dialect(), &messages_dialect(), &generate_content_dialect()}) {
        const StreamSink sink = [](const StreamEvent&) {};
        const auto decoder = dialect->make_decoder(sink);
        SseSplitter splitter;
        bool failed = false;
        // The piece is at least 1, so the loop advances.
        for (std::size_t at = 0; at < stream.size() && !failed; at += piece) {
            for (const std::string& event : splitter.feed(stream.substr(at, piece)))
                if (!decoder->feed(event)) {
                    // The break leaves just the inner loop; the flag ends the outer one and skips
                    // finish().
                    failed = true;
                    break;
                }
        }
        if (!failed)
            (void)decoder->finish();
    }
    return 0;
}
