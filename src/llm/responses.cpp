/*
 * Translates a chat request into the JSON of the Responses protocol and the event stream of the
 * answer back into a reply. The history becomes one flat list of input items, in which a message
 * may take several places. `Decoder` finds the tool call for an event by its output index and
 * collects the finished items. If they can be sent back, `replay` returns them, and `append_items`
 * later puts them in place of the message's text and calls.
 */
#include <algorithm>
#include <map>

#include "llm/dialect.h"

namespace tarvelin::llm {
namespace {

void append_items(JsonArray& input, const ChatMessage& message) {
    if (message.role == Role::Tool) {
        input.push_back({{"type", "function_call_output"}, {"call_id", message.call_id}, {"output", message.text}});
        return;
    }
    // The replayed items already contain the text and the calls, so going on would send both
    // twice.
    if (const Json replay = json_or_null(message.replay); replay.is_array()) {
        input.insert(input.end(), replay.get_array().begin(), replay.get_array().end());
        return;
    }
    if (!message.text.empty()) {
        input.push_back({{"role", message.role == Role::User ? "user" : "assistant"}, {"content", message.text}});
    }
    for (const ToolCall& call : message.tool_calls) {
        input.push_back(
            {{"type", "function_call"}, {"call_id", call.id}, {"name", call.name}, {"arguments", call.arguments}});
    }
}

JsonObject chat_body(ModelId model, const ChatRequest& request) {
    JsonArray input;
    for (const ChatMessage& message : request.messages)
        append_items(input, message);
    // With `store` off the provider keeps no conversation, so each request carries the whole
    // history.
    JsonObject body{{"model", model.model}, {"input", std::move(input)}, {"stream", true}, {"store", false}};
    if (!request.system.empty())
        body["instructions"] = request.system;
    JsonArray tools = tool_list(request, "parameters");
    for (Json& tool : tools) {
        tool.get_object()["type"] = "function";
        // Strict mode would make every optional property required.
        tool.get_object()["strict"] = false;
    }
    if (!tools.empty())
        body["tools"] = std::move(tools);
    return body;
}

class Decoder final : public StreamDecoder {
public:
    using StreamDecoder::StreamDecoder;

private:
    Result<> read(JsonView event) override {
        const std::string_view type = event["type"].text();
        const std::uint64_t index = event["output_index"].count();
        const JsonView response = event["response"];
        if (type == "response.output_text.delta" || type == "response.refusal.delta") {
            add_text(event["delta"].text());
        } else if (type == "response.reasoning_summary_text.delta") {
            add_reasoning(event["delta"].text());
        } else if (type == "response.output_item.added") {
            // An item is read when it is added and again when it is done; only the done form goes
            // into `items_`, as the earlier one may lack its content.
            read_item(index, event["item"]);
        } else if (type == "response.function_call_arguments.delta" && calls_.contains(index)) {
            add_arguments(calls_[index], event["delta"].text());
        } else if (type == "response.output_item.done") {
            read_item(index, event["item"]);
            items_.push_back(event["item"].value());
        } else if (type == "response.completed") {
            // This one event brings both the token counts and the end, so the decoder goes
            // straight to closed.
            read_usage(response["usage"]);
            mark_closed();
        } else if (type == "response.incomplete") {
            return ended_early(response["incomplete_details"]["reason"].text());
        } else if (type == "response.failed") {
            return ended_early(provider_message(response));
        }
        return {};
    }

    Json replay() const override {
        // Nothing is stored at the provider, so it cannot look up reasoning that it did not hand out.
        const bool withheld = std::ranges::any_of(
            items_, [](JsonView item) { return item["type"].text() == "reasoning" && !item["encrypted_content"]; });
        // One withheld reasoning item rules out the whole replay. With null, `finish` sets no
        // replay, and the next request is built from the message's text and calls.
        if (withheld || items_.empty())
            return nullptr;
        return items_;
    }

    // Safe to run twice for one item: the call is begun at first sight only, even if that is the
    // done event.
    void read_item(std::uint64_t index, JsonView item) {
        if (item["type"].text() != "function_call")
            return;
        if (!calls_.contains(index))
            calls_[index] = begin_call(item["call_id"].text(), item["name"].text());
        // The whole arguments replace the pieces gathered so far. After the pieces `{"a":` and
        // `1}`, a done item with `{"a":1}` leaves one copy, not two. An item without arguments
        // leaves the pieces alone.
        if (const std::string_view whole = item["arguments"].text(); !whole.empty())
            call(calls_[index]).arguments = whole;
    }

    void read_usage(JsonView usage) {
        // Here `input_tokens` already includes the cached ones, so nothing is added up.
        set_usage({.prompt_tokens = usage["input_tokens"].count(),
                   .completion_tokens = usage["output_tokens"].count(),
                   .cached_tokens = usage["input_tokens_details"]["cached_tokens"].count(),
                   .reasoning_tokens = usage["output_tokens_details"]["reasoning_tokens"].count()});
    }

    std::map<std::uint64_t, std::size_t> calls_; ///< By output index.
    JsonArray items_;
};

} // namespace

const Dialect& responses_dialect() {
    static const Dialect kDialect{
        .chat_path = [](std::string_view) { return std::string("/responses"); },
        .chat_body = chat_body,
        .make_decoder = make_decoder<Decoder>,
    };
    return kDialect;
}

} // namespace tarvelin::llm
