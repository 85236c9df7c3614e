#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tarvelin::llm {

/// A service that the chat client can talk to.
enum class Kind : std::uint8_t {
    OpenAI,
    OpenAIResp,
    Gemini,
    GeminiIx,
    Anthropic,
    Fireworks,
    Together,
    Groq,
    Aihubmix,
    Kimi,
    Mimo,
    Moonshot,
    Nebius,
    Xai,
    DeepSeek,
    Mistral,
    Zai,
    BigModel,
    Aliyun,
    QwenCloud,
    Baidu,
    Cohere,
    Ollama,
    OllamaCloud,
    Omlx,
    Vertex,
    GithubCopilot,
    OpenCodeGo,
    BedrockApi,
    OpenRouter,
    AtlasCloud,
    Requesty,
    ApiRoute,
    Heabsy,
    Runcrate,
    CloudGpu,
    Cheapaimodel,
    StandardCompute,
    UberLlm,
    Llmtr,
    Morse,
    MiniMax,
    Custom,
};

inline constexpr std::size_t kKindCount = static_cast<std::size_t>(Kind::Custom) + 1;

/// The wire protocols; every provider speaks one of them.
enum class Protocol : std::uint8_t { ChatCompletions, Responses, Messages, GenerateContent };

/// What the client knows about one kind.
struct KindInfo {
    Kind kind;
    std::string_view name; ///< As written in a model spec.
    std::string_view client_name;
    std::string_view key_variable; ///< Empty when the kind needs no key.
    Protocol protocol;             ///< Gateways choose another one for some models.
    std::string_view base_url;     ///< Empty when unknown: a guessed host would be sent the key.
};

/// Every kind, in the order of the enumeration.
std::span<const KindInfo> all_kinds();

const KindInfo& kind_info(Kind kind);

/// The kind with exactly this lower-case name.
std::optional<Kind> parse_kind(std::string_view name);

/// One model of one provider.
struct ModelId {
    Kind kind;
    std::string_view model;
};

/// Splits "kind::model" at its first "::". The result points into `spec`.
std::optional<ModelId> parse_model_spec(std::string_view spec);

} // namespace tarvelin::llm
