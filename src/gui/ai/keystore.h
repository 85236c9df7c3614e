#pragma once

#include "base/result.h"
#include "gui/ai/key_map.h"
#include "gui/ai/secret_store.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace tarvelin {

/// Where a provider's API key comes from.
enum class KeySource : std::uint8_t { Keyring, Environment, None };

using EnvReader = std::function<std::optional<std::string>(std::string_view variable)>;

/// The variable's value as it is set, unless that is blank or not UTF-8.
std::optional<std::string> process_env(std::string_view variable);

/// The user's saved API keys, each under the name of its provider's environment variable. Lookups are
/// answered from memory; changes go to the secret store first. Usable from any thread.
class KeyStore {
public:
    /// The key store of this process, on the desktop's secret store. One whose keys could not be
    /// read is not kept, so the next call tries again.
    static std::shared_ptr<KeyStore> init_platform();

    /// Loads the keys from `store`. Any failure ends up in `store_error`.
    explicit KeyStore(Result<std::shared_ptr<SecretStore>> store);

    /// Whether there is a secret store to save to; there may be although loading failed.
    bool has_store() const { return store_ != nullptr; }
    /// Why the saved keys could not be loaded.
    const std::optional<std::string>& store_error() const { return store_error_; }

    std::optional<std::string> get_keyring_key(std::string_view variable) const;
    KeySource key_source(std::string_view variable, const EnvReader& read_env = process_env) const;

    /// Saves the trimmed value; a blank one removes the key.
    Result<> set_key(std::string_view variable, std::string_view value);
    Result<> remove_key(std::string_view variable) { return set_key(variable, {}); }

private:
    std::shared_ptr<SecretStore> store_;
    std::optional<std::string> store_error_;
    std::mutex changing_; ///< Held while the secret store is called, which lookups must not wait for.
    mutable std::shared_mutex keys_mutex_;
    KeyMap keys_;
};

} // namespace tarvelin
