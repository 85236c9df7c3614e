
/*
 * Puts a conversation into the chat-completions wire format and reads the streamed answer back. On
 * the way out, the history becomes a list of role-tagged messages, wrapped with the model name and
 * the tools into one JSON body. On the way in, a decoder gets one parsed event at a time and
 * passes text, reasoning, tool-call pieces and token counts to its base class. Reasoning fields
 * that the model wants back are gathered along the way and merged into its message on a later
 * request. The dialect at the end is what ties both directions to the client.
 */
#include <map>

#include "llm/dialect.h"

namespace tarvelin::llm {
namespace {

JsonObject assistant_message(Kind kind, const ChatMessage& message) {
    JsonObject out{{"role", "assistant"}, {"content", message.text}};
    if (message.tool_calls.empty())
        return out;

    JsonArray calls;
    for (const ToolCall& call : message.tool_calls) {
        calls.push_back({{"id", call.id},
                         {"type", "function"},
                         {"function", {{"name", call.name}, {"arguments", call.arguments}}}});
    }
    out["tool_calls"] = std::move(calls);
    // A message that only calls tools carries null content rather than an empty string.
    if (message.text.empty())
        out["content"] = nullptr;
    // DeepSeek insists on the field even for calls that another model made.
    if (kind == Kind::DeepSeek)
        out["reasoning_content"] = "";
    // Merged last, so a replayed reasoning_content replaces the empty one set above. Replay text
    // that is not a JSON object adds nothing.
    if (const Json replay = json_or_null(message.replay); replay.is_object()) {
        for (const auto& field : replay.get_object())
            out[field.key()] = field.value();
    }
    return out;
}

JsonArray conversation(Kind kind, const ChatRequest& request) {
    JsonArray out;
    if (!request.system.empty())
        out.push_back({{"role", "system"}, {"content", request.system}});
    // Starting as User means a conversation that opens with a user message gets no filler.
    Role previous = Role::User;
    for (const ChatMessage& message : request.messages) {
        switch (message.role) {
        case Role::User:
            // Mistral refuses a user message directly after a tool result.
            if (kind == Kind::Mistral && previous == Role::Tool) {
                // For Mistral, tool then user goes out as tool, assistant "(interrupted)", user.
                out.push_back({{"role", "assistant"}, {"content", "(interrupted)"}});
            }
            out.push_back({{"role", "user"}, {"content", message.text}});
            break;
        case Role::Assistant: out.push_back(assistant_message(kind, message)); break;
        case Role::Tool:
            out.push_back({{"role", "tool"}, {"tool_call_id", message.call_id}, {"content", message.text}});
            break;
        }
        previous = message.role;
    }
    return out;
}

JsonObject chat_body(ModelId model, const ChatRequest& request) {
    JsonObject body{{"model", model.model}, {"messages", conversation(model.kind, request)}, {"stream", true}};
    const bool refuses_stream_options = model.kind == Kind::Cohere || model.kind == Kind::Mistral;
    if (!refuses_stream_options)
        body["stream_options"] = JsonObject{{"include_usage", true}};
    // Each definition is moved into the "function" member of its wrapper, and the "tools" field is
    // left out when there are none.
    JsonArray tools = tool_list(request, "parameters");
    for (Json& tool : tools)
        tool = JsonObject{{"type", "function"}, {"function", std::move(tool)}};
    if (!tools.empty())
        body["tools"] = std::move(tools);
    return body;
}

class Decoder final : public StreamDecoder {
public:
    using StreamDecoder::StreamDecoder;

private:
    Result<> read(JsonView event) override {
        // The event that carries the usage may have an empty choices list, so the reads below must
        // cope with a choice that is absent.
        const JsonView choice = event["choices"].first();
        // The delta is read before the finish reason, because one event can hold both the last
        // text and the reason.
        read_delta(choice["delta"]);
        // Providers put the counts in one of three places: the event itself, under x_groq, or
        // inside the choice.
        for (const JsonView usage : {event["usage"], event["x_groq"]["usage"], choice["usage"]}) {
            if (usage)
                read_usage(usage);
        }
        const std::string_view reason = choice["finish_reason"].text();
        if (reason == "length" || reason == "content_filter" || reason == "error")
            return ended_early(reason);
        if (!reason.empty())
            mark_complete();
        return {};
    }

    // The result is what assistant_message merges back in. Reasoning that came under the plain
    // "reasoning" key is shown but not kept here.
    Json replay() const override {
        JsonObject fields;
        if (!reasoning_content_.empty())
            fields["reasoning_content"] = reasoning_content_;
        if (!reasoning_details_.empty())
            fields["reasoning_details"] = reasoning_details_;
        return fields;
    }

    void read_delta(JsonView delta) {
        const std::string_view reasoning = delta["reasoning_content"].text();
        reasoning_content_ += reasoning;
        // Only one of the two keys is used, so a provider that sends the same reasoning under both
        // does not have it shown twice.
        add_reasoning(reasoning.empty() ? delta["reasoning"].text() : reasoning);
        for (const JsonView detail : delta["reasoning_details"].items())
            reasoning_details_.push_back(detail.value());
        // Content is either a string or a list of parts; the loop below handles the list.
        add_text(delta["content"].text());
        for (const JsonView part : delta["content"].items())
            add_text(part["text"].text());
        for (const JsonView piece : delta["tool_calls"].items())
            read_call(piece);
    }

    void read_call(JsonView piece) {
        const std::string_view id = piece["id"].text();
        const std::string_view name = piece["function"]["name"].text();
        // The slot holds the number that begin_call gave the call. Example: index 0 with id "a",
        // then index 0 with id "b", begins two calls, and a later piece at index 0 without an id
        // continues "b".
        const auto [slot, is_new_index] = calls_.try_emplace(piece["index"].count());
        // Some providers send every call whole under one index; then only the id tells them apart.
        if (is_new_index || (!id.empty() && id != call(slot->second).provider_id))
            slot->second = begin_call(id, name);
        // A name may come after the first piece. It is set once and not appended, so a repeated
        // name does no harm.
        if (call(slot->second).name.empty())
            call(slot->second).name = name;
        // Arguments come as fragments of JSON text or as one finished object, which is turned into
        // text first.
        const JsonView arguments = piece["function"]["arguments"];
        if (arguments.value().is_object()) {
            add_arguments(slot->second, to_compact_json(arguments.value()));
        } else {
            add_arguments(slot->second, arguments.text());
        }
    }

    void read_usage(JsonView usage) {
        // The cached count has two spellings; the second is used only when the first is absent.
        const JsonView cached = usage["prompt_tokens_details"]["cached_tokens"];
        set_usage({.prompt_tokens = usage["prompt_tokens"].count(),
                   .completion_tokens = usage["completion_tokens"].count(),
                   .cached_tokens = (cached ? cached : usage["prompt_cache_hit_tokens"]).count(),
                   .reasoning_tokens = usage["completion_tokens_details"]["reasoning_tokens"].count()});
    }

    std::map<std::uint64_t, std::size_t> calls_; ///< By the provider's index.
    std::string reasoning_content_;
    JsonArray reasoning_details_;
};

} // namespace

const Dialect& chat_completions_dialect() {
    static const Dialect kDialect{
        .chat_path = [](std::string_view) { return std::string("/chat/completions"); },
        .chat_body = chat_body,
        .make_decoder = make_decoder<Decoder>,
    };
    return kDialect;
}

} // namespace tarvelin::llm
