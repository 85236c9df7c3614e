#include "gui/ai/keystore.h"

#include "base/environment.h"
#include "base/fail_because.h"
#include "base/log.h"
#include "base/text.h"
#include "base/utf8.h"

namespace tarvelin {
namespace {

constexpr std::string_view kApiKeyPrefix = "urn:tarvelin:ai:api-key:";

std::string map_key(std::string_view variable) {
    return std::string(kApiKeyPrefix).append(variable);
}

bool holds_nothing(const SecretValue& value) {
    return value.type == SecretValue::Type::Text ? is_blank(view_of(value.bytes)) : value.bytes.empty();
}

Result<KeyMap> load_map(SecretStore& store) {
    const Result<SecretBytes> secret = store.read();
    if (!secret)
        return fail_because("failed to read OS keyring entry: {}", secret.error().text());
    Result<KeyMap> map = decode_key_map(view_of(*secret));
    if (!map)
        return fail(map.error().with_context("failed to decode the saved key map from the OS keyring"));
    for (const auto& [name, value] : *map) {
        if (name.starts_with(kApiKeyPrefix) && value.type != SecretValue::Type::Text)
            return fail_because("API key URN '{}' must store SecretValue::Text", name);
    }
    std::erase_if(*map, [](const auto& entry) { return holds_nothing(entry.second); });
    return map;
}

Result<> persist_map_to_store(SecretStore& store, const KeyMap& map) {
    const Result<> done = map.empty() ? store.remove() : store.write(encode_key_map(map));
    if (!done)
        return fail_because("failed to {} OS keyring entry: {}", map.empty() ? "delete" : "write", done.error().text());
    return {};
}

} // namespace

std::optional<std::string> process_env(std::string_view variable) {
    std::optional<std::string> value = env_value(std::string(variable).c_str());
    return value && is_valid_utf8(*value) && !is_blank(*value) ? value : std::nullopt;
}

std::shared_ptr<KeyStore> KeyStore::init_platform() {
    static std::mutex mutex;
    static std::shared_ptr<KeyStore> shared;
    const std::scoped_lock lock(mutex);
    if (shared)
        return shared;
    auto created = std::make_shared<KeyStore>(create_platform_store());
    const bool unreadable = created->has_store() && created->store_error();
    if (!unreadable)
        shared = created;
    return created;
}

KeyStore::KeyStore(Result<std::shared_ptr<SecretStore>> store) {
    if (!store) {
        store_error_ = store.error().text();
        log_warning("OS credential store unavailable; falling back to env vars only error={}", *store_error_);
        return;
    }
    store_ = std::move(*store);
    if (Result<KeyMap> map = load_map(*store_)) {
        keys_ = std::move(*map);
    } else {
        store_error_ = map.error().text();
        log_warning("failed to read saved secrets from OS credential store error={}", map.error().full_text());
    }
}

std::optional<std::string> KeyStore::get_keyring_key(std::string_view variable) const {
    const std::shared_lock lock(keys_mutex_);
    const auto found = keys_.find(map_key(variable));
    if (found == keys_.end())
        return std::nullopt;
    return std::string(view_of(found->second.bytes));
}

KeySource KeyStore::key_source(std::string_view variable, const EnvReader& read_env) const {
    if (const std::shared_lock lock(keys_mutex_); keys_.contains(map_key(variable)))
        return KeySource::Keyring;
    return is_blank(read_env(variable).value_or("")) ? KeySource::None : KeySource::Environment;
}

Result<> KeyStore::set_key(std::string_view variable, std::string_view value) {
    if (!store_)
        return fail_because("{}", store_error_.value_or("OS credential store is unavailable"));
    const std::scoped_lock changing(changing_);
    // Not the keys in memory: they lack what another process saved, and everything if loading failed.
    TRY_ASSIGN(KeyMap map, load_map(*store_));
    if (const std::string_view key = trim(value); key.empty())
        map.erase(map_key(variable));
    else
        map[map_key(variable)] = {SecretValue::Type::Text, SecretBytes(key.begin(), key.end())};
    TRY(persist_map_to_store(*store_, map));
    const std::scoped_lock lock(keys_mutex_);
    keys_ = std::move(map);
    return {};
}

} // namespace tarvelin
