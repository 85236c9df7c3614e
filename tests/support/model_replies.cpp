/*
 * Builds the bodies a scripted server sends in place of a model provider. The chat replies are
 * first made as a list of JSON events, which event_stream then frames as server-sent events; the
 * model listing is one plain JSON object.
 */
#include "support/model_replies.h"

#include "base/json.h"

#include <fmt/format.h>

namespace tarvelin::test {
namespace {

std::string delta_event(const JsonObject& delta) {
    return fmt::format(R"({{"choices":[{{"index":0,"delta":{}}}]}})", to_compact_json(delta));
}

std::vector<std::string> text_events(std::string_view text) {
    std::vector<std::string> events;
    while (!text.empty()) {
        // The search starts at 1, so a leading space stays with the word after it: "Hi to you"
        // gives "Hi", " to", " you". Joining the pieces restores the text exactly, and when no
        // space is left the rest is the last piece.
        const std::string_view word = text.substr(0, text.find(' ', 1));
        events.push_back(delta_event({{"content", word}}));
        text.remove_prefix(word.size());
    }
    return events;
}

} // namespace

// The blank line after each entry is what ends an event. An entry must hold no line break, because
// "data: " is put before its first line only.
std::string event_stream(const std::vector<std::string>& data) {
    std::string stream;
    for (const std::string& event : data)
        stream += fmt::format("data: {}\n\n", event);
    return stream;
}

ScriptedReply chat_reply(const std::string& text, const std::vector<ScriptedCall>& calls) {
    std::vector<std::string> events = text_events(text);
    for (std::size_t index = 0; index < calls.size(); ++index) {
        JsonObject delta;
        // Each call travels whole in an event of its own, under the ids call_0, call_1 and so on,
        // with its arguments as one JSON string.
        delta["tool_calls"].emplace_array().push_back(
            {{"index", index},
             {"id", fmt::format("call_{}", index)},
             {"function", {{"name", calls[index].name}, {"arguments", calls[index].arguments}}}});
        events.push_back(delta_event(delta));
    }
    events.push_back(fmt::format(R"({{"choices":[{{"index":0,"delta":{{}},"finish_reason":"{}"}}]}})",
                                 calls.empty() ? "stop" : "tool_calls"));
    events.emplace_back(R"({"choices":[],"usage":{"prompt_tokens":1200,"completion_tokens":34}})");
    events.emplace_back("[DONE]");
    return {.body = event_stream(events)};
}

// Leaves out the finish reason, the usage and "[DONE]", so that nothing in the stream tells the
// client the reply is over.
ScriptedReply stalled_chat_reply(const std::string& text) {
    return {.body = event_stream(text_events(text)), .ending = ScriptedReply::Ending::Stalled};
}

ScriptedReply model_listing(const std::vector<std::string>& names) {
    JsonArray models;
    for (const std::string& name : names)
        models.push_back(JsonObject{{"id", name}});
    return {.body = to_compact_json(JsonObject{{"data", std::move(models)}})};
}

} // namespace tarvelin::test
