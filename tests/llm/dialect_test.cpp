/*
 * Checks that four wire protocols lead to one and the same answer, and that a history is written
 * back in the form each of them expects. Each `Conversation` constant holds the events a server
 * streams and the request that must follow once both calls have results. `DialectTest::play`
 * streams the events and builds the history from the parsed answer, and `request_body` sends a
 * history and returns what the server received. The tests combine the two, so parsing and writing
 * are checked against the same data.
 */
#include "base/json.h"
#include "base/text.h"
#include "llm/local_provider.h"
#include "support/model_replies.h"
#include "support/results.h"

namespace tarvelin::llm {
namespace {

using test::must;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

/// One answer in one protocol: signed reasoning, "Grüß dich", calls of read and compile, usage.
struct Conversation {
    // Provider and model as `ask` takes them, joined by "::".
    std::string spec;
    // Where the scripted reply is registered, so a request sent to another path does not get this
    // answer.
    std::string target;
    std::pair<std::string, std::string> key_header;
    // The data of each event. An entry may span lines, which `awkward_stream` turns into several
    // data lines of one event.
    std::vector<std::string> events;
    std::size_t closing_events; ///< Without these last ones the answer is not complete.
    std::string follow_up;      ///< The request that carries the two results.
};

// The arguments of the first call arrive in two pieces with the second call starting in between,
// so pieces must be joined by index: `{"path":` and `"a"}` give `{"path":"a"}`. The later piece
// has an empty id, which must not replace "own_a". The second call never gets arguments and is
// sent back with "{}". The three closing events are the finish reason, the usage and "[DONE]".
const Conversation kChatCompletions{
    "deepseek::m",
    "/chat/completions",
    {"authorization", "Bearer sk-secret"},
    {R"({"choices":[{"index":0,"delta":{"role":"assistant","content":null,"reasoning_content":"SIGNED"}}]})",
     R"({"choices":[{"index":0,"delta":{"content":"Grüß"}}],"usage":null})",
     R"({"choices":[{"index":0,"delta":{"content":" dich"}}]})",
     R"({"choices":[{"index":0,"delta":{"tool_calls":[{"index":0,"id":"own_a","type":"function",
         "function":{"name":"read","arguments":"{\"path\":"}}]}}]})",
     R"({"choices":[{"index":0,"delta":{"tool_calls":[{"index":1,"id":"own_b","type":"function",
         "function":{"name":"compile","arguments":""}}]}}]})",
     R"({"choices":[{"index":0,"delta":{"tool_calls":[{"index":0,"id":"","function":{"arguments":"\"a\"}"}}]}}]})",
     R"({"choices":[{"index":0,"delta":{},"finish_reason":"tool_calls"}]})",
     R"({"choices":[],"usage":{"prompt_tokens":100,"completion_tokens":20,
         "prompt_tokens_details":{"cached_tokens":60},"completion_tokens_details":{"reasoning_tokens":5}}})",
     "[DONE]"},
    3,
    R"({"model":"m","stream":true,"stream_options":{"include_usage":true},
        "tools":[{"type":"function","function":{"name":"read","description":"Reads",
                  "parameters":{"type":"object","additionalProperties":false}}}],
        "messages":[{"role":"system","content":"Be brief"},{"role":"user","content":"Hi"},
          {"role":"assistant","content":"Grüß dich","reasoning_content":"SIGNED","tool_calls":[
            {"id":"own_a","type":"function","function":{"name":"read","arguments":"{\"path\":\"a\"}"}},
            {"id":"own_b","type":"function","function":{"name":"compile","arguments":"{}"}}]},
          {"role":"tool","tool_call_id":"own_a","content":"one"},
          {"role":"tool","tool_call_id":"own_b","content":"two"}]})"};

