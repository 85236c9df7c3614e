#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace colbin {

/// Owned bytes. Never a `std::string`: a short one moves with its owner, and views into it would dangle.
using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

/// A half-open range of item positions, slab indexes or byte offsets.
struct Range {
    uint64_t start = 0;
    uint64_t end = 0;

    uint64_t len() const { return end - start; }
    bool empty() const { return start >= end; }
    bool operator==(const Range&) const = default;
};

inline ByteView as_bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline std::string_view as_text(ByteView bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

/// Appends `data` to `out` and returns the range it took there.
Range append_bytes(Bytes& out, ByteView data);

/// Replaces the `del` bytes at `index` by `data`, in place.
void splice_bytes(Bytes& bytes, size_t index, size_t del, ByteView data);

} // namespace colbin
