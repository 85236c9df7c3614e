#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tarvelin::llm {

enum class Role : std::uint8_t { User, Assistant, Tool };

/// The model's request to run one tool.
struct ToolCall {
    std::string id; ///< Made by the client: providers repeat their own ids or send none.
    std::string name;
    std::string arguments = "{}"; ///< JSON text.
    std::string provider_id = {}; ///< What the provider called it, if anything.
};

/// One message of a conversation, in a form that any provider can be given.
struct ChatMessage {
    Role role = Role::User;
    std::string text = {};
    std::vector<ToolCall> tool_calls = {};

    /// For a tool message: the call that it answers.
    std::string call_id = {};
    std::string tool_name = {};

    /// For a message with tool calls: the model that wrote it ("kind::model"), and JSON with the signed
    /// reasoning which that model wants back and every other one refuses.
    std::string author = {};
    std::string replay = {};

    static ChatMessage user(std::string text) { return {.role = Role::User, .text = std::move(text)}; }
    static ChatMessage assistant(std::string text) { return {.role = Role::Assistant, .text = std::move(text)}; }
    static ChatMessage tool_response(const ToolCall& call, std::string result) {
        return {.role = Role::Tool, .text = std::move(result), .call_id = call.id, .tool_name = call.name};
    }
};

/// A tool that is offered to the model.
struct ToolDefinition {
    std::string name;
    std::string description;
    std::string parameters; ///< A JSON Schema as JSON text; its key order is kept.
};

struct ChatRequest {
    std::string system;
    std::vector<ChatMessage> messages;
    std::vector<ToolDefinition> tools;
};

/// HTTP header names with their values.
using Headers = std::vector<std::pair<std::string, std::string>>;

struct ChatOptions {
    Headers extra_headers;
};

/// The tokens of one request; a count that the provider does not report is zero.
struct TokenUsage {
    std::uint64_t prompt_tokens = 0;     ///< Includes the cached ones.
    std::uint64_t completion_tokens = 0; ///< Includes the reasoning ones.
    std::uint64_t cached_tokens = 0;
    std::uint64_t reasoning_tokens = 0;

    bool operator==(const TokenUsage&) const = default;
};

struct StreamStart {};
struct TextChunk {
    std::string_view text;
};
struct ReasoningChunk {
    std::string_view text;
};
/// A tool call as far as it has arrived.
struct ToolCallChunk {
    std::string_view id;
    std::string_view name;
    std::string_view arguments;
};

/// Progress of an answer. The views are valid only while the sink runs.
using StreamEvent = std::variant<StreamStart, TextChunk, ReasoningChunk, ToolCallChunk>;
using StreamSink = std::function<void(const StreamEvent&)>;

/// An answer that arrived whole.
struct ChatReply {
    ChatMessage message;
    TokenUsage usage = {};
};

} // namespace tarvelin::llm