// Text and arguments come twice, first as deltas and then whole in the "done" item, and must not
// be doubled. The encrypted content stands only in the "done" form of the reasoning item, and the
// final event has an empty output, so the items to send back have to be collected along the way.
// They return unchanged, including that the first call has an "id" and the second has none.
const Conversation kResponses{
    "openai::m",
    "/responses",
    {"authorization", "Bearer sk-secret"},
    {R"({"type":"response.created","response":{"id":"r","output":[]}})",
     R"({"type":"response.output_item.added","output_index":0,"item":{"type":"reasoning","id":"rs","summary":[]}})",
     R"({"type":"response.output_item.done","output_index":0,
         "item":{"type":"reasoning","id":"rs","summary":[],"encrypted_content":"SIGNED"}})",
     R"({"type":"response.output_item.added","output_index":1,
         "item":{"type":"message","role":"assistant","content":[{"type":"output_text","text":""}]}})",
     R"({"type":"response.output_text.delta","output_index":1,"content_index":0,"delta":"Grüß"})",
     R"({"type":"response.output_text.delta","output_index":1,"content_index":0,"delta":" dich"})",
     R"({"type":"response.output_item.done","output_index":1,
         "item":{"type":"message","role":"assistant","content":[{"type":"output_text","text":"Grüß dich"}]}})",
     R"({"type":"response.output_item.added","output_index":2,
         "item":{"type":"function_call","id":"fc","call_id":"own_a","name":"read","arguments":""}})",
     R"({"type":"response.function_call_arguments.delta","output_index":2,"delta":"{\"path\":\"a\"}"})",
     R"({"type":"response.output_item.done","output_index":2,
         "item":{"type":"function_call","id":"fc","call_id":"own_a","name":"read","arguments":"{\"path\":\"a\"}"}})",
     R"({"type":"response.output_item.added","output_index":3,
         "item":{"type":"function_call","call_id":"own_b","name":"compile","arguments":""}})",
     R"({"type":"response.output_item.done","output_index":3,
         "item":{"type":"function_call","call_id":"own_b","name":"compile","arguments":"{}"}})",
     R"({"type":"response.completed","response":{"output":[],"error":null,"usage":{"input_tokens":100,
         "output_tokens":20,"input_tokens_details":{"cached_tokens":60},"output_tokens_details":{"reasoning_tokens":5}}}})"},
    1,
    R"({"model":"m","stream":true,"store":false,"instructions":"Be brief",
        "tools":[{"type":"function","name":"read","description":"Reads","strict":false,
                  "parameters":{"type":"object","additionalProperties":false}}],
        "input":[{"role":"user","content":"Hi"},
          {"type":"reasoning","id":"rs","summary":[],"encrypted_content":"SIGNED"},
          {"type":"message","role":"assistant","content":[{"type":"output_text","text":"Grüß dich"}]},
          {"type":"function_call","id":"fc","call_id":"own_a","name":"read","arguments":"{\"path\":\"a\"}"},
          {"type":"function_call","call_id":"own_b","name":"compile","arguments":"{}"},
          {"type":"function_call_output","call_id":"own_a","output":"one"},
          {"type":"function_call_output","call_id":"own_b","output":"two"}]})"};

