#pragma once

#include "syntax/mf2/error.h"
#include "syntax/mf2/message.h"

#include <optional>
#include <string_view>
#include <vector>

namespace tarvelin::mf2 {

/// Either no message and its first syntax error, or a message and every data-model error in it.
struct ParseResult {
    std::optional<Message> message;
    std::vector<Error> errors;
};

/// Parses and validates the UTF-8 source of one message.
ParseResult parse_message(std::string_view source);

/// Whether the source is a simple message of text alone, with neither braces nor escapes: it parses without error
/// into a pattern that holds the source as its one text, or nothing when the source is empty. Most messages are.
bool is_plain_text(std::string_view source);

} // namespace tarvelin::mf2
