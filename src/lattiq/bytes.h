#pragma once

#include "colbin/bytes.h"

#include <string>

namespace lattiq {

using colbin::append_bytes;
using colbin::as_bytes;
using colbin::as_text;
using colbin::Bytes;
using colbin::ByteView;
using colbin::Range;

inline Bytes to_bytes(ByteView bytes) {
    return {bytes.begin(), bytes.end()};
}

/// `range` must lie within `bytes`.
inline ByteView slice(ByteView bytes, Range range) {
    return bytes.subspan(range.start, range.len());
}

/// Two lower-case hexadecimal digits per byte.
std::string to_hex(ByteView bytes);

} // namespace lattiq
