/*
 * Checks which AI providers are offered, which key a request carries and how the model lists come
 * together in one catalogue. The fixture joins a scripted server, a key store held in memory and a
 * client whose base URLs point at that server. The client shares the key store with the tests, so
 * setting or removing a key shows in the next request's headers. Tests queue replies by path, then
 * compare the loaded catalogue or the requests the server recorded.
 */
#include "gui/ai/providers.h"

#include "base/text.h"
#include "gui/ai/memory_secret_store.h"
#include "gui/ai/model_catalog.h"
#include "support/environment.h"
#include "support/model_replies.h"

#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using namespace std::chrono_literals;
using llm::Kind;
using testing::ElementsAre;
using testing::FieldsAre;
using testing::IsEmpty;

std::string labels_of(const std::vector<ProviderInfo>& providers) {
    std::vector<std::string> labels;
    for (const ProviderInfo& provider : providers)
        labels.push_back(provider.label);
    return join(labels, ", ");
}

class ProvidersTest : public testing::Test {
protected:
    /// Each provider has a path of its own on the server.
    llm::BaseUrls local_urls() const {
        llm::BaseUrls urls;
        for (const llm::KindInfo& info : llm::all_kinds())
            urls[info.kind] = server.url() + "/" + std::string(info.name);
        return urls;
    }

    void script_listing(const std::string& kind, test::ScriptedReply reply, std::chrono::milliseconds delay = 0ms) {
        reply.delay = delay;
        server.reply_to("/" + kind + "/models", std::move(reply));
    }

    // Members are built in this order, and the client's initializer uses both server.url() and
    // keys, so it has to stay last.
    test::ScriptedServer server;
    std::shared_ptr<KeyStore> keys = std::make_shared<KeyStore>(std::make_shared<MemorySecretStore>());
    std::shared_ptr<const llm::Client> client = build_llm_client(keys, local_urls());
};

TEST_F(ProvidersTest, ListsOneProviderForEachKeyWithTheBestKnownFirst) {
    EXPECT_EQ(labels_of(all_configurable_providers()),
              "Anthropic, OpenAI, Google Gemini, OpenRouter, DeepSeek, Groq, xAI, Mistral, Cohere, Together AI, "
              "Fireworks AI, AWS Bedrock, Google Vertex AI, Aihubmix, Aliyun, ApiRoute, AtlasCloud, Baidu, BigModel, "
              "Cheapaimodel, CloudGpu, GitHub Models, Heabsy, Kimi, Llmtr, Mimo, MiniMax, Moonshot, Morse, Nebius, "
              "Ollama Cloud, Omlx, OpenCodeGo, QwenCloud, Requesty, Runcrate, StandardCompute, UberLlm, Zai");

    ASSERT_TRUE(keys->set_key("OPENAI_API_KEY", "k"));
    // An empty string stands for an unset variable. OpenAI is found through the saved key and
    // GitHub Models through this lookup.
    const auto env = [](std::string_view variable) { return variable == "GITHUB_TOKEN" ? "k" : ""; };
    EXPECT_EQ(labels_of(detect_available_providers(*keys, env)), "OpenAI, GitHub Models");
}

TEST_F(ProvidersTest, AModelSpecNamesItsProviderExactly) {
    // The part before the first "::" names the provider, so a further separator belongs to the
    // model. Another case, no separator or an empty name gives nothing.
    EXPECT_EQ(provider_label_from_spec("openai_resp::a::b"), "OpenAI");
    EXPECT_EQ(provider_label_from_spec("ollama::a"), "Ollama (Local)");
    for (const char* spec : {"OpenAI::a", "openai", "::a"})
        EXPECT_EQ(provider_label_from_spec(spec), std::nullopt) << spec;
}

TEST_F(ProvidersTest, ASavedKeyBeatsTheEnvironmentUntilItIsRemoved) {
    const auto key_sent = [&] {
        // No reply is scripted for this path and the outcome is dropped: the request is recorded
        // whatever the answer.
        std::ignore = client->list_models(Kind::OpenAIResp);
        return server.requests().back().headers.at("authorization");
    };
    // The blank and the newline must not reach the header, so the last check expects the value
    // trimmed.
    const test::ScopedEnv variable("OPENAI_API_KEY", " from-env\n");
    ASSERT_TRUE(keys->set_key("OPENAI_API_KEY", "saved"));
    EXPECT_EQ(keys->key_source("OPENAI_API_KEY"), KeySource::Keyring);
    EXPECT_EQ(key_sent(), "Bearer saved");
    ASSERT_TRUE(keys->remove_key("OPENAI_API_KEY"));
    EXPECT_EQ(keys->key_source("OPENAI_API_KEY"), KeySource::Environment);
    EXPECT_EQ(key_sent(), "Bearer from-env");
}

