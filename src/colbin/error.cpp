/*
 * Builds the errors for refused column bytes, each a kind with its display text, and ends the
 * program when an invariant is broken.
 */
#include "colbin/error.h"

#include <fmt/core.h>

#include <cstdio>
#include <cstdlib>

namespace colbin {

PackError PackError::invalid_number(Leb128ReadError cause) {
    switch (cause) {
    case Leb128ReadError::Truncated: return {Kind::InvalidNumber, "failed to fill whole buffer"};
    case Leb128ReadError::Overlong: return {Kind::InvalidNumber, "improperly encoded"};
    // Leaves the switch for the return below, which also keeps a value outside the enum from
    // running off the end.
    case Leb128ReadError::TooLarge: break;
    }
    return {Kind::InvalidNumber, "The number being read is larger than can be represented"};
}

PackError PackError::invalid_utf8() {
    return {Kind::InvalidUtf8, "invalid utf8"};
}

// Formatting copies the text, so the view need only last for the call.
PackError PackError::invalid_value(std::string_view text) {
    return {Kind::InvalidValue, fmt::format("invalid value: {}", text)};
}

PackError PackError::invalid_length(uint64_t len, uint64_t expected) {
    return {Kind::InvalidLength, fmt::format("invalid load length len={}, expected={}", len, expected)};
}

PackError PackError::bad_format() {
    return {Kind::BadFormat, "malformed leb encoding"};
}

void fatal(std::string_view text) {
    fmt::print(stderr, "{}\n", text);
    // Runs no destructors, so the message has to be printed first.
    std::abort();
}

} // namespace colbin
