#pragma once

#include "llm/client.h"

#include <functional>
#include <memory>
#include <stop_token>
#include <string_view>

namespace tarvelin {

/// All that a turn needs of a model; see `llm::Client::stream_chat`.
using ChatStreamer = std::function<Result<llm::ChatReply>(std::string_view spec, llm::ChatRequest request,
                                                          const llm::ChatOptions& options, const llm::StreamSink& sink,
                                                          const std::stop_token& stop)>;

/// A streamer that asks through `client` and keeps it alive.
ChatStreamer chat_streamer_for(std::shared_ptr<const llm::Client> client);

/// The options for every request of a turn with the model `spec`.
llm::ChatOptions build_chat_options(std::string_view spec);

} // namespace tarvelin
