#pragma once

#include "base/result.h"
#include "llm/chat.h"
#include "llm/kind.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin::llm {

/// Supplies the API key of one request; with none, the kind's environment variable is read.
/// Called from any thread.
using KeyHook = std::function<std::optional<std::string>(Kind)>;

/// Where each kind is served. A kind without an entry cannot be used.
using BaseUrls = std::map<Kind, std::string>;

/// The providers' own addresses.
BaseUrls default_base_urls();

inline constexpr std::chrono::seconds kListingTimeLimit{60};

/// Talks to the providers of language models. Every call blocks its thread until it is answered or
/// stopped, and any number may run at once. No error text ever holds a key.
class Client {
public:
    explicit Client(KeyHook key_hook, BaseUrls base_urls = default_base_urls());

    /// Asks the model that `spec` ("kind::model") names and tells `sink` of its answer as it arrives.
    /// An answer that is cut off, by the network or by the provider, is an error.
    Result<ChatReply> stream_chat(std::string_view spec, ChatRequest request, const ChatOptions& options,
                                  const StreamSink& sink, const std::stop_token& stop = {}) const;

    /// The names of a provider's chat models, in its own order.
    Result<std::vector<std::string>> list_models(Kind kind, const std::stop_token& stop = {},
                                                 std::chrono::milliseconds time_limit = kListingTimeLimit) const;

    /// Where each kind is served.
    const BaseUrls& base_urls() const { return base_urls_; }

private:
    struct Connection;

    Result<Connection> connection_for(ModelId model) const;
    Result<std::string> key_for(Kind kind) const;

    KeyHook key_hook_;
    BaseUrls base_urls_;
    std::string conversation_id_;
};

} // namespace tarvelin::llm
