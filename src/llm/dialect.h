#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/fail_because.h"
#include "llm/chat.h"
#include "llm/json_view.h"
#include "llm/kind.h"
#include "llm/stream_decoder.h"

namespace tarvelin::llm {

/// One page of a model listing.
struct ModelPage {
    std::vector<std::string> names;
    std::string next_query; ///< What to add to the listing's path for the next page, if there is one.
};

/// Reads the listing that most providers share: objects with an "id", bare or under "data".
Result<ModelPage> read_model_ids(JsonView page);

/// Everything in which the wire protocols differ. Paths are relative to the provider's base URL.
struct Dialect {
    std::string_view key_header = "Authorization";
    std::string_view key_prefix = "Bearer ";
    Headers fixed_headers;
    std::string (*chat_path)(std::string_view model);
    JsonObject (*chat_body)(ModelId model, const ChatRequest& request);
    std::unique_ptr<StreamDecoder> (*make_decoder)(const StreamSink& sink);
    std::string_view models_path = "/models";
    Result<ModelPage> (*read_models)(JsonView page) = read_model_ids;
};

const Dialect& chat_completions_dialect();
const Dialect& responses_dialect();
const Dialect& messages_dialect();
const Dialect& generate_content_dialect();

template <class Decoder>
std::unique_ptr<StreamDecoder> make_decoder(const StreamSink& sink) {
    return std::make_unique<Decoder>(sink);
}

/// Parses `text`; anything that is not JSON gives null.
Json json_or_null(std::string_view text);

/// The request's tools as name, description and their parameters' schema under `schema_field`.
JsonArray tool_list(const ChatRequest& request, std::string_view schema_field);

/// A call's arguments for the protocols that insist on an object.
JsonObject arguments_object(const ToolCall& call);

/// Adds `parts` to the list `field` of the last turn if that has `role`, else of a new turn:
/// for the protocols whose roles must alternate.
void append_to_turn(JsonArray& turns, std::string_view role, std::string_view field, JsonArray parts);

/// The provider's own explanation within an error object; empty when there is none.
std::string_view provider_message(JsonView error);

} // namespace tarvelin::llm
