/*
 * Holds what the decoders of all protocols share. `feed` filters out the end marker and errors and
 * passes other events to the subclass's `read`, which calls back into `add_text`, `begin_call` and
 * the like to grow the reply and inform the sink. `finish` then checks the reply and hands it out.
 */
#include "llm/stream_decoder.h"

#include <random>

#include "base/json.h"
#include "base/text.h"
#include "llm/dialect.h"

namespace tarvelin::llm {
namespace {

/// Nine letters or digits: the one shape of call id that every provider accepts.
std::string new_call_id() {
    constexpr std::string_view kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::random_device random;
    std::string id(9, '0');
    for (char& letter : id)
        letter = kAlphabet[random() % kAlphabet.size()];
    return id;
}

} // namespace

Result<> StreamDecoder::feed(std::string_view data) {
    // The marker is not JSON, so it has to be caught before parsing.
    if (data == "[DONE]") {
        mark_closed();
        return {};
    }
    const auto parsed = parse_json(data);
    if (!parsed)
        return fail_because("the answer could not be read: {}", data);
    const JsonView event = *parsed;
    // Checked before the start is reported, so an error as the first event leaves `started()`
    // false.
    if (event["error"] || event["type"].text() == "error") {
        const std::string_view message = provider_message(event);
        return fail_because("{}", message.empty() ? data : message);
    }
    if (!started()) {
        progress_ = Progress::Streaming;
        sink_(StreamStart{});
    }
    return read(event);
}

// Moves the reply out, so it can succeed only once per decoder.
Result<ChatReply> StreamDecoder::finish() {
    if (!complete())
        return fail_because("the connection closed before the answer was complete");
    for (ToolCall& call : reply_.message.tool_calls) {
        // Must come before the parse, which an empty text would fail: a call without arguments
        // becomes one with an empty object.
        if (is_blank(call.arguments))
            call.arguments = "{}";
        if (!parse_json(call.arguments))
            return fail_because("the arguments for the tool '{}' are not valid JSON", call.name);
    }
    if (!reply_.message.tool_calls.empty()) {
        if (const Json data = replay(); !data.is_null())
            reply_.message.replay = to_compact_json(data);
    }
    return std::move(reply_);
}

void StreamDecoder::add_text(std::string_view text) {
    if (text.empty())
        return;
    reply_.message.text += text;
    sink_(TextChunk{text});
}

void StreamDecoder::add_reasoning(std::string_view text) {
    if (!text.empty())
        sink_(ReasoningChunk{text});
}

// An index is returned because a reference into the vector would not survive the next `push_back`.
std::size_t StreamDecoder::begin_call(std::string_view provider_id, std::string_view name) {
    auto& calls = reply_.message.tool_calls;
    calls.push_back(
        {.id = new_call_id(), .name = std::string(name), .arguments = {}, .provider_id = std::string(provider_id)});
    sink_(ToolCallChunk{calls.back().id, name, {}});
    return calls.size() - 1;
}

void StreamDecoder::add_arguments(std::size_t index, std::string_view piece) {
    if (piece.empty())
        return;
    ToolCall& growing = call(index);
    growing.arguments += piece;
    // The chunk carries all arguments so far, not just the new piece.
    sink_(ToolCallChunk{growing.id, growing.name, growing.arguments});
}

Result<> StreamDecoder::ended_early(std::string_view reason) {
    return fail_because("the model stopped before the answer was complete ({})", reason);
}

} // namespace tarvelin::llm
