
/*
 * Turns chat requests into generateContent bodies and decodes the events streamed back. The
 * dialect at the end hands these functions to the caller as a table of pointers. While decoding,
 * the raw parts of the answer are collected and offered as its replay; a message whose replay is a
 * JSON array is later sent as exactly those parts, so signatures within them survive. Other
 * messages are rebuilt from their text and tool calls.
 */
#include <algorithm>
#include <set>

#include "base/text.h"
#include "llm/dialect.h"
#include "llm/http.h"

namespace tarvelin::llm {
namespace {

JsonArray message_parts(const ChatMessage& message) {
    // A replay replaces text and calls together, so neither is sent twice. Text that is no JSON
    // array falls through to the rebuilding below.
    if (Json replay = json_or_null(message.replay); replay.is_array())
        return std::move(replay.get_array());
    JsonArray parts;
    if (!message.text.empty())
        parts.push_back(JsonObject{{"text", message.text}});
    for (const ToolCall& call : message.tool_calls) {
        // The documented stand-in for the signature that another model's call cannot have.
        parts.push_back({{"functionCall", {{"name", call.name}, {"args", arguments_object(call)}}},
                         {"thoughtSignature", "skip_thought_signature_validator"}});
    }
    return parts;
}

// A tool's result goes back as one functionResponse part, matched by name and, if `with_id`, by
// the call's id as well.
JsonArray response_parts(const ChatMessage& message, bool with_id) {
    JsonObject response{{"name", message.tool_name}, {"response", JsonObject{{"output", message.text}}}};
    if (with_id)
        response["id"] = message.call_id;
    JsonArray parts;
    parts.push_back(JsonObject{{"functionResponse", std::move(response)}});
    return parts;
}

JsonArray conversation(const std::vector<ChatMessage>& messages) {
    JsonArray turns;
    // Ids seen in calls so far. A result carries its id only if an earlier or the same message has
    // a call with that provider id; an id from elsewhere is left out.
    std::set<std::string_view> provider_ids;
    for (const ChatMessage& message : messages) {
        for (const ToolCall& call : message.tool_calls)
            provider_ids.insert(call.provider_id);
        // Tool results count as "user", so two results after one answer with two calls form a
        // single turn of two parts, as alternating roles demand. A message without parts adds no
        // turn.
        append_to_turn(turns, message.role == Role::Assistant ? "model" : "user", "parts",
                       message.role == Role::Tool ? response_parts(message, provider_ids.contains(message.call_id))
                                                  : message_parts(message));
    }
    return turns;
}

JsonObject chat_body(ModelId /*model*/, const ChatRequest& request) {
    JsonObject body{{"contents", conversation(request.messages)}};
    if (!request.system.empty()) {
        body["systemInstruction"].emplace_object()["parts"].emplace_array().push_back(
            JsonObject{{"text", request.system}});
    }
    // "parameters" takes only a subset of JSON Schema, without "additionalProperties".
    if (JsonArray tools = tool_list(request, "parametersJsonSchema"); !tools.empty())
        body["tools"].emplace_array().push_back(JsonObject{{"functionDeclarations", std::move(tools)}});
    return body;
}

class Decoder final : public StreamDecoder {
public:
    using StreamDecoder::StreamDecoder;

private:
    // Content and usage are read before the finish reason, because one event may carry all three.
    // An event without a reason leaves the stream open; "STOP" alone completes it, and another
    // reason, such as "MAX_TOKENS", ends it as an error.
    Result<> read(JsonView event) override {
        if (const JsonView blocked = event["promptFeedback"]["blockReason"])
            return ended_early(blocked.text());
        const JsonView candidate = event["candidates"].first();
        for (const JsonView part : candidate["content"]["parts"].items())
            read_part(part);
        if (const JsonView usage = event["usageMetadata"])
            read_usage(usage);
        const std::string_view reason = candidate["finishReason"].text();
        if (reason.empty())
            return {};
        if (reason != "STOP")
            return ended_early(reason);
        mark_complete();
        return {};
    }

    Json replay() const override { return parts_; }

    void read_part(JsonView part) {
        const JsonView function = part["functionCall"];
        const std::string_view text = part["text"].text();
        if (function) {
            const std::size_t index = begin_call(function["id"].text(), function["name"].text());
            // Arguments arrive as a JSON value, not as text in pieces, and are turned into text
            // for the call.
            if (function["args"])
                add_arguments(index, to_compact_json(function["args"].value()));
        } else if (part["thought"].flag()) {
            add_reasoning(text);
        } else {
            add_text(text);
        }
        // A part with nothing but a signature is kept too, since the replay must return it. Empty
        // parts without one are dropped.
        if (function || !text.empty() || part["thoughtSignature"])
            parts_.push_back(part.value());
    }

    // Thoughts are counted apart from the candidates, so they are added: 100 candidate tokens and
    // 40 thought tokens give 140 completion tokens, 40 of them reasoning.
    void read_usage(JsonView usage) {
        const std::uint64_t thoughts = usage["thoughtsTokenCount"].count();
        set_usage({.prompt_tokens = usage["promptTokenCount"].count(),
                   .completion_tokens = usage["candidatesTokenCount"].count() + thoughts,
                   .cached_tokens = usage["cachedContentTokenCount"].count(),
                   .reasoning_tokens = thoughts});
    }

    JsonArray parts_;
};

Result<ModelPage> read_models(JsonView page) {
    if (!page.value().is_object())
        return fail_because("the answer is not a list of models");
    ModelPage models;
    for (const JsonView model : page["models"].items()) {
        const bool chats = std::ranges::any_of(model["supportedGenerationMethods"].items(),
                                               [](JsonView method) { return method.text() == "generateContent"; });
        const std::string_view name = model["name"].text();
        // "models/abc" is listed as "abc", because chat_path puts "/models/" in front again. A
        // name without the prefix stays as it is.
        if (chats)
            models.names.emplace_back(strip_prefix(name, "models/").value_or(name));
    }
    if (const std::string_view token = page["nextPageToken"].text(); !token.empty()) {
        // It can start with "&" because models_path already has a query. The token "a/b" gives
        // "&pageToken=a%2Fb".
        models.next_query = "&pageToken=" + url_escape(token);
    }
    return models;
}

} // namespace

const Dialect& generate_content_dialect() {
    static const Dialect kDialect{
        .key_header = "x-goog-api-key",
        .key_prefix = "",
        .chat_path =
            [](std::string_view model) { return "/models/" + url_escape(model) + ":streamGenerateContent?alt=sse"; },
        .chat_body = chat_body,
        .make_decoder = make_decoder<Decoder>,
        .models_path = "/models?pageSize=1000",
        .read_models = read_models,
    };
    return kDialect;
}

} // namespace tarvelin::llm
