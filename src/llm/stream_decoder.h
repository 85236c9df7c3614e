#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"
#include "llm/chat.h"
#include "llm/json_view.h"

namespace tarvelin::llm {

/// Builds a reply from the events of one answer, reporting progress on the way. A subclass per
/// protocol says what its events mean.
class StreamDecoder {
public:
    explicit StreamDecoder(const StreamSink& sink) : sink_(sink) {}
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;
    virtual ~StreamDecoder() = default;

    /// Takes the data of the next server-sent event.
    Result<> feed(std::string_view data);

    bool started() const { return progress_ != Progress::Waiting; }
    /// Whether the provider has said that the answer is whole.
    bool complete() const { return progress_ >= Progress::Complete; }
    /// Whether nothing more can follow, not even the token counts.
    bool closed() const { return progress_ == Progress::Closed; }

    /// The reply, unless the answer is incomplete or one of its tool calls is malformed.
    Result<ChatReply> finish();

protected:
    virtual Result<> read(JsonView event) = 0;
    /// What the model wants back with the results of its tool calls; null for nothing.
    virtual Json replay() const = 0;

    void add_text(std::string_view text);
    void add_reasoning(std::string_view text);
    /// Returns the index of the new call.
    std::size_t begin_call(std::string_view provider_id, std::string_view name);
    void add_arguments(std::size_t index, std::string_view piece);
    ToolCall& call(std::size_t index) { return reply_.message.tool_calls[index]; }
    const ToolCall& call(std::size_t index) const { return reply_.message.tool_calls[index]; }
    void set_usage(const TokenUsage& usage) { reply_.usage = usage; }
    void mark_complete() { progress_ = Progress::Complete; }
    void mark_closed() { progress_ = Progress::Closed; }

    /// The failure for an answer that the provider broke off, such as at a length or safety limit.
    static Result<> ended_early(std::string_view reason);

private:
    enum class Progress : std::uint8_t { Waiting, Streaming, Complete, Closed };

    const StreamSink& sink_;
    Progress progress_ = Progress::Waiting;
    ChatReply reply_{.message = {.role = Role::Assistant}};
};

} // namespace tarvelin::llm
