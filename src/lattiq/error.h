#pragma once

#include "base/result.h"
#include "colbin/error.h"

#include <fmt/core.h>
#include <tl/expected.hpp>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace lattiq {

/// Everything that can go wrong at a document's interface. The comments name the arguments of each kind's text.
enum class ErrorKind : uint8_t {
    ChangeGraph,
    Deflate,            ///< reason
    DuplicateSeqNumber, ///< seq, actor
    DuplicateAuthor,    ///< author, actor, seq
    DuplicateActorId,   ///< actor
    Fail,
    InvalidActorId,         ///< actor
    InvalidActorIndex,      ///< index
    InvalidChangeHashBytes, ///< the bytes as a list
    InvalidCharacter,       ///< position
    InvalidHash,            ///< hash
    InvalidIndex,           ///< index
    InvalidObjId,           ///< object id
    InvalidObjIdFormat,     ///< text
    InvalidOp,              ///< object type
    InvalidSeq,             ///< seq
    InvalidCursor,          ///< cursor
    InvalidCursorOp,
    InvalidCursorFormat,
    InvalidValueType, ///< expected, received
    Load,             ///< the whole text
    LoadChangeError,  ///< the whole text
    MissingCounter,
    MissingHash, ///< hash
    MissingDeps,
    NonChangeCompressed,
    NotAnObject,
    HydrateError, ///< the whole text
    PatchLogMismatch,
    EncodingError, ///< the whole text
    Unbundle,      ///< reason
};

/// A failure of a document operation: its kind and the text to show.
struct LattiqError {
    ErrorKind kind = ErrorKind::Fail;
    std::string message;

    /// The error of `kind`, its text filled with `args`.
    static LattiqError make(ErrorKind kind, fmt::format_args args);
};

template <class T = void>
using Result = tl::expected<T, LattiqError>;

/// `return fail(ErrorKind::InvalidIndex, index);`
template <class... Args>
tl::unexpected<LattiqError> fail(ErrorKind kind, const Args&... args) {
    return tl::unexpected(LattiqError::make(kind, fmt::make_format_args(args...)));
}

/// Why stored bytes could not be read: they are malformed, or they end too early.
struct ParseError {
    std::string message;
    /// How many more bytes the reader needed; 0 when the input is malformed.
    size_t needed = 0;

    bool is_incomplete() const { return needed != 0; }

    /// This error as `context: message`. Short input reads the same at every level.
    ParseError within(std::string_view context) const;
};

/// The result of reading stored bytes.
template <class T = void>
using Parsed = tl::expected<T, ParseError>;

/// A column store's result as that of a reader.
template <class T>
Parsed<T> parsed(colbin::PackResult<T> result) {
    return std::move(result).map_error([](colbin::PackError&& error) { return ParseError{std::move(error.message)}; });
}

std::ostream& operator<<(std::ostream& out, const LattiqError& error);
std::ostream& operator<<(std::ostream& out, const ParseError& error);

tl::unexpected<ParseError> malformed(std::string message);
tl::unexpected<ParseError> incomplete(size_t needed);

/// `result`, with `context` put in front of its error.
template <class T>
Parsed<T> within(std::string_view context, Parsed<T> result) {
    if (!result)
        return tl::unexpected(result.error().within(context));
    return result;
}

} // namespace lattiq
