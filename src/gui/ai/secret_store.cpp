/*
 * Keeps a single secret in the desktop's Secret Service through libsecret's blocking calls.
 * Reading, writing and removing each start with a new search by the two stored attributes, so no
 * item handle outlives the call that found it. A missing item is an ordinary result of that
 * search: a read then gives empty bytes, a write creates the item and a removal succeeds.
 */
#include "gui/ai/secret_store.h"

#include "base/fail_because.h"
#include "base/owned.h"

#include <libsecret/secret.h>
#include <openssl/crypto.h>

namespace tarvelin {
namespace {

using Item = Owned<SecretItem, g_object_unref>;
using Service = Owned<SecretService, g_object_unref>;
using Value = Owned<::SecretValue, secret_value_unref>;

/// Takes over the error of a failed call, which has none when the user dismissed a prompt.
std::string take_text(GError* error) {
    // The owner frees the error only after its message has been copied into the returned string.
    const Owned<GError, g_error_free> owned(error);
    return owned ? owned->message : "the request was dismissed";
}

/// No call is given a schema, because libsecret would add its name as a third attribute.
class SecretServiceStore final : public SecretStore {
public:
    explicit SecretServiceStore(Service service) : service_(std::move(service)) {
        // The table frees its keys and values with g_free, so each must be a heap copy; a literal
        // here would be freed as well. The same pair finds the item and labels a new one, so
        // changing either text leaves an existing entry unfound.
        g_hash_table_insert(attributes_.get(), g_strdup("service"), g_strdup("app.tarvelin"));
        g_hash_table_insert(attributes_.get(), g_strdup("username"), g_strdup("keystore"));
    }

    Result<SecretBytes> read() override {
        TRY_ASSIGN(const Item item, find_item());
        if (!item)
            return SecretBytes();
        // The search asks only for unlocking, not for secrets, so the item holds no value until
        // this call loads it.
        GError* error = nullptr;
        if (!secret_item_load_secret_sync(item.get(), nullptr, &error))
            return fail_because("{}", take_text(error));
        const Value value(secret_item_get_secret(item.get()));
        gsize size = 0;
        // The bytes belong to `value`. They are copied by length, not up to a zero byte, into a
        // container that wipes itself.
        const gchar* bytes = secret_value_get(value.get(), &size);
        return SecretBytes(bytes, bytes + size);
    }

    Result<> write(const SecretBytes& secret) override {
        TRY_ASSIGN(const Item item, find_item());
        const Value value(secret_value_new(secret.data(), std::ssize(secret), "application/octet-stream"));
        GError* error = nullptr;
        // An item that was found gets only a new value; otherwise one is created in the default
        // collection with the attributes that later searches use.
        const bool written =
            item ? secret_item_set_secret_sync(item.get(), value.get(), nullptr, &error)
                 : secret_service_store_sync(service_.get(), nullptr, attributes_.get(), SECRET_COLLECTION_DEFAULT,
                                             "Tarvelin API keys", value.get(), nullptr, &error);
        if (!written)
            return fail_because("{}", take_text(error));
        return {};
    }

    Result<> remove() override {
        TRY_ASSIGN(const Item item, find_item());
        GError* error = nullptr;
        if (item && !secret_item_delete_sync(item.get(), nullptr, &error))
            return fail_because("{}", take_text(error));
        return {};
    }

private:
    /// The entry, or null. The desktop asks the user to unlock it where that is needed.
    Result<Item> find_item() {
        // Without the flag for all matches the search gives one item at most. An empty list means
        // no entry, so failure is told by `error` alone. g_list_free releases the list but not the
        // item, whose reference passes to the returned Item.
        GError* error = nullptr;
        const Owned<GList, g_list_free> found(secret_service_search_sync(service_.get(), nullptr, attributes_.get(),
                                                                         SECRET_SEARCH_UNLOCK, nullptr, &error));
        if (error)
            return fail_because("{}", take_text(error));
        return Item(found ? static_cast<SecretItem*>(found->data) : nullptr);
    }

    Service service_;
    Owned<GHashTable, g_hash_table_unref> attributes_{g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free)};
};

} // namespace

void wipe(void* memory, std::size_t size) {
    OPENSSL_cleanse(memory, size);
}

Result<std::shared_ptr<SecretStore>> create_platform_store() {
    GError* error = nullptr;
    // Only asking for a session shows whether anyone provides the service.
    Service service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
    if (!service)
        return fail_because("Linux Secret Service store failed to initialize: {}", take_text(error));
    return std::make_shared<SecretServiceStore>(std::move(service));
}

} // namespace tarvelin
