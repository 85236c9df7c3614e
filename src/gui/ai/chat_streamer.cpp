#include "gui/ai/chat_streamer.h"

namespace tarvelin {

ChatStreamer chat_streamer_for(std::shared_ptr<const llm::Client> client) {
    return std::bind_front(&llm::Client::stream_chat, std::move(client));
}

llm::ChatOptions build_chat_options(std::string_view spec) {
    const std::optional<llm::ModelId> model = llm::parse_model_spec(spec);
    if (!model || model->kind != llm::Kind::OpenRouter)
        return {};
    // OpenRouter attributes traffic by address. The studio has no home page, so this names a reserved domain.
    return {.extra_headers = {{"HTTP-Referer", "https://tarvelin.invalid"},
                              {"X-OpenRouter-Title", "Tarvelin"},
                              {"X-Title", "Tarvelin"}}};
}

} // namespace tarvelin
