/*
 * Picks the dialect and path prefix for a model. `route_for` tries the gateway rows first and
 * otherwise takes the protocol that `kind_info` gives for the kind.
 */
#include "llm/route.h"

#include <array>

namespace tarvelin::llm {
namespace {

/// Gateways serve each family of models in its maker's protocol. The first matching row holds.
struct GatewayRule {
    Kind kind;
    std::string_view model_prefix;
    Protocol protocol;
    std::string_view path_prefix;
};

// Order matters: an empty prefix matches every model, so that row must stay the last of its kind.
// A BedrockApi model "openai.gpt-5-x" gets Responses, while "openai.other" falls through to
// ChatCompletions under "/v1".
constexpr auto kGatewayRules = std::to_array<GatewayRule>({
    {Kind::OpenCodeGo, "gpt-", Protocol::Responses, ""},
    {Kind::OpenCodeGo, "grok-", Protocol::Responses, ""},
    {Kind::OpenCodeGo, "muse-", Protocol::Responses, ""},
    {Kind::OpenCodeGo, "minimax-", Protocol::Messages, ""},
    {Kind::OpenCodeGo, "qwen", Protocol::Messages, ""},
    {Kind::BedrockApi, "anthropic.", Protocol::Messages, "/anthropic/v1"},
    {Kind::BedrockApi, "openai.gpt-5", Protocol::Responses, "/openai/v1"},
    {Kind::BedrockApi, "xai.", Protocol::Responses, "/openai/v1"},
    {Kind::BedrockApi, "", Protocol::ChatCompletions, "/v1"},
});

const Dialect& dialect_of(Protocol protocol) {
    switch (protocol) {
    case Protocol::Responses: return responses_dialect();
    case Protocol::Messages: return messages_dialect();
    case Protocol::GenerateContent: return generate_content_dialect();
    case Protocol::ChatCompletions: break;
    }
    return chat_completions_dialect();
}

} // namespace

Route route_for(ModelId model) {
    for (const GatewayRule& rule : kGatewayRules) {
        // An empty model name, as used for listing, matches only rows with an empty prefix.
        if (rule.kind == model.kind && model.model.starts_with(rule.model_prefix))
            return {dialect_of(rule.protocol), rule.path_prefix};
    }
    return {dialect_of(kind_info(model.kind).protocol), {}};
}

} // namespace tarvelin::llm
