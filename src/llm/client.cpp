/*
 * Sends chat requests and model listings to a provider over HTTP and turns what comes back into
 * replies, names or readable errors. A request first gets its connection: address, headers and
 * key, chosen by provider and route. The route's dialect then writes the body and reads the
 * answer, while the code here keeps to transport, limits and the order in which failures are
 * judged. Errors from the exchange itself pass through one function that removes the key and
 * shortens the text before a caller sees them. The author written on a reply decides, on the next
 * request, whether its reasoning and provider ids are sent back.
 */
#include "llm/client.h"

#include "base/environment.h"
#include "base/ids.h"
#include "base/json.h"
#include "base/text.h"
#include "base/utf8.h"
#include "llm/http.h"
#include "llm/route.h"
#include "llm/sse.h"

#include <algorithm>
#include <array>

namespace tarvelin::llm {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::chrono::hours kChatTimeLimit{2};
/// Reasoning models, and local ones that must first be loaded, say nothing for minutes.
constexpr std::chrono::minutes kIdleLimit{10};
// The size is tested before a piece is added, so the last piece may carry the body past 64 KiB.
constexpr std::size_t kMaxErrorBodyBytes = std::size_t{64} << 10;
constexpr std::size_t kMaxErrorChars = 500;

constexpr bool is_success(long status) {
    return status >= 200 && status < 300;
}

/// What a body that is not the expected answer has to say.
std::string explanation(std::string_view body) {
    // A body without a provider message, such as a proxy's HTML page, stands for itself; a blank
    // one gives an empty string.
    const Json parsed = json_or_null(body);
    const std::string_view message = provider_message(parsed);
    return std::string(trim(message.empty() ? body : message));
}

// Gives "HTTP 429: slow down" when the body says something and plain "HTTP 502" when it does not.
tl::unexpected<TarvelinError> refusal(long status, std::string_view body) {
    const std::string reason = explanation(body);
    return fail_because("HTTP {}{}{}", status, reason.empty() ? "" : ": ", reason);
}

/// Makes an error fit to show. Providers echo a key that they reject, and proxies answer with whole pages.
TarvelinError presentable(const TarvelinError& error, std::string_view key) {
    // The key is replaced before the text is cut, since a cut in the middle of the key would leave
    // a part that no longer matches.
    const std::string text = to_utf8_lossy(key.empty() ? error.text() : replace_all(error.text(), key, "[API key]"));
    const std::string_view shown = take_chars(text, kMaxErrorChars);
    return TarvelinError::message(shown.size() == text.size() ? text : std::string(shown) + "…");
}

/// Gives the model that made a tool call its own ids and reasoning back, and hides them from any other.
void address_history_to(std::string_view spec, std::vector<ChatMessage>& messages) {
    // Maps the client's call ids to the provider's. One forward pass is enough because a tool
    // result follows its call: call "c1" with provider id "p9" is sent as "p9", and the result
    // answering "c1" is then readdressed to "p9". Calls without a provider id keep the client's id
    // on both sides.
    std::map<std::string, std::string> provider_ids;
    for (ChatMessage& message : messages) {
        if (message.author != spec)
            message.replay.clear();
        for (ToolCall& call : message.tool_calls) {
            if (message.author != spec)
                call.provider_id.clear();
            if (!call.provider_id.empty())
                provider_ids[std::exchange(call.id, call.provider_id)] = call.provider_id;
        }
        if (const auto found = provider_ids.find(message.call_id); found != provider_ids.end())
            message.call_id = found->second;
    }
}

// Bytes go both to the event splitter and, until the decoder has started, to a plain copy, since
// only the end shows whether the body was a stream or an error page.
Result<ChatReply> read_answer(const HttpRequest& request, StreamDecoder& decoder, const std::stop_token& stop) {
    SseSplitter splitter;
    std::string plain_body;
    Result<> decoded;
    const auto take = [&](long status, std::string_view bytes) {
        if (!decoder.started() && plain_body.size() < kMaxErrorBodyBytes)
            plain_body += bytes;
        // An error status never reaches the decoder; its body is read only up to the limit.
        if (!is_success(status))
            return plain_body.size() < kMaxErrorBodyBytes;
        // One piece of bytes may complete several events or none, so the splitter keeps state
        // between calls.
        for (const std::string& data : splitter.feed(bytes)) {
            decoded = decoder.feed(data);
            if (!decoded || decoder.closed())
                return false;
        }
        return true;
    };
    const Result<long> status = send_request(request, take, stop);
    // The order of these checks matters. A decoding error comes first because it made the callback
    // stop the transfer, and it explains more than the transport's result.
    TRY(decoded);
    // A complete answer counts even if the connection then failed.
    if (decoder.complete())
        return decoder.finish();
    if (!status)
        return fail(status.error());
    if (!is_success(*status))
        return refusal(*status, plain_body);
    // A success status with a body that held no events, such as a JSON error or a web page, is
    // reported with its own words.
    if (!decoder.started() && !is_blank(plain_body))
        return fail_because("the answer could not be read: {}", explanation(plain_body));
    // What remains is an empty body or a stream without its end mark; the decoder judges it.
    return decoder.finish();
}

Result<ModelPage> read_page(const HttpRequest& request, const Dialect& dialect, const std::stop_token& stop) {
    // A listing is one JSON document, so it is collected whole before parsing.
    std::string body;
    const auto take = [&](long /*status*/, std::string_view bytes) {
        body += bytes;
        return true;
    };
    TRY_ASSIGN(const long status, send_request(request, take, stop));
    if (!is_success(status))
        return refusal(status, body);
    return dialect.read_models(json_or_null(body));
}

/// Listings do not say what a model is for, but the names of those that cannot chat mostly do.
bool is_chat_model(std::string_view name) {
    constexpr std::array kOtherUses{"embed",      "rerank", "moderation", "whisper",
                                    "transcribe", "tts",    "dall-e",     "gpt-image"};
    // The list is in lower case, so the name must be too: "Text-Embedding-3" contains "embed" and
    // is dropped.
    const std::string lower = ascii_lower(name);
    return std::ranges::none_of(kOtherUses, [&](std::string_view use) { return contains(lower, use); });
}

} // namespace

