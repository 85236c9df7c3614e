#include "base/distinct_hashes.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace tarvelin {
namespace {

/// The slots of the largest table that a thread keeps for its next check: a locale of some ten thousand items, whose
/// table came fresh from the system each time.
constexpr std::size_t kKeptSlots = 32 * 1024;

/// At least half again as many slots as hashes, a power of two: at most two thirds full, where a free slot ends a
/// search soon. Twice as many held 8 MB for each check of a locale of 300,000 items.
std::size_t slots_for(std::size_t count) {
    return std::bit_ceil(count + count / 2 + 1);
}

std::vector<std::size_t>& kept_table() {
    thread_local std::vector<std::size_t> kept;
    return kept;
}

} // namespace

DistinctHashes::DistinctHashes(std::size_t count) : table_(slots_for(count) <= kKeptSlots ? &kept_table() : &own_) {
    // 0 marks a free slot.
    table_->assign(slots_for(count), 0);
}

bool DistinctHashes::add(std::size_t hash) {
    if (slots_for(added_ + 1) > table_->size())
        grow();
    if (!put(std::max<std::size_t>(hash, 1)))
        return false;
    ++added_;
    return true;
}

bool DistinctHashes::put(std::size_t hash) {
    std::vector<std::size_t>& table = *table_;
    const std::size_t mask = table.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        if (table[slot] == hash)
            return false;
        if (table[slot] == 0) {
            table[slot] = hash;
            return true;
        }
    }
}

void DistinctHashes::grow() {
    std::vector<std::size_t> before = std::exchange(own_, std::vector<std::size_t>(2 * table_->size()));
    const std::vector<std::size_t>& added = table_ == &own_ ? before : *table_;
    table_ = &own_;
    for (const std::size_t hash : added) {
        if (hash != 0)
            put(hash);
    }
}

} // namespace tarvelin
