/*
 * Runs the client against a scripted server and checks what a caller gets back and what goes over
 * the wire. A test scripts a reply for a target, asks through the fixture, then compares the error
 * text, the models or the recorded requests. The fixture hands out `key` through a callback, so a
 * test changes the key by assigning the member before it asks. The TLS test uses a listener and a
 * certificate of its own instead.
 */
#include "base/owned.h"
#include "llm/http.h"
#include "llm/local_provider.h"
#include "support/environment.h"
#include "support/model_replies.h"
#include "support/results.h"

#include <openssl/ssl.h>
#include <sys/socket.h>

namespace tarvelin::llm {
namespace {

using namespace std::chrono_literals;
using test::error_text;
using test::event_stream;
using test::ScriptedReply;
using testing::ElementsAre;
using testing::HasSubstr;

using ClientTest = LocalProvider;

TEST_F(ClientTest, EveryFailureIsOneShortErrorWithoutTheKey) {
    // A valid first piece of an answer, so the rows that use it fail after text has already
    // arrived.
    const std::string text = R"({"choices":[{"delta":{"content":"Half"}}]})";
    // In the second row the key lies across the cut: "HTTP 502: " and 485 x make 495 characters,
    // so a limit of 500 leaves room for the first five of "[API key]". Shortening before replacing
    // would leave "sk-se" in the text.
    const std::vector<std::tuple<std::string, ScriptedReply, std::string>> cases{
        {"groq",
         {.body = R"({"error":{"message":"Bad key sk-secret"}})", .status = 401},
         "HTTP 401: Bad key [API key]"},
        {"groq", {.body = std::string(485, 'x') + "sk-secret" + std::string(9000, 'x'), .status = 502}, "x[API …"},
        {"groq", {.status = 307, .extra_header = "Location: /elsewhere"}, "HTTP 307"},
        {"groq", {.body = "<html>\xFF"}, "the answer could not be read: <html>\uFFFD"},
        {"groq", {.body = event_stream({text, "{oops"})}, "the answer could not be read: {oops"},
        {"groq", {.body = event_stream({text}), .ending = ScriptedReply::Ending::Cut}, "transfer closed"},
        {"groq", {.body = event_stream({text, R"({"error":"Overloaded"})", "[DONE]"})}, "Overloaded"},
        {"groq", {.body = event_stream({R"({"choices":[{"finish_reason":"length"}]})", "[DONE]"})}, "(length)"},
        {"groq", test::chat_reply("", {{"read", R"({"path":)"}}), "the tool 'read' are not valid JSON"},
        {"openai", {.body = event_stream({R"({"type":"error","message":"Quota"})"})}, "Quota"},
        {"openai",
         {.body = event_stream({R"({"type":"response.failed","response":{"error":{"message":"Oh"}}})"})},
         "Oh"},
        {"anthropic",
         {.body = event_stream({R"({"type":"message_delta","delta":{"stop_reason":"max_tokens"}})"})},
         "(max_tokens)"},
        {"gemini", {.body = event_stream({R"({"candidates":[{"finishReason":"SAFETY"}]})"})}, "(SAFETY)"},
    };
    for (const auto& [kind, reply, expected] : cases) {
        server.reply_to("/", reply);
        // "sk-" is just the start of the key, so a leftover fragment fails the check as well as
        // the whole key.
        EXPECT_THAT(error_text(ask(kind + "::m")), AllOf(HasSubstr(expected), Not(HasSubstr("sk-"))));
    }
    // One request per row: neither the 307 with its Location nor a failed answer may lead to a
    // second request.
    EXPECT_EQ(server.requests().size(), cases.size());
}

TEST_F(ClientTest, SendsNothingWithoutAProviderOrAUsableKey) {
    EXPECT_THAT(error_text(ask("gpt-5")), HasSubstr("names no known provider"));
    EXPECT_THAT(error_text(ask("OpenAI::gpt-5")), HasSubstr("names no known provider"));
    // `all_at` overwrites the addresses of the default providers and adds none, so a kind without
    // a default address has none here either.
    EXPECT_EQ(error_text(ask("custom::m")), "the address of the provider 'custom' is not known");
    EXPECT_EQ(error_text(client.list_models(Kind::Morse)), "the address of the provider 'morse' is not known");
    // Sent as it is, the line break would end the key's header and turn the rest into a header of
    // its own.
    key = "sk\r\nHost: elsewhere";
    EXPECT_THAT(error_text(ask("groq::m")), HasSubstr("line break"));
    key = "";
    EXPECT_THAT(error_text(ask("groq::m")), HasSubstr("GROQ_API_KEY"));
    EXPECT_THAT(server.requests(), testing::IsEmpty());
}

// The first "::" ends the provider's name, so "ollama::a::b" asks for the model "a::b". The
// callback would supply a key here too, yet no authorization header may go out.
TEST_F(ClientTest, TheLocalServerGetsNoKeyAndTheWholeModelName) {
    server.reply_to("/chat", test::chat_reply("Hello"));
    ASSERT_TRUE(ask("ollama::a::b"));
    EXPECT_FALSE(server.requests().back().headers.contains("authorization"));
    EXPECT_THAT(server.requests().back().body, HasSubstr(R"("model":"a::b")"));
}

TEST_F(ClientTest, AStalledAnswerEndsOnRequestOrAtTheIdleLimit) {
    server.reply_to("/chat", test::stalled_chat_reply("Hello"));
    std::stop_source stop;
    // Declared after `stop`, so it is destroyed, and thereby joined, before the stop source that
    // its thread uses.
    std::jthread stopper;
    const auto stop_after_text = [&](const StreamEvent& event) {
        if (std::holds_alternative<TextChunk>(event))
            stopper = std::jthread([&] { stop.request_stop(); });
    };
    EXPECT_EQ(error_text(client.stream_chat("groq::m", {}, {}, stop_after_text, stop.get_token())),
              "the request was stopped");

    server.reply_to("/", test::stalled_chat_reply("Hello"));
    // With an hour for the whole request, the idle limit of 50 ms is what ends it.
    const HttpRequest impatient{.url = server.url(), .time_limit = 1h, .idle_limit = 50ms};
    EXPECT_EQ(error_text(send_request(impatient, [](long, std::string_view) { return true; }, {})),
              "the server stopped answering");
}

TEST(UrlEscape, KeepsOnlyTheUnreservedCharacters) {
    EXPECT_EQ(url_escape("aZ09-._~"), "aZ09-._~");
    EXPECT_EQ(url_escape("a b/?&=%+:\x7F"), "a%20b%2F%3F%26%3D%25%2B%3A%7F");
    // Escaping works on bytes: the two UTF-8 bytes of é give two escapes, and 0xFF, which is not
    // valid UTF-8, is escaped like them.
    EXPECT_EQ(url_escape("\xC3\xA9\xFF"), "%C3%A9%FF");
}

TEST_F(ClientTest, ListsTheChatModelsOfAllPages) {
    // The list may be a bare array. The embedding model is left out, and the server's order is
    // kept rather than sorted.
    server.reply_to("/models", {.body = R"([{"id":"b"},{"id":"text-embedding-3"},{"id":"a"}])"});
    EXPECT_THAT(test::must(client.list_models(Kind::Together)), ElementsAre("b", "a"));

    // The id that continues the list holds a slash, which must arrive as %2F in the query for the
    // second page.
    server.reply_to("after_id=a%2F1", test::model_listing({"b"}));
    server.reply_to("/models", {.body = R"({"data":[{"id":"a/1"}],"has_more":true,"last_id":"a/1"})"});
    EXPECT_THAT(test::must(client.list_models(Kind::Anthropic)), ElementsAre("a/1", "b"));

    server.reply_to("pageToken=next",
                    {.body = R"({"models":[{"name":"models/b","supportedGenerationMethods":["generateContent"]}]})"});
    // This page yields no model, as "models/a" does not list generateContent, but its token must
    // still be followed.
    server.reply_to("/models", {.body = R"({"models":[{"name":"models/a"}],"nextPageToken":"next"})"});
    EXPECT_THAT(test::must(client.list_models(Kind::Gemini)), ElementsAre("b"));

    server.reply_to("/models", {.body = "<html>"});
    EXPECT_EQ(error_text(client.list_models(Kind::Groq)), "the answer is not a list of models");
}

/// A TLS context whose certificate is right for 127.0.0.1 but signed by nobody.
Owned<SSL_CTX, SSL_CTX_free> self_signed_context() {
    const Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    const Owned<X509, X509_free> certificate(X509_new());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // The same name as issuer and subject, with a signature by its own key, makes the certificate
    // self-signed.
    X509_set_issuer_name(certificate.get(), name);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600);
    X509_set_pubkey(certificate.get(), key.get());
    // Comes after the names, dates and public key, because the signature covers them.
    X509_sign(certificate.get(), key.get(), EVP_sha256());
    Owned<SSL_CTX, SSL_CTX_free> context(SSL_CTX_new(TLS_server_method()));
    // The context takes its own references to certificate and key, so the local owners may release
    // theirs on return.
    SSL_CTX_use_certificate(context.get(), certificate.get());
    SSL_CTX_use_PrivateKey(context.get(), key.get());
    return context;
}

TEST_F(ClientTest, RefusesASelfSignedCertificate) {
    const test::ScopedEnv no_proxy("no_proxy", "*");
    // Declared before the thread, so the thread is joined while the listening socket is still
    // open.
    const test::LoopbackListener listener;
    const std::jthread impostor([&] {
        const FileDescriptor connection(accept(listener.socket.get(), nullptr, nullptr));
        // The SSL object holds its own reference to the context, so the temporary may be destroyed
        // at the end of this statement.
        const Owned<SSL, SSL_free> tls(SSL_new(self_signed_context().get()));
        SSL_set_fd(tls.get(), connection.get());
        EXPECT_LE(SSL_accept(tls.get()), 0);
    });
    const Client secure([this](Kind) { return key; }, all_at("https://" + listener.address));
    EXPECT_THAT(error_text(secure.list_models(Kind::Groq)), HasSubstr("certificate"));
}

} // namespace
} // namespace tarvelin::llm
