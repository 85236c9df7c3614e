/*
 * Makes the errors of the library and the texts they show. A document error gets its text by
 * filling the template of its kind with the arguments given to `fail`; a parse error carries its
 * own text and gathers context as it is passed up.
 */
#include "lattiq/error.h"

#include <fmt/format.h>

#include <ostream>

namespace lattiq {
namespace {

// The placeholders must fit the arguments that `fail` is given for the kind. The template is
// picked at run time, so too few arguments show up as an exception from fmt when the error is
// made. `DuplicateSeqNumber` with 3 and `ab` gives "duplicate seq 3 found for actor ab".
std::string_view text_of(ErrorKind kind) {
    using enum ErrorKind;
    // There is no `default`, so that compilers which check enum switches can point out a kind
    // without a text.
    switch (kind) {
    case ChangeGraph: return "attempted to derive a clock for a change with dependencies we don't have";
    case Deflate: return "failed to load compressed data: {}";
    case DuplicateSeqNumber: return "duplicate seq {} found for actor {}";
    case DuplicateAuthor: return "duplicate author assignment {} for actor {} found for seq {}";
    case DuplicateActorId: return "duplicate actor {}: possible document clone";
    case Fail: return "general failure";
    case InvalidActorId: return "invalid actor ID `{}`";
    case InvalidActorIndex: return "invalid actor index `{}`";
    case InvalidChangeHashBytes: return "Invalid change hash slice: {}";
    case InvalidCharacter: return "invalid UTF-8 character at {}";
    case InvalidHash: return "invalid hash {}";
    case InvalidIndex: return "index {} is out of bounds";
    case InvalidObjId: return "invalid obj id `{}`";
    case InvalidObjIdFormat: return "invalid obj id format `{}`";
    case InvalidOp: return "invalid op for object of type `{}`";
    case InvalidSeq: return "seq {} is out of bounds";
    case InvalidCursor: return "cursor {} is invalid";
    case InvalidCursorOp: return "op has no valid cursor";
    case InvalidCursorFormat: return "cursor format is invalid";
    case InvalidValueType: return "invalid type of value, expected `{}` but received `{}`";
    case MissingCounter: return "increment operations must be against a counter value";
    case MissingHash: return "hash {} does not correspond to a change in this document";
    case MissingDeps: return "change's deps should already be in the document";
    case NonChangeCompressed: return "compressed chunk was not a change";
    case NotAnObject: return "id was not an object id";
    case PatchLogMismatch:
        return "patch logs cannot be shared between documents; this probably means a PatchLog created for one "
               "document was reused with another";
    case Unbundle: return "failed to unbundle: {}";
    // The caller supplies the whole text of these kinds, and the bare placeholder passes it on.
    case Load:
    case LoadChangeError:
    case HydrateError:
    case EncodingError: break;
    }
    return "{}";
}

} // namespace

LattiqError LattiqError::make(ErrorKind kind, fmt::format_args args) {
    // `args` merely refers to the caller's values, so the text is made at once and owned by the
    // error.
    return {kind, fmt::vformat(text_of(kind), args)};
}

ParseError ParseError::within(std::string_view context) const {
    // Short input keeps its `needed` count and gets no context. A malformed "bad tag" passed
    // through `inner` and then `outer` reads "outer: inner: bad tag".
    return is_incomplete() ? *this : ParseError{fmt::format("{}: {}", context, message)};
}

std::ostream& operator<<(std::ostream& out, const LattiqError& error) {
    return out << error.message;
}

std::ostream& operator<<(std::ostream& out, const ParseError& error) {
    return out << error.message;
}

tl::unexpected<ParseError> malformed(std::string message) {
    return tl::unexpected(ParseError{std::move(message)});
}

tl::unexpected<ParseError> incomplete(size_t needed) {
    // `needed` must not be 0, which would mark the input as malformed.
    return tl::unexpected(ParseError{"not enough data", needed});
}

} // namespace lattiq
