/*
 * Lists the LLM providers to offer, in a fixed order, and builds the client that calls them.
 * all_configurable_providers makes the full list, detect_available_providers narrows it to those
 * with a key, and providers_to_list narrows it again by where the key comes from. The key variable
 * ties these steps together: it identifies an entry, finds its key and links the chosen model to
 * it.
 */
#include "gui/ai/providers.h"

#include "base/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <set>

namespace tarvelin {
namespace {

using llm::Kind;

/// The providers that lead the list, in this order; the others follow by name.
constexpr std::array kLeadingKinds{Kind::Anthropic, Kind::OpenAI,     Kind::Gemini,  Kind::OpenRouter, Kind::DeepSeek,
                                   Kind::Groq,      Kind::Xai,        Kind::Mistral, Kind::Cohere,     Kind::Together,
                                   Kind::Fireworks, Kind::BedrockApi, Kind::Vertex};

struct Label {
    Kind kind;
    std::string_view text;
};

/// The labels that differ from the client's name of the kind.
constexpr auto kLabels = std::to_array<Label>({
    {Kind::OpenAIResp, "OpenAI"},
    {Kind::Gemini, "Google Gemini"},
    {Kind::GeminiIx, "Google Gemini"},
    {Kind::Fireworks, "Fireworks AI"},
    {Kind::Together, "Together AI"},
    {Kind::Xai, "xAI"},
    {Kind::Ollama, "Ollama (Local)"},
    {Kind::OllamaCloud, "Ollama Cloud"},
    {Kind::Vertex, "Google Vertex AI"},
    {Kind::GithubCopilot, "GitHub Models"},
    {Kind::BedrockApi, "AWS Bedrock"},
});

// Pairs compare by position first, then by name. A kind missing from kLeadingKinds gets the
// array's size, 13, as its position, so it follows the leading ones, which have 0 to 12.
auto list_position(const ProviderInfo& provider) {
    return std::pair(std::ranges::find(kLeadingKinds, provider.kind) - kLeadingKinds.begin(),
                     llm::kind_info(provider.kind).client_name);
}

} // namespace

ProviderInfo provider_info(Kind kind) {
    const std::string_view variable = llm::kind_info(kind).key_variable;
    return {provider_display_label(kind), variable.empty() ? std::nullopt : std::optional(variable), kind};
}

std::vector<ProviderInfo> all_configurable_providers() {
    std::vector<ProviderInfo> providers;
    std::set<std::string_view> variables;
    for (const llm::KindInfo& info : llm::all_kinds()) {
        // Kinds without a key variable are left out. When several kinds share a variable, the
        // first in all_kinds stands for them, so that order decides which one is listed.
        if (!info.key_variable.empty() && variables.insert(info.key_variable).second)
            providers.push_back(provider_info(info.kind));
    }
    std::ranges::sort(providers, {}, list_position);
    return providers;
}

std::vector<ProviderInfo> detect_available_providers(const KeyStore& keys, const EnvReader& read_env) {
    std::vector<ProviderInfo> providers = all_configurable_providers();
    std::erase_if(providers, [&](const ProviderInfo& provider) {
        return !provider.env_var || keys.key_source(*provider.env_var, read_env) == KeySource::None;
    });
    return providers;
}

std::vector<ProviderInfo> providers_to_list(const KeyStore& keys, const llm::BaseUrls& urls,
                                            const std::optional<std::string>& chosen_model, const EnvReader& read_env) {
    const std::optional<llm::ModelId> chosen = chosen_model ? llm::parse_model_spec(*chosen_model) : std::nullopt;
    std::vector<ProviderInfo> providers = detect_available_providers(keys, read_env);
    std::erase_if(providers, [&](const ProviderInfo& provider) {
        // detect_available_providers dropped entries without a variable, so env_var can be
        // dereferenced here. A key from another source than the environment keeps its provider
        // listed.
        if (keys.key_source(*provider.env_var, read_env) != KeySource::Environment)
            return false;
        // Compared by variable and not by kind, since the chosen kind may be represented by
        // another one that shares its key.
        if (chosen && llm::kind_info(chosen->kind).key_variable == *provider.env_var)
            return false;
        const auto url = urls.find(provider.kind);
        return url == urls.end() || !url->second.starts_with("https://");
    });
    return providers;
}

std::string provider_display_label(Kind kind) {
    const auto* label = std::ranges::find(kLabels, kind, &Label::kind);
    return std::string(label != kLabels.end() ? label->text : llm::kind_info(kind).client_name);
}

std::string model_spec(Kind kind, std::string_view model) {
    return fmt::format("{}::{}", llm::kind_info(kind).name, trim(model));
}

std::optional<std::string> provider_label_from_spec(std::string_view spec) {
    const std::optional<llm::ModelId> model = llm::parse_model_spec(spec);
    return model ? std::optional(provider_display_label(model->kind)) : std::nullopt;
}

std::shared_ptr<const llm::Client> build_llm_client(std::shared_ptr<const KeyStore> keys, llm::BaseUrls base_urls) {
    // The lambda shares ownership of the store, which therefore lives as long as the client holds
    // the lambda. Keys are looked up when it is called, not here.
    auto saved_key = [keys = std::move(keys)](Kind kind) {
        return keys->get_keyring_key(llm::kind_info(kind).key_variable);
    };
    return std::make_shared<const llm::Client>(std::move(saved_key), std::move(base_urls));
}

} // namespace tarvelin