// The input is reported in parts: 30 new, 10 written to the cache and 60 read from it make the 100
// that the test expects. The closing usage replaces the output count of 1 with 20, while its null
// input leaves the earlier figures standing. The thinking block has no text but must be returned
// for its signature. Both results go into a single user message.
const Conversation kMessages{
    "anthropic::m",
    "/messages",
    {"x-api-key", "sk-secret"},
    {R"({"type":"message_start","message":{"role":"assistant","content":[],"usage":{"input_tokens":30,
         "cache_creation_input_tokens":10,"cache_read_input_tokens":60,"output_tokens":1}}})",
     R"({"type":"content_block_start","index":0,"content_block":{"type":"thinking","thinking":""}})",
     R"({"type":"content_block_delta","index":0,"delta":{"type":"signature_delta","signature":"SIGNED"}})",
     R"({"type":"content_block_stop","index":0})", R"({"type":"ping"})",
     R"({"type":"content_block_start","index":1,"content_block":{"type":"text","text":""}})",
     R"({"type":"content_block_delta","index":1,"delta":{"type":"text_delta","text":"Grüß"}})",
     R"({"type":"content_block_delta","index":1,"delta":{"type":"text_delta","text":" dich"}})",
     R"({"type":"content_block_stop","index":1})",
     R"({"type":"content_block_start","index":2,"content_block":{"type":"tool_use","id":"own_a","name":"read","input":{}}})",
     R"({"type":"content_block_delta","index":2,"delta":{"type":"input_json_delta","partial_json":"{\"path\":"}})",
     R"({"type":"content_block_delta","index":2,"delta":{"type":"input_json_delta","partial_json":"\"a\"}"}})",
     R"({"type":"content_block_stop","index":2})",
     R"({"type":"content_block_start","index":3,
         "content_block":{"type":"tool_use","id":"own_b","name":"compile","input":{}}})",
     R"({"type":"content_block_stop","index":3})",
     R"({"type":"message_delta","delta":{"stop_reason":"tool_use"},
         "usage":{"input_tokens":null,"output_tokens":20,"output_tokens_details":{"thinking_tokens":5}}})",
     R"({"type":"message_stop"})"},
    1,
    R"({"model":"m","stream":true,"max_tokens":32000,"system":"Be brief",
        "tools":[{"name":"read","description":"Reads","input_schema":{"type":"object","additionalProperties":false}}],
        "messages":[{"role":"user","content":[{"type":"text","text":"Hi"}]},
          {"role":"assistant","content":[{"type":"thinking","thinking":"","signature":"SIGNED"},
            {"type":"text","text":"Grüß dich"},{"type":"tool_use","id":"own_a","name":"read","input":{"path":"a"}},
            {"type":"tool_use","id":"own_b","name":"compile","input":{}}]},
          {"role":"user","content":[{"type":"tool_result","tool_use_id":"own_a","content":"one"},
            {"type":"tool_result","tool_use_id":"own_b","content":"two"}]}]})"};

// Thinking is counted apart from the visible output here, so 15 and 5 make the expected 20. The
// second call has neither id nor arguments: its result is sent back without an id, although the
// parsed call reads "{}". The parts return as they came, with "Grüß" and " dich" still separate
// and the signature beside its call, but the empty text part of the last event is dropped.
const Conversation kGenerateContent{
    "gemini::m",
    "/models/m:streamGenerateContent?alt=sse",
    {"x-goog-api-key", "sk-secret"},
    {R"({"candidates":[{"content":{"role":"model","parts":[{"text":"Hm","thought":true},{"text":"Grüß"}]}}]})",
     R"({"candidates":[{"content":{"role":"model","parts":[{"text":" dich"},
         {"functionCall":{"id":"own_a","name":"read","args":{"path":"a"}},"thoughtSignature":"SIGNED"},
         {"functionCall":{"name":"compile"}}]}}]})",
     R"({"candidates":[{"content":{"role":"model","parts":[{"text":""}]},"finishReason":"STOP"}],"usageMetadata":
         {"promptTokenCount":100,"cachedContentTokenCount":60,"candidatesTokenCount":15,"thoughtsTokenCount":5}})"},
    1,
    R"({"systemInstruction":{"parts":[{"text":"Be brief"}]},
        "tools":[{"functionDeclarations":[{"name":"read","description":"Reads",
                  "parametersJsonSchema":{"type":"object","additionalProperties":false}}]}],
        "contents":[{"role":"user","parts":[{"text":"Hi"}]},
          {"role":"model","parts":[{"text":"Hm","thought":true},{"text":"Grüß"},{"text":" dich"},
            {"functionCall":{"id":"own_a","name":"read","args":{"path":"a"}},"thoughtSignature":"SIGNED"},
            {"functionCall":{"name":"compile"}}]},
          {"role":"user","parts":[{"functionResponse":{"id":"own_a","name":"read","response":{"output":"one"}}},
            {"functionResponse":{"name":"compile","response":{"output":"two"}}}]}]})"};

const std::array kConversations{&kChatCompletions, &kResponses, &kMessages, &kGenerateContent};

