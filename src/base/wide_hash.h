#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tarvelin {

/// A 64-bit hash of the bytes that takes them eight at a time in four lanes, which the processor works on side by
/// side, some seven times as fast as FNV-1a, one byte a step. It tells whether a file changed,
/// not whether somebody made two files look alike on purpose. Its values are stored, so they never change.
std::uint64_t wide_hash(std::string_view bytes);

/// `wide_hash` of what is added, in turn, for bytes that come in pieces, as a file's text from its printer.
class WideHasher {
public:
    WideHasher();
    WideHasher& add(std::string_view bytes);
    /// The hash of every byte added.
    std::uint64_t finish() const;

private:
    std::array<std::uint64_t, 4> lanes_;
    /// The bytes after the last whole run of 32, which the lanes have not taken.
    std::array<char, 32> tail_{};
    std::size_t tail_size_ = 0;
    std::uint64_t size_ = 0;
};

} // namespace tarvelin
