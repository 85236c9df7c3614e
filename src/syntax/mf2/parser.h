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

/// A message that declares one variable with a function and selects on it, every variant with one key and a pattern
/// of text and variables alone, as plurals mostly are:
///
///     .input {$count :number}
///     .match $count
///     one {{{$count} file}}
///     * {{{$count} files}}
///
/// Views point into the source. Filled again for each message, so that its lists keep their room.
struct PlainSelect {
    struct Variant {
        /// None for the catch-all `*`.
        std::optional<std::string_view> key;
        /// The range of the variant's pattern in `parts`.
        std::size_t parts_begin = 0;
        std::size_t parts_end = 0;
    };

    std::span<const PlainPart> parts_of(const Variant& variant) const {
        return std::span(parts).subspan(variant.parts_begin, variant.parts_end - variant.parts_begin);
    }

    std::string_view variable;
    /// Without its colon.
    std::string_view function;
    std::vector<Variant> variants;
    std::vector<PlainPart> parts;
};

/// Fills `select` when the source has that shape, spaced by ASCII whitespace, with no options, attributes, escapes,
/// quoted literals or namespaces and no name or key outside ASCII, and parsing it gives no error: one variant is the
/// catch-all and no key repeats. Parsing such a source gives the same declaration, selector, keys and parts. False
/// for any other source, or when there are more than `kMaxPlainVariants` variants.
bool split_plain_select(std::string_view source, PlainSelect& select);

inline constexpr std::size_t kMaxPlainVariants = 16;

} // namespace tarvelin::mf2