/// With CRLF, comments and events of several lines, as servers may send them.
std::string awkward_stream(std::span<const std::string> events) {
    // The comment block carries no data and must not count as an event. The name "any" fits none
    // of the protocols, so the kind of event has to come from the JSON. Further data lines have no
    // space after the colon; a reader joins them with a newline, which JSON allows between its
    // tokens.
    std::string stream;
    for (const std::string& event : events)
        stream += ": keep-alive\r\n\r\nevent: any\r\ndata: " + replace_all(event, "\n", "\r\ndata:") + "\r\n\r\n";
    return stream;
}

class DialectTest : public LocalProvider {
protected:
    /// The history after the conversation's answer and the results of its calls.
    std::vector<ChatMessage> play(const Conversation& conversation) {
        // Asks with the default history, which is why the returned one starts with "Hi". Both
        // calls must be present, as `at` throws otherwise.
        server.reply_to(conversation.target, {.body = awkward_stream(conversation.events)});
        const ChatMessage answer = must(ask(conversation.spec)).message;
        return {ChatMessage::user("Hi"), answer, ChatMessage::tool_response(answer.tool_calls.at(0), "one"),
                ChatMessage::tool_response(answer.tool_calls.at(1), "two")};
    }

    // The result is ignored because just the request matters: the scripted reply may belong to
    // another protocol and fail to parse. The request must get as far as the server, or `back()`
    // would give an earlier one.
    std::string request_body(std::string_view spec, std::vector<ChatMessage> history) {
        std::ignore = ask(spec, std::move(history));
        return server.requests().back().body;
    }
};

TEST_F(DialectTest, ReadsTheSameAnswerHoweverItIsSplit) {
    for (const Conversation* conversation : kConversations) {
        // Sent byte by byte, the stream is also split inside the two bytes of "ü" and between CR
        // and LF.
        for (const bool byte_by_byte : {false, true}) {
            SCOPED_TRACE(conversation->spec);
            server.reply_to(conversation->target,
                            {.body = awkward_stream(conversation->events), .byte_by_byte = byte_by_byte});
            const Result<ChatReply> reply = ask(conversation->spec);
            ASSERT_TRUE(reply) << reply.error().text();
            // The pieces are those of the events, not of the network reads, and the reasoning is
            // not among them. A call is noted once, when its name arrives without arguments.
            EXPECT_THAT(heard, ElementsAre("Grüß", " dich", "call read", "call compile"));
            EXPECT_EQ(reply->message.text, "Grüß dich");
            EXPECT_THAT(reply->message.tool_calls, ElementsAre(testing::Field(&ToolCall::arguments, R"({"path":"a"})"),
                                                               testing::Field(&ToolCall::arguments, "{}")));
            // Input, output, cached input and reasoning. Cached tokens are part of the 100 and
            // reasoning is part of the 20, however the protocol splits them.
            EXPECT_EQ(reply->usage, (TokenUsage{100, 20, 60, 5}));
            EXPECT_THAT(server.requests().back().headers, testing::Contains(conversation->key_header));
        }
    }
}

TEST_F(DialectTest, ReturnsResultsAndSignaturesToTheModelThatMadeTheCalls) {
    for (const Conversation* conversation : kConversations) {
        // `play` runs first, as an argument, so the last request on the server is the one with the
        // results.
        const std::string body = request_body(conversation->spec, play(*conversation));
        // Compared as parsed JSON, so spacing in the expected text plays no part.
        EXPECT_TRUE(must(parse_json(body)) == must(parse_json(conversation->follow_up))) << body;
    }
}

TEST_F(DialectTest, AnotherModelGetsTheCallsWithoutTheirSignaturesAndIds) {
    for (const Conversation* author : kConversations) {
        const std::vector<ChatMessage> history = play(*author);
        for (const Conversation* reader : kConversations) {
            // The suffix changes the model even where author and reader are the same conversation,
            // so sharing a provider is not enough to keep signatures and ids.
            const std::string body = request_body(reader->spec + "-other", history);
            // "path" stands for the arguments of the first call and "two" for the result of the
            // second: both must survive the removal.
            EXPECT_THAT(body,
                        AllOf(Not(HasSubstr("SIGNED")), Not(HasSubstr("own_")), HasSubstr("path"), HasSubstr("two")));
        }
    }
}

