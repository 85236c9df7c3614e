/*
 * Translates a chat request into the JSON of the Messages protocol and the event stream of the
 * answer back into a reply. `chat_body` turns the history into turns of content blocks. `Decoder`
 * gathers the blocks of an answer under their stream index, and its `replay` renders them as the
 * array that `content_blocks` prefers over text and tool calls while the same user turn lasts.
 * `messages_dialect` bundles these functions with the paths, the headers and the paged model
 * listing.
 */
#include <algorithm>
#include <map>
#include <optional>

#include "base/text.h"
#include "llm/dialect.h"
#include "llm/http.h"

namespace tarvelin::llm {
namespace {

/// The protocol requires a limit; this is the largest that all current models accept.
constexpr int kMaxTokens = 32000;

JsonObject tool_use_block(std::string_view id, const ToolCall& call) {
    return {{"type", "tool_use"}, {"id", id}, {"name", call.name}, {"input", arguments_object(call)}};
}

// A replay array stands in for the whole message, so text and tool calls are built only when there
// is none. The result may be empty, as for a message with blank text and no calls.
JsonArray content_blocks(const ChatMessage& message, bool in_current_turn) {
    JsonArray blocks;
    if (message.role == Role::Tool) {
        blocks.push_back({{"type", "tool_result"}, {"tool_use_id", message.call_id}, {"content", message.text}});
        return blocks;
    }
    // Thinking is signed together with the system text, which may differ from turn to turn.
    if (in_current_turn) {
        if (Json replay = json_or_null(message.replay); replay.is_array())
            return std::move(replay.get_array());
    }
    // The API refuses text blocks that hold nothing but whitespace.
    if (!is_blank(message.text))
        blocks.push_back({{"type", "text"}, {"text", message.text}});
    for (const ToolCall& call : message.tool_calls)
        blocks.push_back(tool_use_block(call.id, call));
    return blocks;
}

JsonObject chat_body(ModelId model, const ChatRequest& request) {
    const auto& history = request.messages;
    // `base()` of the reverse hit points just past the last user message. For User, Assistant,
    // Tool it points to the Assistant message, so the last two are in the current turn. Without
    // any user message it is `begin()`, and the whole history counts as current.
    const auto current_turn =
        std::ranges::find(history.rbegin(), history.rend(), Role::User, &ChatMessage::role).base();
    JsonArray turns;
    for (auto message = history.begin(); message != history.end(); ++message) {
        // The protocol has no tool role: tool results travel as "user" content.
        append_to_turn(turns, message->role == Role::Assistant ? "assistant" : "user", "content",
                       content_blocks(*message, message >= current_turn));
    }
    JsonObject body{
        {"model", model.model}, {"max_tokens", kMaxTokens}, {"messages", std::move(turns)}, {"stream", true}};
    if (!request.system.empty())
        body["system"] = request.system;
    if (JsonArray tools = tool_list(request, "input_schema"); !tools.empty())
        body["tools"] = std::move(tools);
    return body;
}

class Decoder final : public StreamDecoder {
public:
    using StreamDecoder::StreamDecoder;

private:
    // `call` is the index of the tool call in the reply. When it is set, name and arguments are
    // kept there and `content` stays empty.
    struct Block {
        JsonObject content;
        std::optional<std::size_t> call;
    };

    // Event types that are not named here, such as pings, are ignored.
    Result<> read(JsonView event) override {
        const std::string_view type = event["type"].text();
        if (type == "message_start") {
            read_usage(event["message"]["usage"]);
        } else if (type == "content_block_start") {
            start_block(blocks_[event["index"].count()], event["content_block"]);
        } else if (type == "content_block_delta") {
            extend_block(blocks_[event["index"].count()], event["delta"]);
        } else if (type == "message_delta") {
            read_usage(event["usage"]);
            const std::string_view reason = event["delta"]["stop_reason"].text();
            // These reasons fail the answer even though its text has already gone to the sink.
            // Other reasons change nothing here; the answer counts as complete only at
            // `message_stop`.
            if (reason == "max_tokens" || reason == "refusal" || reason == "model_context_window_exceeded") {
                return ended_early(reason);
            }
        } else if (type == "message_stop") {
            mark_closed();
        }
        return {};
    }

