/*
 * Builds the parts of request bodies, and reads the parts of answers, that several wire protocols
 * have in common. The functions keep no state between calls. Provider JSON is read through
 * JsonView, so a missing or mistyped member counts as empty instead of failing.
 */
#include "llm/dialect.h"

#include "base/json.h"

namespace tarvelin::llm {

Result<ModelPage> read_model_ids(JsonView page) {
    const JsonView list = page.value().is_array() ? page : page["data"];
    if (!list.value().is_array())
        return fail_because("the answer is not a list of models");
    ModelPage models;
    for (const JsonView model : list.items())
        models.names.emplace_back(model["id"].text());
    return models;
}

Json json_or_null(std::string_view text) {
    return parse_json(text).value_or(nullptr);
}

JsonArray tool_list(const ChatRequest& request, std::string_view schema_field) {
    JsonArray tools;
    for (const ToolDefinition& tool : request.tools) {
        tools.push_back(
            {{"name", tool.name}, {"description", tool.description}, {schema_field, json_or_null(tool.parameters)}});
    }
    return tools;
}

JsonObject arguments_object(const ToolCall& call) {
    Json arguments = json_or_null(call.arguments);
    return arguments.is_object() ? std::move(arguments.get_object()) : JsonObject();
}

void append_to_turn(JsonArray& turns, std::string_view role, std::string_view field, JsonArray parts) {
    if (parts.empty())
        return;
    // Neighbours of one role share a turn: two "user" lists of one part each become a single turn
    // with two parts.
    if (turns.empty() || JsonView(turns.back())["role"].text() != role) {
        turns.push_back(JsonObject{{"role", role}, {field, JsonArray()}});
    }
    JsonArray& list = turns.back().get_object()[field].get_array();
    for (Json& part : parts)
        list.push_back(std::move(part));
}

// An error wrapped in an array is unwrapped first. {"error": {"message": "x"}} gives "x" at the
// first place tried, {"error": "x"} at the second. The result points into the JSON passed in.
std::string_view provider_message(JsonView error) {
    if (error.first())
        error = error.first();
    for (const JsonView place : {error["error"]["message"], error["error"], error["message"], error["detail"]}) {
        if (!place.text().empty())
            return place.text();
    }
    return {};
}

} // namespace tarvelin::llm
