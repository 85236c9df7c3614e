#pragma once

#include "gui/ai/keystore.h"
#include "gui/ai/providers.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// One provider row of the AI providers tab.
struct ProviderKeyRow {
    /// The provider's place in the full list, whatever the filter hides, so that its ids never move.
    std::size_t index = 0;
    ProviderInfo provider;
    std::string_view variable;
    KeySource source = KeySource::None;
    bool open = false;
    /// A row above it is shown, so it gets a separating line.
    bool has_previous_row = false;
};

/// The AI providers tab: which rows a filter shows, which is open, and the keys saved or removed from it. The key
/// text itself stays in the row's masked input; nothing here keeps or shows it.
class ProviderKeysState {
public:
    explicit ProviderKeysState(std::shared_ptr<KeyStore> keys, EnvReader read_env = process_env);

    /// Closes every row and forgets the last failure, as each opening of the dialog does.
    void reset();

    /// The rows whose label, client name or key variable holds the trimmed, lower-cased filter.
    std::vector<ProviderKeyRow> rows(std::string_view filter) const;
    /// Opens the row of `variable`, closing any other, or closes it when it is open.
    void toggle(std::string_view variable);

    bool store_available() const { return keys_->has_store(); }
    const std::optional<std::string>& unavailable_reason() const { return keys_->store_error(); }
    /// The last failed save or remove.
    const std::optional<std::string>& error() const { return error_; }

    /// Saves a key; false when there was nothing to save or the store refused, which `error` then tells. On true
    /// the caller empties the input and reloads the model catalogue.
    bool save(std::string_view variable, std::string_view typed);
    bool remove(std::string_view variable);

    KeySource source(std::string_view variable) const { return keys_->key_source(variable, read_env_); }
    /// What an input says while it is empty.
    static std::string placeholder(KeySource source);
    /// "Keyring", "Env" or "Not set".
    static std::string badge(KeySource source);

private:
    std::shared_ptr<KeyStore> keys_;
    EnvReader read_env_;
    std::optional<std::string> open_;
    std::optional<std::string> error_;
};

} // namespace tarvelin