/// What all requests for one model have in common.
struct Client::Connection {
    // Held by reference, so the dialect must outlive the connection.
    const Dialect& dialect;
    std::string url;
    Headers headers;
    // Kept beside the headers so that error texts can be searched for it.
    std::string key;
};

// Kinds without a default address are left out, and connection_for refuses them unless the caller
// supplies one.
BaseUrls default_base_urls() {
    BaseUrls urls;
    for (const KindInfo& info : all_kinds()) {
        if (!info.base_url.empty())
            urls.emplace(info.kind, info.base_url);
    }
    return urls;
}

// The conversation id is made once and stays the same for the life of the client.
Client::Client(KeyHook key_hook, BaseUrls base_urls)
    : key_hook_(std::move(key_hook)), base_urls_(std::move(base_urls)), conversation_id_(new_uuid()) {}

// The request is taken by value because its history is rewritten for the model before sending.
Result<ChatReply> Client::stream_chat(std::string_view spec, ChatRequest request, const ChatOptions& options,
                                      const StreamSink& sink, const std::stop_token& stop) const {
    const std::optional<ModelId> model = parse_model_spec(spec);
    if (!model)
        return fail_because("the model '{}' names no known provider", spec);
    TRY_ASSIGN(const Connection connection, connection_for(*model));
    // Must come before the body is built, which copies the ids and the replay out of the messages.
    address_history_to(spec, request.messages);

    HttpRequest http{.url = connection.url + connection.dialect.chat_path(model->model),
                     .headers = connection.headers,
                     .body = to_compact_json(connection.dialect.chat_body(*model, request)),
                     .time_limit = kChatTimeLimit,
                     .idle_limit = kIdleLimit};
    http.headers.emplace_back("Content-Type", "application/json");
    http.headers.insert(http.headers.end(), options.extra_headers.begin(), options.extra_headers.end());

    // The decoder is a temporary that lives until this statement ends, so the reply must not refer
    // to it afterwards.
    Result<ChatReply> reply = read_answer(http, *connection.dialect.make_decoder(sink), stop);
    if (!reply)
        return fail(presentable(reply.error(), connection.key));
    // Compared as text with the spec of the next request, so another spelling of the same model
    // loses its reasoning and ids.
    reply->message.author = spec;
    return reply;
}

