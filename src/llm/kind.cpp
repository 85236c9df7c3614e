/*
 * Keeps what is known of each provider in one constant table and answers lookups from it. A kind
 * is found by its position in the table, a name by searching for it. A model spec is split first,
 * and its left half then goes through the search by name. The table is fixed at compile time, so
 * any number of threads may read it without a lock.
 */
#include "llm/kind.h"

#include "base/text.h"

#include <algorithm>
#include <array>

namespace tarvelin::llm {
namespace {

using enum Protocol;

// Rows must stand in the order of the enum, because kind_info() uses the kind's value as the
// index. A new kind therefore needs its row at the same place as its enumerator, and kKindCount
// has to grow with it; more rows than that do not compile. Kinds may share everything but their
// names: "openai" and "openai_resp" have the same key variable, protocol and address. The name is
// what users' specs are matched against, so it has to be unique, and changing one makes specs
// written with the old name unreadable.
constexpr std::array<KindInfo, kKindCount> kKinds{{
    {Kind::OpenAI, "openai", "OpenAI", "OPENAI_API_KEY", Responses, "https://api.openai.com/v1"},
    {Kind::OpenAIResp, "openai_resp", "OpenAIResp", "OPENAI_API_KEY", Responses, "https://api.openai.com/v1"},
    {Kind::Gemini, "gemini", "Gemini", "GEMINI_API_KEY", GenerateContent,
     "https://generativelanguage.googleapis.com/v1beta"},
    {Kind::GeminiIx, "gemini_ix", "GeminiIx", "GEMINI_API_KEY", GenerateContent,
     "https://generativelanguage.googleapis.com/v1beta"},
    {Kind::Anthropic, "anthropic", "Anthropic", "ANTHROPIC_API_KEY", Messages, "https://api.anthropic.com/v1"},
    {Kind::Fireworks, "fireworks", "Fireworks", "FIREWORKS_API_KEY", ChatCompletions,
     "https://api.fireworks.ai/inference/v1"},
    {Kind::Together, "together", "Together", "TOGETHER_API_KEY", ChatCompletions, "https://api.together.ai/v1"},
    {Kind::Groq, "groq", "Groq", "GROQ_API_KEY", ChatCompletions, "https://api.groq.com/openai/v1"},
    {Kind::Aihubmix, "aihubmix", "Aihubmix", "AIHUBMIX_API_KEY", ChatCompletions, "https://aihubmix.com/v1"},
    {Kind::Kimi, "kimi", "Kimi", "KIMI_API_KEY", ChatCompletions, "https://api.moonshot.ai/v1"},
    {Kind::Mimo, "mimo", "Mimo", "MIMO_API_KEY", ChatCompletions, "https://api.xiaomimimo.com/v1"},
    {Kind::Moonshot, "moonshot", "Moonshot", "MOONSHOT_API_KEY", ChatCompletions, "https://api.moonshot.cn/v1"},
    {Kind::Nebius, "nebius", "Nebius", "NEBIUS_API_KEY", ChatCompletions, "https://api.tokenfactory.nebius.com/v1"},
    {Kind::Xai, "xai", "Xai", "XAI_API_KEY", ChatCompletions, "https://api.x.ai/v1"},
    {Kind::DeepSeek, "deepseek", "DeepSeek", "DEEPSEEK_API_KEY", ChatCompletions, "https://api.deepseek.com"},
    {Kind::Mistral, "mistral", "Mistral", "MISTRAL_API_KEY", ChatCompletions, "https://api.mistral.ai/v1"},
    {Kind::Zai, "zai", "Zai", "ZAI_API_KEY", ChatCompletions, "https://api.z.ai/api/paas/v4"},
    {Kind::BigModel, "bigmodel", "BigModel", "BIGMODEL_API_KEY", ChatCompletions,
     "https://open.bigmodel.cn/api/paas/v4"},
    {Kind::Aliyun, "aliyun", "Aliyun", "ALIYUN_API_KEY", ChatCompletions,
     "https://dashscope.aliyuncs.com/compatible-mode/v1"},
    {Kind::QwenCloud, "qwen_cloud", "QwenCloud", "QWEN_CLOUD_API_KEY", ChatCompletions,
     "https://dashscope-intl.aliyuncs.com/compatible-mode/v1"},
    {Kind::Baidu, "baidu", "Baidu", "BAIDU_API_KEY", ChatCompletions, "https://qianfan.baidubce.com/v2"},
    {Kind::Cohere, "cohere", "Cohere", "COHERE_API_KEY", ChatCompletions, "https://api.cohere.ai/compatibility/v1"},
    {Kind::Ollama, "ollama", "Ollama", "", ChatCompletions, "http://localhost:11434/v1"},
    {Kind::OllamaCloud, "ollama_cloud", "OllamaCloud", "OLLAMA_API_KEY", ChatCompletions, "https://ollama.com/v1"},
    {Kind::Omlx, "omlx", "Omlx", "OMLX_API_KEY", ChatCompletions, "http://localhost:8000/v1"},
    {Kind::Vertex, "vertex", "Vertex", "VERTEX_API_KEY", GenerateContent,
     "https://aiplatform.googleapis.com/v1/publishers/google"},
    {Kind::GithubCopilot, "github_copilot", "GithubCopilot", "GITHUB_TOKEN", ChatCompletions,
     "https://models.github.ai/inference"},
    {Kind::OpenCodeGo, "opencode_go", "OpenCodeGo", "OPENCODE_GO_API_KEY", ChatCompletions,
     "https://opencode.ai/zen/go/v1"},
    {Kind::BedrockApi, "bedrock_api", "BedrockApi", "BEDROCK_API_KEY", ChatCompletions,
     "https://bedrock-mantle.us-east-1.api.aws"},
    {Kind::OpenRouter, "open_router", "OpenRouter", "OPEN_ROUTER_API_KEY", ChatCompletions,
     "https://openrouter.ai/api/v1"},
    {Kind::AtlasCloud, "atlascloud", "AtlasCloud", "ATLASCLOUD_API_KEY", ChatCompletions,
     "https://api.atlascloud.ai/v1"},
    {Kind::Requesty, "requesty", "Requesty", "REQUESTY_API_KEY", ChatCompletions, "https://router.requesty.ai/v1"},
    {Kind::ApiRoute, "api_route", "ApiRoute", "API_ROUTE_API_KEY", ChatCompletions, ""},
    {Kind::Heabsy, "heabsy", "Heabsy", "HEABSY_API_KEY", ChatCompletions, "https://api.heabsy.com/v1"},
    {Kind::Runcrate, "runcrate", "Runcrate", "RUNCRATE_API_KEY", ChatCompletions, "https://api.runcrate.ai/v1"},
    {Kind::CloudGpu, "cloudgpu", "CloudGpu", "CLOUDGPU_API_KEY", ChatCompletions, "https://cloudgpu.app/v1"},
    {Kind::Cheapaimodel, "cheapaimodel", "Cheapaimodel", "CHEAPAIMODEL_API_KEY", ChatCompletions,
     "https://api.cheapaimodel.ai/v1"},
    {Kind::StandardCompute, "standardcompute", "StandardCompute", "STANDARDCOMPUTE_API_KEY", ChatCompletions,
     "https://api.stdcmpt.com/v1"},
    {Kind::UberLlm, "uberllm", "UberLlm", "UBERLLM_API_KEY", ChatCompletions, "https://api.uberllm.dev/v1"},
    {Kind::Llmtr, "llmtr", "Llmtr", "LLMTR_API_KEY", ChatCompletions, "https://llmtr.com/v1"},
    {Kind::Morse, "morse", "Morse", "MORSE_API_KEY", ChatCompletions, ""},
    {Kind::MiniMax, "minimax", "MiniMax", "MINIMAX_API_KEY", Messages, "https://api.minimax.io/anthropic/v1"},
    {Kind::Custom, "custom", "Custom", "", ChatCompletions, ""},
}};

// Two rows in the wrong order stop the build here; otherwise kind_info() would quietly answer with
// another provider's address and key variable. As long as the enum counts up from 0 without gaps
// and each kind has one row, ascending order means that row i belongs to the kind with value i.
static_assert(std::ranges::is_sorted(kKinds, {}, &KindInfo::kind));

} // namespace

// The span refers to the static table, so it stays valid for the whole run and lists the kinds in
// the enum's order.
std::span<const KindInfo> all_kinds() {
    return kKinds;
}

// Takes constant time and cannot report failure: `kind` must be one of the enumerators, since the
// index is not checked. A number from outside must not be cast to Kind and passed in; parse_kind()
// is the way from text. The reference stays valid for the whole run.
const KindInfo& kind_info(Kind kind) {
    return kKinds[static_cast<std::size_t>(kind)];
}

// The name must match exactly, case included: "groq" is found, "Groq" and "groq " are not. An
// unknown name gives nothing instead of a default, so the caller decides what to do.
std::optional<Kind> parse_kind(std::string_view name) {
    const auto* found = std::ranges::find(kKinds, name, &KindInfo::name);
    if (found == kKinds.end())
        return std::nullopt;
    return found->kind;
}

// "groq::some-model" gives Kind::Groq and "some-model". The result is empty both without a "::"
// and with an unknown kind, and the caller cannot tell which it was. The model's name is passed on
// unchecked, as only the provider knows its models.
std::optional<ModelId> parse_model_spec(std::string_view spec) {
    const auto parts = split_once(spec, "::");
    // Without a separator there is no name to look up, and the missing kind covers both failures
    // with one test. A kind that was found also proves that `parts` has a value, which the last
    // line relies on.
    const auto kind = parts ? parse_kind(parts->first) : std::nullopt;
    if (!kind)
        return std::nullopt;
    return ModelId{*kind, parts->second};
}

} // namespace tarvelin::llm
