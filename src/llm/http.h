#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "base/result.h"
#include "llm/chat.h"

namespace tarvelin::llm {

struct HttpRequest {
    std::string url;
    Headers headers;
    std::string body;                     ///< Posted unless it is empty.
    std::chrono::milliseconds time_limit; ///< For the whole exchange.
    std::chrono::milliseconds idle_limit; ///< For any silence within it.
};

/// Takes the next piece of an answer's body and says whether more is wanted.
using BodySink = std::function<bool(long status, std::string_view bytes)>;

/// Performs one exchange on the calling thread and returns its HTTP status. Redirects are not
/// followed, because the headers hold a key. A stop request ends the wait at once.
Result<long> send_request(const HttpRequest& request, const BodySink& sink, const std::stop_token& stop);

/// Percent-encodes `text` for use as one path segment or query value.
std::string url_escape(std::string_view text);

} // namespace tarvelin::llm
