#pragma once

#include "support/scripted_server.h"

#include <string>
#include <vector>

// What a provider that speaks chat completions (Groq, OpenRouter, Ollama and most others) would answer.

namespace tarvelin::test {

struct ScriptedCall {
    std::string name;
    std::string arguments = "{}";
};

/// A server-sent event stream with one event for each of `data`.
std::string event_stream(const std::vector<std::string>& data);

/// For "/chat/completions": `text` a word at a time, then `calls`, then a usage of 1,200 + 34 tokens.
ScriptedReply chat_reply(const std::string& text, const std::vector<ScriptedCall>& calls = {});

/// For "/chat/completions": `text`, then silence until the client gives up.
ScriptedReply stalled_chat_reply(const std::string& text);

/// For "/models".
ScriptedReply model_listing(const std::vector<std::string>& names);

} // namespace tarvelin::test
