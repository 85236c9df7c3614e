/*
 * Checks the state behind the provider key settings without a window. Rows are filtered by text,
 * and each variable's key comes from the keyring entry or, failing that, from an environment
 * lookup the test supplies. The tests keep a handle on the in-memory store, so they can read its
 * raw entry or make it refuse writes between calls.
 */
#include "gui/views/settings/provider_keys.h"

#include "gui/ai/memory_secret_store.h"

#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Members are built in the order written: keys takes secrets and a lambda that reads environment
// through this, so it has to stay last.
class ProviderKeysTest : public testing::Test {
protected:
    std::vector<std::string> shown(std::string_view filter) const {
        std::vector<std::string> labels;
        for (const ProviderKeyRow& row : keys.rows(filter))
            labels.push_back(row.provider.label);
        return labels;
    }

    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::map<std::string, std::string, std::less<>> environment{{"GROQ_API_KEY", "gsk-env"}};
    ProviderKeysState keys{std::make_shared<KeyStore>(std::shared_ptr<SecretStore>(secrets)),
                           [this](std::string_view variable) -> std::optional<std::string> {
                               const auto found = environment.find(variable);
                               return found == environment.end() ? std::nullopt : std::optional(found->second);
                           }};
};

TEST_F(ProviderKeysTest, AFilterShowsRowsByLabelClientNameOrVariableKeepingTheirPlace) {
    EXPECT_EQ(shown("   ").size(), 39U);
    // Neither the label nor GITHUB_TOKEN contains "copilot", so this match comes from the client
    // name.
    EXPECT_THAT(shown("copilot"), ElementsAre("GitHub Models"));
    const std::vector<ProviderKeyRow> rows = keys.rows("copilot");
    // The index is the place in the unfiltered list, so it stays 21 though this is the only row
    // left.
    EXPECT_EQ(rows.front().index, 21U);
    EXPECT_FALSE(rows.front().has_previous_row);
    EXPECT_THAT(shown(" OpenAI "), ElementsAre("OpenAI"));
    EXPECT_EQ(shown("api_key").size(), shown("API_KEY").size());
    EXPECT_TRUE(shown("no such provider").empty());
}

TEST_F(ProviderKeysTest, SavedKeysAreTrimmedAndWinOverTheEnvironment) {
    EXPECT_EQ(keys.source("GROQ_API_KEY"), KeySource::Environment);
    // A blank key trims to nothing: save returns false but sets no error.
    EXPECT_FALSE(keys.save("GROQ_API_KEY", "   "));
    EXPECT_FALSE(keys.error());
    EXPECT_TRUE(keys.save("GROQ_API_KEY", " gsk-test "));
    EXPECT_EQ(keys.source("GROQ_API_KEY"), KeySource::Keyring);
    EXPECT_THAT(*secrets->entry, HasSubstr("gsk-test"));
    // The check above would also pass for an untrimmed key; this one rules out the leading space.
    EXPECT_THAT(*secrets->entry, testing::Not(HasSubstr(" gsk-test")));
    EXPECT_EQ(ProviderKeysState::badge(keys.source("GROQ_API_KEY")), "Keyring");

    secrets->read_only = true;
    EXPECT_FALSE(keys.remove("GROQ_API_KEY"));
    EXPECT_THAT(*keys.error(), HasSubstr("read-only"));
    // A removal the store refuses must leave the saved key in use.
    EXPECT_EQ(keys.source("GROQ_API_KEY"), KeySource::Keyring);
    secrets->read_only = false;
    EXPECT_TRUE(keys.remove("GROQ_API_KEY"));
    // The successful removal clears the earlier error, and the key falls back to the
    // environment's.
    EXPECT_FALSE(keys.error());
    EXPECT_EQ(ProviderKeysState::placeholder(keys.source("GROQ_API_KEY")),
              "Inherited from environment — paste to override");
}

TEST_F(ProviderKeysTest, OneRowIsOpenAtATime) {
    keys.toggle("OPENAI_API_KEY");
    keys.toggle("GROQ_API_KEY");
    std::vector<std::string> open;
    for (const ProviderKeyRow& row : keys.rows(""))
        if (row.open)
            open.emplace_back(row.variable);
    EXPECT_THAT(open, ElementsAre("GROQ_API_KEY"));
    keys.toggle("GROQ_API_KEY");
    EXPECT_TRUE(std::ranges::none_of(keys.rows(""), &ProviderKeyRow::open));
}

TEST(ProviderKeysWithoutStore, SayWhyAndRefuseToSave) {
    ProviderKeysState keys(std::make_shared<KeyStore>(fail(TarvelinError::storage("no session bus"))),
                           [](std::string_view) { return std::optional<std::string>("sk-env"); });
    EXPECT_FALSE(keys.store_available());
    EXPECT_THAT(*keys.unavailable_reason(), HasSubstr("no session bus"));
    EXPECT_EQ(keys.source("OPENAI_API_KEY"), KeySource::Environment);
    EXPECT_FALSE(keys.save("OPENAI_API_KEY", "sk-test"));
    EXPECT_THAT(*keys.error(), HasSubstr("no session bus"));
    // The message may be shown to the user, so it must not repeat the key.
    EXPECT_THAT(*keys.error(), testing::Not(HasSubstr("sk-test")));
}

} // namespace
} // namespace tarvelin
