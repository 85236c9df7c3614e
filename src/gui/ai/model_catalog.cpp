#include "gui/ai/model_catalog.h"

#include "base/text.h"

#include <future>

namespace tarvelin {
namespace {

constexpr std::chrono::milliseconds kLocalProbeLimit{1500};

ProviderModels entry_for(const ProviderInfo& provider, const Result<std::vector<std::string>>& names) {
    if (!names)
        return {provider, {}, names.error().text()};
    ProviderModels entry{.provider = provider};
    for (const std::string& name : *names) {
        if (!is_blank(name))
            entry.models.push_back({provider.label, name, model_spec(provider.kind, name)});
    }
    return entry;
}

} // namespace

std::vector<ProviderModels> load_model_catalog(const llm::Client& client, std::span<const ProviderInfo> providers,
                                               const std::stop_token& stop) {
    // A thread each, not the shared pool: these only wait, and would keep compiles off its cores.
    std::vector<std::future<ProviderModels>> listings;
    for (const ProviderInfo& provider : providers) {
        listings.push_back(std::async(std::launch::async,
                                      [&] { return entry_for(provider, client.list_models(provider.kind, stop)); }));
    }
    std::vector<ProviderModels> catalog;
    for (std::future<ProviderModels>& listing : listings)
        catalog.push_back(listing.get());

    ProviderModels local =
        entry_for(provider_info(llm::Kind::Ollama), client.list_models(llm::Kind::Ollama, stop, kLocalProbeLimit));
    if (!local.models.empty())
        catalog.push_back(std::move(local));
    return catalog;
}

} // namespace tarvelin
