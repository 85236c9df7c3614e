#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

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

/// A part of a text and its `wide_hash`.
struct HashedPart {
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
};

/// The hash of a text made of `parts`, in order, from their sizes and hashes: a text of many megabytes written again
/// with most of its parts as they were is then told from another by hashing only the parts that are new. It is not
/// the `wide_hash` of the text's bytes, so a text is compared by it only with one hashed by the same parts.
std::uint64_t hash_of_parts(std::span<const HashedPart> parts);

/// `hash_of_parts` of bytes that come in pieces of any size, cut into parts of the sizes given: what reads a text back
/// to compare it with the hash of the parts it was written as.
class PartsHasher {
public:
    explicit PartsHasher(std::vector<std::uint64_t> sizes);
    PartsHasher& add(std::string_view bytes);
    /// None when the bytes added were more or fewer than the parts hold.
    std::optional<std::uint64_t> finish() const;

private:
    void close_finished_parts();

    std::vector<std::uint64_t> sizes_;
    std::vector<HashedPart> parts_;
    WideHasher part_;
    /// Still to come of the part being hashed.
    std::uint64_t left_ = 0;
    bool overflowed_ = false;
};

/// What tells whether a written text is still as written: the `wide_hash` of its bytes, or for a text written as parts
/// whose hashes were kept, `hash_of_parts` of them, with their sizes to take the text again by.
struct TextDigest {
    std::uint64_t hash = 0;
    /// Empty for the `wide_hash` of the bytes.
    std::vector<std::uint64_t> part_sizes{};

    static TextDigest of_bytes(std::string_view bytes) { return {wide_hash(bytes)}; }
    static TextDigest of_parts(std::span<const HashedPart> parts);
    bool operator==(const TextDigest&) const = default;
};

/// A text taken piece by piece as `digest` was taken, to tell whether it is the text that gave it.
class DigestCheck {
public:
    explicit DigestCheck(const TextDigest& digest);
    DigestCheck& add(std::string_view bytes);
    bool matches() const;

private:
    std::uint64_t expected_;
    std::optional<WideHasher> bytes_;
    std::optional<PartsHasher> parts_;
};

} // namespace tarvelin