    // The map yields the blocks in index order. Tool calls are rebuilt from the reply, because
    // their arguments arrived as pieces of text; `finish` has by then checked that these parse.
    Json replay() const override {
        JsonArray content;
        for (const auto& [index, block] : blocks_) {
            const Json value = block.content;
            const bool is_blank_text =
                JsonView(value)["type"].text() == "text" && is_blank(JsonView(value)["text"].text());
            if (block.call) {
                content.push_back(tool_use_block(call(*block.call).provider_id, call(*block.call)));
            } else if (!is_blank_text) {
                content.push_back(value);
            }
        }
        return content;
    }

    void start_block(Block& block, JsonView content) {
        if (content["type"].text() == "tool_use") {
            block.call = begin_call(content["id"].text(), content["name"].text());
        } else if (content.value().is_object()) {
            // The whole opening object is kept, so that `type` and fields unknown to this code
            // come back in the replay.
            block.content = content.value().get_object();
            add_text(content["text"].text());
        }
    }

    void extend_block(Block& block, JsonView delta) {
        if (block.call)
            add_arguments(*block.call, delta["partial_json"].text());
        add_text(delta["text"].text());
        add_reasoning(delta["thinking"].text());
        // The block must gather its deltas in full, since a thinking block is accepted back only
        // with its unaltered text and signature. Fields missing from the delta are skipped, so a
        // text block never gains an empty `thinking`.
        for (const std::string_view field : {"text", "thinking", "signature"}) {
            if (!delta[field])
                continue;
            Json& gathered = block.content[field];
            (gathered.is_string() ? gathered.get_string() : gathered.emplace_string()).append(delta[field].text());
        }
    }

    /// Later reports replace the counts that they name and leave the others.
    void read_usage(JsonView report) {
        if (!report.value().is_object())
            return;
        // With 10 input and 1 output tokens at the start and only 50 output tokens later, the
        // merged object says 10 and 50.
        for (const auto& field : report.value().get_object()) {
            if (!field.value().is_null())
                usage_.get_object()[field.key()] = field.value();
        }
        const JsonView usage = usage_;
        const std::uint64_t cached = usage["cache_read_input_tokens"].count();
        // `input_tokens` leaves out what was read from or written to the cache. A report of 100
        // input, 20 cache creation and 900 cache read tokens gives 1020 prompt tokens, 900 of them
        // cached.
        set_usage(
            {.prompt_tokens = usage["input_tokens"].count() + usage["cache_creation_input_tokens"].count() + cached,
             .completion_tokens = usage["output_tokens"].count(),
             .cached_tokens = cached,
             .reasoning_tokens = usage["output_tokens_details"]["thinking_tokens"].count()});
    }

    std::map<std::uint64_t, Block> blocks_;
    Json usage_ = JsonObject();
};

Result<ModelPage> read_models(JsonView page) {
    TRY_ASSIGN(ModelPage models, read_model_ids(page));
    // The query starts with `&` because `models_path` already carries one after its `?`.
    if (page["has_more"].flag())
        models.next_query = "&after_id=" + url_escape(page["last_id"].text());
    return models;
}

} // namespace

const Dialect& messages_dialect() {
    static const Dialect kDialect{
        .key_header = "x-api-key",
        .key_prefix = "",
        .fixed_headers = {{"anthropic-version", "2023-06-01"}},
        .chat_path = [](std::string_view) { return std::string("/messages"); },
        .chat_body = chat_body,
        .make_decoder = make_decoder<Decoder>,
        .models_path = "/models?limit=1000",
        .read_models = read_models,
    };
    return kDialect;
}

} // namespace tarvelin::llm
