#pragma once

#include "gui/ai/keystore.h"
#include "llm/client.h"
#include "llm/kind.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// A provider as the interface shows it.
struct ProviderInfo {
    std::string label;
    std::optional<std::string_view> env_var; ///< Where its API key is kept; none for the local server.
    llm::Kind kind;
};

ProviderInfo provider_info(llm::Kind kind);

/// The providers that can be given a key, one for each key variable, the best known first.
std::vector<ProviderInfo> all_configurable_providers();

/// The configurable providers that have a key.
std::vector<ProviderInfo> detect_available_providers(const KeyStore& keys, const EnvReader& read_env = process_env);

/// The providers with a key whose models a refresh lists unasked: a key that only the environment holds goes out
/// only over TLS, unless the user chose that provider by picking one of its models (`chosen_model`, a model spec). A
/// variable set for another program chooses nothing here, and a key sent in clear to a port of this machine goes to
/// whatever listens there, another user's program too.
std::vector<ProviderInfo> providers_to_list(const KeyStore& keys, const llm::BaseUrls& urls,
                                            const std::optional<std::string>& chosen_model,
                                            const EnvReader& read_env = process_env);

std::string provider_display_label(llm::Kind kind);

/// The text by which one model of one provider is selected, saved and asked: "kind::model".
std::string model_spec(llm::Kind kind, std::string_view model);

std::optional<std::string> provider_label_from_spec(std::string_view spec);

/// A chat client that looks into `keys` for every request, so a changed key applies at once.
std::shared_ptr<const llm::Client> build_llm_client(std::shared_ptr<const KeyStore> keys,
                                                    llm::BaseUrls base_urls = llm::default_base_urls());

} // namespace tarvelin
