#pragma once

#include "syntax/mf2/error.h"
#include "syntax/mf2/message.h"

#include <optional>
#include <span>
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

/// A part of a message made of text and variables alone: text, or the name of a variable.
struct PlainPart {
    std::string_view text;
    bool is_variable = false;
    bool operator==(const PlainPart&) const = default;
};

/// Splits a simple message of text and placeholders that hold a variable and nothing else, such as `{$name}`, as most
/// messages are: no escapes, no space or mark in a placeholder, no name outside ASCII. Parsing such a source gives the
/// same parts, without error and without empty texts. Gives nothing for any other source, or when there are more parts
/// than `parts` holds.
std::optional<std::size_t> split_plain_message(std::string_view source, std::span<PlainPart> parts);

} // namespace tarvelin::mf2
