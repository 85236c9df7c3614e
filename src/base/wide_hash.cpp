#include "base/wide_hash.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tarvelin {

namespace {

// Odd constants from the fractions of the golden ratio and of the square roots of 2, 3 and 5.
constexpr std::uint64_t kGolden = 0x9e3779b97f4a7c15;
constexpr std::uint64_t kRootTwo = 0x6a09e667f3bcc909;
constexpr std::uint64_t kRootThree = 0xbb67ae8584caa73b;
constexpr std::uint64_t kRootFive = 0x3c6ef372fe94f82b;

constexpr std::array<std::uint64_t, 4> kLanes = {kGolden, kRootTwo, kRootThree, kRootFive};

/// Eight bytes as the number they are in little-endian order, whatever the machine's order.
std::uint64_t word_at(const char* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

std::uint64_t round(std::uint64_t lane, std::uint64_t word) {
    return std::rotl(lane + word * kRootTwo, 31) * kGolden;
}

/// Spreads every bit of the state over all the others.
std::uint64_t settle(std::uint64_t state) {
    state ^= state >> 32;
    state *= kRootThree;
    state ^= state >> 29;
    state *= kRootFive;
    return state ^ (state >> 32);
}

/// Takes the whole runs of 32 bytes from `at` into the lanes; gives where they end.
const char* take_runs(std::array<std::uint64_t, 4>& lanes, const char* at, const char* end) {
    // Worked on in a copy of their own: the bytes read may alias `lanes` for all the compiler knows, so it stored and
    // loaded each lane at every step, at a third of the speed.
    std::array<std::uint64_t, 4> held = lanes;
    for (; end - at >= 32; at += 32) {
        for (int lane = 0; lane < 4; ++lane)
            held[lane] = round(held[lane], word_at(at + 8 * lane));
    }
    lanes = held;
    return at;
}

/// The hash of `size` bytes, whose runs of 32 the lanes took, ending with the bytes from `at`, fewer than 32.
std::uint64_t finish_hash(std::uint64_t size, const std::array<std::uint64_t, 4>& lanes, const char* at,
                          const char* end) {
    std::uint64_t state = kRootFive ^ (size * kGolden);
    if (size >= 32) {
        for (const std::uint64_t lane : lanes)
            state = (state ^ round(0, lane)) * kGolden + kRootThree;
    }
    for (; end - at >= 8; at += 8)
        state = std::rotl(state ^ round(0, word_at(at)), 27) * kGolden + kRootFive;
    for (; at < end; ++at)
        state = std::rotl(state ^ (static_cast<unsigned char>(*at) * kRootTwo), 11) * kGolden;
    return settle(state);
}

} // namespace

std::uint64_t wide_hash(std::string_view bytes) {
    std::array<std::uint64_t, 4> lanes = kLanes;
    const char* const end = bytes.data() + bytes.size();
    return finish_hash(bytes.size(), lanes, take_runs(lanes, bytes.data(), end), end);
}

WideHasher::WideHasher() : lanes_(kLanes) {}

WideHasher& WideHasher::add(std::string_view bytes) {
    size_ += bytes.size();
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    if (tail_size_ > 0) {
        const std::size_t taken = std::min<std::size_t>(tail_.size() - tail_size_, bytes.size());
        std::memcpy(tail_.data() + tail_size_, at, taken);
        tail_size_ += taken;
        at += taken;
        if (tail_size_ < tail_.size())
            return *this;
        take_runs(lanes_, tail_.data(), tail_.data() + tail_.size());
        tail_size_ = 0;
    }
    at = take_runs(lanes_, at, end);
    tail_size_ = static_cast<std::size_t>(end - at);
    std::memcpy(tail_.data(), at, tail_size_);
    return *this;
}

std::uint64_t WideHasher::finish() const {
    return finish_hash(size_, lanes_, tail_.data(), tail_.data() + tail_size_);
}

std::uint64_t hash_of_parts(std::span<const HashedPart> parts) {
    WideHasher hash;
    for (const HashedPart& part : parts) {
        std::array<char, 16> bytes{};
        for (int i = 0; i < 8; ++i) {
            bytes[i] = static_cast<char>(part.size >> (8 * i));
            bytes[8 + i] = static_cast<char>(part.hash >> (8 * i));
        }
        hash.add(std::string_view(bytes.data(), bytes.size()));
    }
    // Apart from a text's own `wide_hash`, which is made of its bytes alone.
    return hash.finish() ^ kRootThree;
}

PartsHasher::PartsHasher(std::vector<std::uint64_t> sizes) : sizes_(std::move(sizes)) {
    parts_.reserve(sizes_.size());
    left_ = sizes_.empty() ? 0 : sizes_.front();
    close_finished_parts();
}

PartsHasher& PartsHasher::add(std::string_view bytes) {
    while (!bytes.empty()) {
        if (parts_.size() == sizes_.size()) {
            overflowed_ = true;
            return *this;
        }
        const auto taken = static_cast<std::size_t>(std::min<std::uint64_t>(left_, bytes.size()));
        part_.add(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        left_ -= taken;
        close_finished_parts();
    }
    return *this;
}

void PartsHasher::close_finished_parts() {
    while (parts_.size() < sizes_.size() && left_ == 0) {
        parts_.push_back({sizes_[parts_.size()], part_.finish()});
        part_ = WideHasher();
        left_ = parts_.size() < sizes_.size() ? sizes_[parts_.size()] : 0;
    }
}

std::optional<std::uint64_t> PartsHasher::finish() const {
    if (overflowed_ || parts_.size() != sizes_.size())
        return std::nullopt;
    return hash_of_parts(parts_);
}

TextDigest TextDigest::of_parts(std::span<const HashedPart> parts) {
    TextDigest digest{hash_of_parts(parts)};
    digest.part_sizes.reserve(parts.size());
    for (const HashedPart& part : parts)
        digest.part_sizes.push_back(part.size);
    return digest;
}

DigestCheck::DigestCheck(const TextDigest& digest) : expected_(digest.hash) {
    if (digest.part_sizes.empty())
        bytes_.emplace();
    else
        parts_.emplace(digest.part_sizes);
}

DigestCheck& DigestCheck::add(std::string_view bytes) {
    if (bytes_)
        bytes_->add(bytes);
    else
        parts_->add(bytes);
    return *this;
}

bool DigestCheck::matches() const {
    return bytes_ ? bytes_->finish() == expected_ : parts_->finish() == expected_;
}

} // namespace tarvelin
