#pragma once

#include "lattiq/bytes.h"
#include "lattiq/error.h"

namespace lattiq {

/// Appends `plain` to `out` as raw DEFLATE data.
void deflate_to(ByteView plain, Bytes& out);

/// Appends what raw DEFLATE data stands for. Fails when the data is corrupt or `out` would grow beyond `limit`
/// bytes, which stored data keeps to what reading it may cost: a few kilobytes inflate to a gigabyte.
Parsed<> inflate_to(ByteView deflated, Bytes& out, size_t limit);

} // namespace lattiq