// A key in the environment goes unasked to its provider only over TLS: a local server's port may be anyone's.
TEST_F(ProvidersTest, AKeyOnlyTheEnvironmentHoldsGoesInClearOnlyToAProviderTheUserChose) {
    const test::ScopedEnv variable("OMLX_API_KEY", "sk-env");
    // Two of the calls below ask this provider, so the reply has to outlast the first request.
    script_listing("omlx", {.body = test::model_listing({"m"}).body, .lasting = true});
    const auto listed = [&](const std::optional<std::string>& chosen) {
        // The server keeps the requests of earlier calls, so each call reports only those from
        // this index on.
        const std::size_t before = server.requests().size();
        const std::vector<ProviderInfo> providers = providers_to_list(*keys, client->base_urls(), chosen);
        std::ignore = load_model_catalog(*client, providers);
        std::vector<std::string> sent;
        // A copy of what the server received, which the loop's references must outlive.
        const std::vector<test::ReceivedRequest> requests = server.requests();
        for (std::size_t i = before; i < requests.size(); ++i) {
            const test::ReceivedRequest& request = requests[i];
            if (request.headers.contains("authorization"))
                sent.push_back(request.target + " " + request.headers.at("authorization"));
        }
        return sent;
    };
    EXPECT_THAT(listed(std::nullopt), IsEmpty());
    EXPECT_THAT(listed("groq::m"), IsEmpty());
    EXPECT_THAT(listed("omlx::m"), ElementsAre("/omlx/models Bearer sk-env"));
    ASSERT_TRUE(keys->set_key("OMLX_API_KEY", "sk-saved"));
    EXPECT_THAT(listed(std::nullopt), ElementsAre("/omlx/models Bearer sk-saved"));

    llm::BaseUrls secure = local_urls();
    // With an https URL, Groq's key from the environment needs no choice by the user. Omlx still
    // has the local URL and is listed for its saved key.
    secure[Kind::Groq] = "https://api.groq.com/openai/v1";
    const test::ScopedEnv groq("GROQ_API_KEY", "sk-env");
    EXPECT_EQ(labels_of(providers_to_list(*keys, secure, std::nullopt)), "Groq, Omlx");
}

TEST_F(ProvidersTest, TheCatalogueKeepsItsOrderAndEachFailureToItself) {
    const std::vector providers{provider_info(Kind::Groq), provider_info(Kind::Xai), provider_info(Kind::Mistral)};
    for (const ProviderInfo& provider : providers)
        ASSERT_TRUE(keys->set_key(provider.env_var.value(), "sk-test"));
    // The first provider answers last, so a catalogue in order of arrival would start with
    // Mistral. The name " a " is shown as sent but trimmed in the spec, and the blank one is
    // dropped.
    script_listing("groq", test::model_listing({" a ", "  ", "b"}), 200ms);
    script_listing("xai", {.body = R"({"error":"down"})", .status = 500}, 100ms);
    script_listing("mistral", test::model_listing({}));
    // Ollama is not among the providers passed in: the catalogue asks the local server by itself
    // and puts it last.
    script_listing("ollama", test::model_listing({"", "local"}));

    const auto of = [](Kind kind) { return testing::Field(&ProviderInfo::kind, kind); };
    EXPECT_THAT(
        load_model_catalog(*client, providers),
        ElementsAre(FieldsAre(of(Kind::Groq),
                              ElementsAre(FieldsAre("Groq", " a ", "groq::a"), FieldsAre("Groq", "b", "groq::b")),
                              std::nullopt),
                    FieldsAre(of(Kind::Xai), IsEmpty(), "HTTP 500: down"),
                    FieldsAre(of(Kind::Mistral), IsEmpty(), std::nullopt),
                    FieldsAre(of(Kind::Ollama), ElementsAre(FieldsAre("Ollama (Local)", "local", "ollama::local")),
                              std::nullopt)));
}

TEST_F(ProvidersTest, ALocalServerThatIsEmptyFailingOrSlowIsLeftOut) {
    // Each attempt takes the next reply: a blank name, a failure, then a model that comes after
    // the catalogue has stopped waiting.
    script_listing("ollama", test::model_listing({" "}));
    script_listing("ollama", {.status = 500});
    script_listing("ollama", test::model_listing({"late"}), 5s);
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_THAT(load_model_catalog(*client, {}), IsEmpty());
}

} // namespace
} // namespace tarvelin
