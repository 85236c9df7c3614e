/*
 * Checks how KeyStore keeps API keys in a single entry of a secret store, down to the bytes. The
 * tests write or read MemorySecretStore's entry directly and open further KeyStore objects on the
 * same store to see what was really saved. An entry is a count followed by, for each secret, a
 * length and name, a kind byte, and a length and value.
 */
#include "gui/ai/keystore.h"

#include "gui/ai/memory_secret_store.h"
#include "support/results.h"

#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using namespace std::string_literals;
using testing::HasSubstr;
using testing::Optional;

// The first byte is the length of the name: 0x26 is 38 characters.
const std::string kOpenAiName = "\x26urn:tarvelin:ai:api-key:OPENAI_API_KEY";

class KeyStoreTest : public testing::Test {
protected:
    std::shared_ptr<MemorySecretStore> store = std::make_shared<MemorySecretStore>();
};

TEST_F(KeyStoreTest, SavesTrimmedKeysInTheStoredFormatAndDeletesTheEntryWithTheLast) {
    KeyStore keys(store);
    const std::string long_key(200, 'k');
    ASSERT_TRUE(keys.set_key("OPENAI_API_KEY", " " + long_key + "\n"));
    // The length 200 takes two bytes, low seven bits first: 0xC8 is 72 plus the continuation bit,
    // and 0x01 adds 128. The s suffix is needed because the literal contains a zero byte.
    EXPECT_EQ(store->entry, "\x01" + kOpenAiName + "\x00\xC8\x01"s + long_key);
    EXPECT_EQ(KeyStore(store).get_keyring_key("OPENAI_API_KEY"), long_key);

    // Setting a blank key removes it, and with the last key the entry itself goes. Removing a key
    // that is not there succeeds.
    ASSERT_TRUE(keys.set_key("OPENAI_API_KEY", "  "));
    EXPECT_EQ(store->entry, std::nullopt);
    EXPECT_EQ(keys.get_keyring_key("OPENAI_API_KEY"), std::nullopt);
    EXPECT_TRUE(keys.remove_key("OPENAI_API_KEY"));
}

TEST_F(KeyStoreTest, CarriesForeignEntriesAndDropsBlankOnesAndTrailingBytes) {
    // A secret of another name and of the binary kind, whose value is not valid text; it has to
    // survive byte for byte.
    const std::string foreign = "\x01z\x01\x02\xFF\x00"s;
    // The OpenAI name occurs twice. The later value, two spaces, wins over "k" and counts as no
    // key; what follows the third secret is ignored.
    store->entry = "\x03" + kOpenAiName + "\x00\x01k"s + foreign + kOpenAiName + "\x00\x02  trailing"s;
    KeyStore keys(store);
    EXPECT_EQ(keys.store_error(), std::nullopt);
    EXPECT_EQ(keys.get_keyring_key("OPENAI_API_KEY"), std::nullopt);
    // Removing an absent key still rewrites the entry, now without the blank secret and the
    // trailing bytes.
    ASSERT_TRUE(keys.remove_key("GROQ_API_KEY"));
    EXPECT_EQ(store->entry, "\x01" + foreign);
}

TEST_F(KeyStoreTest, AnEntryThatIsNotUnderstoodIsReportedAndNeverOverwritten) {
    // In order: the data ends after the name, a name length of 2^64 - 1, an unknown kind 2, text
    // that is not UTF-8, and a key of ours stored as binary.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"\x01\x05short"s, "failed to decode"},
        {"\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01"s, "failed to decode"},
        {"\x01\x01z\x02\x01v"s, "failed to decode"},
        {"\x01\x01z\x00\x01\xFF"s, "failed to decode"},
        {"\x01" + kOpenAiName + "\x01\x01k",
         "API key URN 'urn:tarvelin:ai:api-key:OPENAI_API_KEY' must store SecretValue::Text"},
    };
    for (const auto& [bytes, reason] : cases) {
        store->entry = bytes;
        KeyStore keys(store);
        EXPECT_TRUE(keys.has_store());
        EXPECT_THAT(keys.store_error(), Optional(HasSubstr(reason)));
        EXPECT_FALSE(keys.set_key("GROQ_API_KEY", "k"));
        EXPECT_FALSE(keys.remove_key("GROQ_API_KEY"));
        EXPECT_EQ(store->entry, bytes);
    }
}

TEST_F(KeyStoreTest, SavingKeepsTheKeysThatCouldNotBeLoadedAtTheStart) {
    ASSERT_TRUE(KeyStore(store).set_key("A", "old"));
    store->locked = true;
    KeyStore keys(store);
    EXPECT_EQ(keys.store_error(), "failed to read OS keyring entry: locked");
    store->locked = false;
    // Saving has to read the entry again, because this object loaded nothing while the store was
    // locked; writing from its memory would lose A.
    ASSERT_TRUE(keys.set_key("B", "new"));
    EXPECT_EQ(KeyStore(store).get_keyring_key("A"), "old");
}

TEST_F(KeyStoreTest, MemoryHoldsOnlyWhatTheStoreAccepted) {
    KeyStore keys(store);
    ASSERT_TRUE(keys.set_key("A", "old"));
    store->read_only = true;
    EXPECT_EQ(test::error_text(keys.set_key("A", "new")), "failed to write OS keyring entry: read-only");
    EXPECT_EQ(test::error_text(keys.remove_key("A")), "failed to delete OS keyring entry: read-only");
    // A refused write or delete leaves the old key in memory, so that memory and store agree.
    EXPECT_EQ(keys.get_keyring_key("A"), "old");
}

TEST_F(KeyStoreTest, WithoutAStoreTheEnvironmentStillServes) {
    KeyStore keys(fail_because("no bus"));
    EXPECT_FALSE(keys.has_store());
    EXPECT_EQ(test::error_text(keys.set_key("A", "k")), "no bus");
    // The lookup is passed in, so the test does not depend on the real environment. A blank value
    // counts as unset.
    EXPECT_EQ(keys.key_source("A", [](std::string_view) { return " k "; }), KeySource::Environment);
    EXPECT_EQ(keys.key_source("A", [](std::string_view) { return "  "; }), KeySource::None);
}

} // namespace
} // namespace tarvelin
