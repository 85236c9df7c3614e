/*
 * Runs the platform key store against a private keyring daemon and reads the stored item back with
 * secret-tool, to show that separate store instances keep their keys in one shared item.
 */
#include "gui/ai/keystore.h"
#include "support/environment.h"
#include "support/private_keyring.h"
#include "support/process.h"
#include "support/results.h"

namespace tarvelin {
namespace {

using namespace std::string_literals;

test::ProcessResult secret_tool(std::vector<std::string> words, std::string input = {}) {
    words.insert(words.begin(), "secret-tool");
    words.insert(words.end(), {"service", "app.tarvelin", "username", "keystore"});
    return test::run(words, {.input = std::move(input)});
}

// One test, because a process finds its session bus and its shared key store only once.
TEST(SecretService, KeysLiveInOneItemThatSeveralProgramsShare) {
    REQUIRE_TOOL("gnome-keyring-daemon");
    REQUIRE_TOOL("secret-tool");
    // Has to run before the private keyring starts, while the store still finds no service.
    EXPECT_THAT(test::error_text(create_platform_store()),
                testing::StartsWith("Linux Secret Service store failed to initialize: "));
    const test::PrivateKeyring keyring;

    secret_tool({"store", "--label=any"}, "corrupt");
    // Content that cannot be parsed makes the write fail and stays as it was, instead of being
    // replaced.
    EXPECT_FALSE(KeyStore::init_platform()->set_key("A", "one"));
    EXPECT_EQ(secret_tool({"lookup"}).out, "corrupt");
    secret_tool({"clear"});

    const std::shared_ptr<KeyStore> keys = KeyStore::init_platform();
    ASSERT_EQ(keys->store_error(), std::nullopt);
    EXPECT_EQ(KeyStore::init_platform(), keys);
    KeyStore other(create_platform_store());

    test::must(keys->set_key("A", "one"));
    test::must(other.set_key("B", "two"));
    // Each store wrote one key, so the second write kept what the first had saved.
    EXPECT_EQ(secret_tool({"lookup"}).out,
              "\x02\x19urn:tarvelin:ai:api-key:A\x00\x03one\x19urn:tarvelin:ai:api-key:B\x00\x03two"s);
    EXPECT_EQ(KeyStore(create_platform_store()).get_keyring_key("A"), "one");

    test::must(keys->remove_key("B"));
    test::must(other.remove_key("A"));
    // Removing the last key removes the item too.
    EXPECT_EQ(secret_tool({"search"}).out, "");
}

} // namespace
} // namespace tarvelin
