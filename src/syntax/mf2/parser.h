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

} // namespace tarvelin::mf2