TEST_F(DialectTest, AnAnswerWithoutItsEndIsAnError) {
    for (const Conversation* conversation : kConversations) {
        // For the chat completions, 9 events less 3 leave 6, which end before the finish reason.
        // In the messages protocol just "message_stop" is missing, so a stop reason alone does not
        // complete that answer.
        const auto events =
            std::span(conversation->events).first(conversation->events.size() - conversation->closing_events);
        server.reply_to(conversation->target, {.body = awkward_stream(events)});
        const Result<ChatReply> reply = ask(conversation->spec);
        ASSERT_FALSE(reply) << conversation->spec;
        EXPECT_EQ(reply.error().text(), "the connection closed before the answer was complete");
        // Text is passed on as it arrives, so the listener has already heard it when the error
        // comes.
        EXPECT_EQ(heard.at(0), "Grüß");
    }
}

TEST_F(DialectTest, MeetsTheDemandsOfSingleProviders) {
    std::vector<ChatMessage> history = play(kMessages);
    // A new user message after the results changes what must be sent, as the first two checks
    // show.
    history.push_back(ChatMessage::user("Go on"));

    // The model is the one that signed, yet with the user's next message in the history the
    // signature is left out. That message joins the results in one user message.
    EXPECT_THAT(request_body("anthropic::m", history),
                AllOf(Not(HasSubstr("SIGNED")), HasSubstr(R"("content":"two"},{"type":"text","text":"Go on"})")));
    // An assistant message has to stand between the last result and the user's message.
    EXPECT_THAT(request_body("mistral::m", history),
                AllOf(Not(HasSubstr("stream_options")), HasSubstr(R"("content":"two"},{"role":"assistant")")));
    // The reasoning came from another model, so the field is sent, but empty.
    EXPECT_THAT(request_body("deepseek::m", history), HasSubstr(R"("reasoning_content":"")"));
    EXPECT_THAT(request_body("groq::m", history), Not(HasSubstr("reasoning")));
    // Another provider's call carries no signature of this one, so this fixed text is sent in its
    // place.
    EXPECT_THAT(request_body("gemini::m", history), HasSubstr("skip_thought_signature_validator"));

    // For these two providers the path depends on the model's name as well: "anthropic.m" leads to
    // the messages protocol and "gpt-m" to the responses one.
    request_body("bedrock_api::anthropic.m", history);
    EXPECT_EQ(server.requests().back().target, "/anthropic/v1/messages");
    request_body("opencode_go::gpt-m", history);
    EXPECT_EQ(server.requests().back().target, "/responses");
    EXPECT_TRUE(server.requests().back().headers.contains("x-opencode-session"));
}

TEST_F(DialectTest, CallsGetIdsOfTheirOwnWhateverTheProviderSends) {
    // Neither call has an index, so the differing ids are what shows that they are two calls and
    // not pieces of one. The second gives its arguments as an object instead of a string.
    const std::string whole_calls_under_one_index = test::event_stream(
        {R"({"choices":[{"delta":{"tool_calls":[{"id":"0","function":{"name":"a","arguments":"{}"}}]}}]})",
         R"({"choices":[{"delta":{"tool_calls":[{"id":"1","function":{"name":"b","arguments":{"x":1}}}]}}]})",
         R"({"choices":[{"delta":{},"finish_reason":"stop"}]})"});
    std::set<std::string> ids;
    for (int round = 0; round < 2; ++round) {
        server.reply_to("/chat", {.body = whole_calls_under_one_index});
        const ChatReply reply = must(ask("groq::m"));
        for (const ToolCall& call : reply.message.tool_calls)
            ids.insert(call.id);
    }
    // Two calls in each of two rounds. Taking over the provider's "0" and "1" would leave 2 ids,
    // and calls of separate answers could then be confused in one history.
    EXPECT_EQ(ids.size(), 4U);
}

} // namespace
} // namespace tarvelin::llm
