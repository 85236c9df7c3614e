#pragma once

#include "gui/ai/providers.h"
#include "llm/client.h"

#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace tarvelin {

/// One model that the user can pick.
struct ModelChoice {
    std::string provider_label;
    std::string model; ///< Exactly as listed.
    std::string spec;
};

/// What one provider listed, or why it did not.
struct ProviderModels {
    ProviderInfo provider;
    std::vector<ModelChoice> models;
    std::optional<std::string> error;
};

/// One entry for each of `providers`, all asked at once, followed by one for a local Ollama server
/// if that lists models promptly. Blocks until all have answered or `stop` is requested.
std::vector<ProviderModels> load_model_catalog(const llm::Client& client, std::span<const ProviderInfo> providers,
                                               const std::stop_token& stop = {});

} // namespace tarvelin
