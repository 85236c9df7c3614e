/*
 * Splits the stream byte by byte into lines and gathers their `data:` values until a blank line
 * completes the event; other fields are dropped.
 */
#include "llm/sse.h"

#include <utility>

namespace tarvelin::llm {

std::vector<std::string> SseSplitter::feed(std::string_view bytes) {
    std::vector<std::string> events;
    for (const char byte : bytes) {
        // The flag outlives the call, so a CR LF pair cut between two pieces still ends one line,
        // not two.
        const bool completes_crlf = std::exchange(after_carriage_return_, byte == '\r') && byte == '\n';
        if (completes_crlf)
            continue;
        if (byte == '\r' || byte == '\n') {
            end_line(events);
        } else {
            line_ += byte;
        }
    }
    return events;
}

void SseSplitter::end_line(std::vector<std::string>& events) {
    constexpr std::string_view kField = "data:";
    if (line_.empty() && !data_.empty()) {
        events.push_back(std::exchange(data_, {}));
    } else if (line_.starts_with(kField)) {
        std::string_view value = std::string_view(line_).substr(kField.size());
        // Only one space belongs to the syntax; further ones are data.
        if (value.starts_with(' '))
            value.remove_prefix(1);
        if (!data_.empty())
            data_ += '\n';
        data_ += value;
    }
    line_.clear();
}

} // namespace tarvelin::llm
