/*
 * Feeds provider listings to the model picker and checks which model ends up selected, what should
 * be saved, and how the rows are grouped and searched. Each apply call replaces the listings and
 * works out the selection again from the saved choice. Its result tells the caller whether that
 * saved choice changed. The listings and the key lookup are made up here, so no provider is asked.
 */
#include "gui/views/ai_chat/model_picker.h"

#include "gui/ai/providers.h"

#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using llm::Kind;
using testing::ElementsAre;

ProviderModels listing(Kind kind, std::vector<std::string> models) {
    ProviderModels entry{provider_info(kind), {}, std::nullopt};
    for (const std::string& model : models)
        entry.models.push_back({entry.provider.label, model, model_spec(kind, model)});
    return entry;
}

// Has an error and no models, which the picker must tell apart from a provider that answered with
// an empty list.
ProviderModels failure(Kind kind) {
    return {provider_info(kind), {}, "connection refused"};
}

KeySource from_keyring(std::string_view variable) {
    return variable == "OPENAI_API_KEY" ? KeySource::Keyring : KeySource::None;
}

TEST(ModelPicker, KeepsTheSavedModelWhileItsProviderCannotAnswer) {
    ModelPickerState picker(std::string("openai::gpt-4o"));
    const std::vector<ProviderModels> offline{failure(Kind::OpenAI), listing(Kind::Groq, {"llama", "qwen"})};
    // OpenAI failed, so its saved model may still exist. The picker falls back to the first model
    // on offer but returns nothing to save, which lets the next listing bring gpt-4o back.
    EXPECT_EQ(picker.apply(offline, from_keyring), std::nullopt);
    EXPECT_EQ(picker.selected_model(), "groq::llama");

    const std::vector<ProviderModels> online{listing(Kind::OpenAI, {"o3", "gpt-4o"}), listing(Kind::Groq, {"llama"})};
    EXPECT_EQ(picker.apply(online, from_keyring), std::nullopt);
    EXPECT_EQ(picker.selected_model(), "openai::gpt-4o");

    const std::vector<ProviderModels> gone{listing(Kind::OpenAI, {"o3"})};
    // Here OpenAI did answer and gpt-4o is not in its list, so the replacement is reported for
    // saving.
    EXPECT_EQ(picker.apply(gone, from_keyring), std::optional<std::string>("openai::o3"));
    // The outer optional is set and the inner one empty: the saved choice is to be cleared, which
    // differs from the plain nullopt for no change.
    EXPECT_EQ(picker.apply({}, from_keyring), std::optional<std::optional<std::string>>(std::in_place));
    EXPECT_FALSE(picker.has_models());
    EXPECT_FALSE(picker.selected_model());
}

TEST(ModelPicker, GroupsNameTheKeySourceAndStandInForEmptyListings) {
    ModelPickerState picker(std::nullopt);
    picker.start_loading();
    picker.apply({listing(Kind::OpenAI, {"gpt-4o"}), listing(Kind::Groq, {}), failure(Kind::Anthropic),
                  listing(Kind::Ollama, {"llama3"})},
                 from_keyring);
    EXPECT_FALSE(picker.loading());
    std::vector<std::string> titles;
    for (const ModelGroup& group : picker.groups())
        titles.push_back(group.title + ": " + group.rows.front().title());
    EXPECT_THAT(titles, ElementsAre("OpenAI (Keyring): OpenAI · gpt-4o", "Groq (GROQ_API_KEY): No models returned",
                                    "Anthropic (ANTHROPIC_API_KEY): Could not list models (connection refused)",
                                    "Ollama (Local): Ollama (Local) · llama3"));
    EXPECT_FALSE(picker.pick(""));
    EXPECT_EQ(picker.selected_model(), "openai::gpt-4o");
    EXPECT_TRUE(picker.pick("ollama::llama3"));
    EXPECT_EQ(picker.selected_model(), "ollama::llama3");
}

TEST(ModelPicker, SearchesRowsThenGroupTitles) {
    ModelPickerState picker(std::nullopt);
    picker.apply({listing(Kind::OpenAI, {"gpt-4o", "o3"}), listing(Kind::Groq, {"llama", "GPT-oss"})}, from_keyring);
    // Blanks around the query and letter case are ignored. Each match holds a group index and the
    // indexes of its matching rows.
    EXPECT_THAT(picker.matching("  GPT "), ElementsAre(ModelMatch{0, {0}}, ModelMatch{1, {1}}));
    // No row contains the word, but the title "OpenAI (Keyring)" does, so that group comes with
    // both its rows.
    EXPECT_THAT(picker.matching("keyring"), ElementsAre(ModelMatch{0, {0, 1}}));
    EXPECT_TRUE(picker.matching("nothing at all").empty());
    EXPECT_EQ(picker.matching("   ").size(), 2U);
}

} // namespace
} // namespace tarvelin
