/*
 * Appends to and splices byte vectors, reporting appended data by offsets, which outlast a
 * reallocation.
 */
#include "colbin/bytes.h"

#include "colbin/error.h"

#include <algorithm>

namespace colbin {

Range append_bytes(Bytes& out, ByteView data) {
    const size_t start = out.size();
    out.insert(out.end(), data.begin(), data.end());
    return {start, out.size()};
}

void splice_bytes(Bytes& bytes, size_t index, size_t del, ByteView data) {
    // Testing `index` first keeps the subtraction from wrapping.
    require(index <= bytes.size() && del <= bytes.size() - index, "dest is out of bounds");
    // Overwriting the shared part leaves only the difference to shift: 5 bytes over 3 overwrite 3
    // and insert 2.
    const size_t shared = std::min(del, data.size());
    const auto after = std::copy_n(data.data(), shared, bytes.begin() + static_cast<ptrdiff_t>(index));
    if (del > shared)
        bytes.erase(after, after + static_cast<ptrdiff_t>(del - shared));
    else if (data.size() > shared)
        bytes.insert(after, data.data() + shared, data.data() + data.size());
}

} // namespace colbin
