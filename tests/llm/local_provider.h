#pragma once

#include "llm/client.h"
#include "support/scripted_server.h"

#include <gmock/gmock.h>

namespace tarvelin::llm {

/// A client for which every provider is one scripted server.
class LocalProvider : public testing::Test {
protected:
    static BaseUrls all_at(const std::string& url) {
        BaseUrls urls = default_base_urls();
        for (auto& entry : urls)
            entry.second = url;
        return urls;
    }

    /// Asks, and notes the streamed text and the name of each call in `heard`.
    Result<ChatReply> ask(std::string_view spec, std::vector<ChatMessage> history = {ChatMessage::user("Hi")}) {
        heard.clear();
        const auto listen = [this](const StreamEvent& event) {
            if (const auto* chunk = std::get_if<TextChunk>(&event))
                heard.emplace_back(chunk->text);
            if (const auto* call = std::get_if<ToolCallChunk>(&event); call && call->arguments.empty())
                heard.push_back("call " + std::string(call->name));
        };
        const ToolDefinition tool{"read", "Reads", R"({"type":"object","additionalProperties":false})"};
        return client.stream_chat(spec, {"Be brief", std::move(history), {tool}}, {}, listen);
    }

    std::string key = "sk-secret";
    std::vector<std::string> heard;
    test::ScriptedServer server;
    Client client{[this](Kind) { return key; }, all_at(server.url())};
};

} // namespace tarvelin::llm
