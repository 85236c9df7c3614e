/*
 * Works out the provider rows for the AI providers tab and carries out its key saves and removals
 * through a shared KeyStore. Only two things are remembered between calls: the variable of the
 * open row and the text of the last failure. Everything in a row is worked out again on each call
 * of rows, so a saved or removed key shows up there without further bookkeeping.
 */
#include "gui/views/settings/provider_keys.h"

#include "base/text.h"
#include "base/unicode.h"
#include "gui/i18n/i18n.h"
#include "llm/kind.h"

namespace tarvelin {

ProviderKeysState::ProviderKeysState(std::shared_ptr<KeyStore> keys, EnvReader read_env)
    : keys_(std::move(keys)), read_env_(std::move(read_env)) {}

void ProviderKeysState::reset() {
    open_.reset();
    error_.reset();
}

std::vector<ProviderKeyRow> ProviderKeysState::rows(std::string_view filter) const {
    const std::string wanted = to_lower(trim(filter));
    std::vector<ProviderKeyRow> rows;
    const std::vector<ProviderInfo> providers = all_configurable_providers();
    // The index counts skipped providers too: if the first has no variable and the second is
    // hidden by the filter, the third still gets index 2.
    for (std::size_t index = 0; index < providers.size(); ++index) {
        const ProviderInfo& provider = providers[index];
        if (!provider.env_var)
            continue;
        const std::string_view variable = *provider.env_var;
        const bool shown = wanted.empty() || contains(to_lower(provider.label), wanted) ||
                           contains(to_lower(llm::kind_info(provider.kind).client_name), wanted) ||
                           contains(to_lower(variable), wanted);
        if (!shown)
            continue;
        // An empty open_ equals no variable, so no row is open then. The rows.empty() test runs
        // before the push, so the first shown row gets false.
        rows.push_back({.index = index,
                        .provider = provider,
                        .variable = variable,
                        .source = source(variable),
                        .open = open_ == variable,
                        .has_previous_row = !rows.empty()});
    }
    return rows;
}

void ProviderKeysState::toggle(std::string_view variable) {
    if (open_ == variable)
        open_.reset();
    else
        open_ = std::string(variable);
}

bool ProviderKeysState::save(std::string_view variable, std::string_view typed) {
    // Blank input returns before error_ is touched, so an earlier failure stays visible.
    if (is_blank(typed))
        return false;
    if (Result<> saved = keys_->set_key(variable, typed); !saved) {
        error_ = std::string(saved.error().text());
        return false;
    }
    error_.reset();
    return true;
}

bool ProviderKeysState::remove(std::string_view variable) {
    if (Result<> removed = keys_->remove_key(variable); !removed) {
        error_ = std::string(removed.error().text());
        return false;
    }
    error_.reset();
    return true;
}

std::string ProviderKeysState::placeholder(KeySource source) {
    switch (source) {
    case KeySource::Keyring: return t("settings-ai-key-placeholder-saved");
    case KeySource::Environment: return t("settings-ai-key-placeholder-env");
    case KeySource::None: break;
    }
    return t("settings-ai-key-placeholder");
}

std::string ProviderKeysState::badge(KeySource source) {
    switch (source) {
    case KeySource::Keyring: return t("settings-ai-source-keyring");
    case KeySource::Environment: return t("settings-ai-source-env");
    case KeySource::None: break;
    }
    return t("settings-ai-source-none");
}

} // namespace tarvelin