Result<std::vector<std::string>> Client::list_models(Kind kind, const std::stop_token& stop,
                                                     milliseconds time_limit) const {
    // Comes before the fixed list, so a missing address or key is reported for Vertex as well.
    TRY_ASSIGN(const Connection connection, connection_for({kind, {}}));
    // An API key may use Vertex's models but not list them.
    if (kind == Kind::Vertex)
        return std::vector<std::string>{"gemini-3.5-flash", "gemini-3.1-pro-preview", "gemini-2.5-pro"};

    // One deadline covers all pages: with a limit of 10 s, a first page that takes 7 s leaves 3 s
    // for the rest.
    const Clock::time_point deadline = Clock::now() + time_limit;
    std::vector<std::string> names;
    std::string query;
    do {
        // Rounded up, so 0.4 ms left counts as 1 ms and not as time run out.
        const auto time_left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
        if (time_left <= milliseconds::zero())
            return fail_because("the list of models did not arrive in time");
        const HttpRequest http{.url = fmt::format("{}{}{}", connection.url, connection.dialect.models_path, query),
                               .headers = connection.headers,
                               .time_limit = time_left,
                               .idle_limit = kIdleLimit};
        Result<ModelPage> page = read_page(http, connection.dialect, stop);
        if (!page)
            return fail(presentable(page.error(), connection.key));
        std::ranges::copy_if(page->names, std::back_inserter(names), is_chat_model);
        // The query is appended to the path as it is, so it must bring its own separator. An empty
        // one ends the loop.
        query = std::move(page->next_query);
    } while (!query.empty());
    return names;
}

Result<Client::Connection> Client::connection_for(ModelId model) const {
    const auto base_url = base_urls_.find(model.kind);
    if (base_url == base_urls_.end())
        return fail_because("the address of the provider '{}' is not known", kind_info(model.kind).name);
    // Empty for a provider that needs no key, in which case no key header is sent.
    TRY_ASSIGN(std::string key, key_for(model.kind));

    const Route route = route_for(model);
    // A copy, since the key is added to it and the dialect is shared.
    Headers headers = route.dialect.fixed_headers;
    if (!key.empty())
        headers.emplace_back(route.dialect.key_header, std::string(route.dialect.key_prefix) + key);
    if (model.kind == Kind::OpenCodeGo)
        headers.emplace_back("x-opencode-session", conversation_id_);
    // The key is moved only now, after its header has been built from it.
    return Connection{route.dialect, base_url->second + std::string(route.prefix), std::move(headers), std::move(key)};
}

// Control characters are looked for as unsigned bytes; as signed ones, bytes above 127 would be
// negative and refused too.
Result<std::string> Client::key_for(Kind kind) const {
    const std::string variable(kind_info(kind).key_variable);
    if (variable.empty())
        return std::string();
    // The environment is asked only when the hook returns nothing at all. An empty key from the
    // hook does not fall back and ends in the error below.
    std::optional<std::string> key = key_hook_(kind);
    if (!key)
        key = trim(env_value(variable.c_str()).value_or(""));
    if (key->empty())
        return fail_because("no API key: save one in the settings or set {}", variable);
    // A line break would let the key add headers of its own.
    if (std::ranges::any_of(*key, [](unsigned char byte) { return byte < ' '; }))
        return fail_because("the API key for {} contains a line break or another control character", variable);
    return std::move(*key);
}

} // namespace tarvelin::llm
