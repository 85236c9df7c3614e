#pragma once

#include <cstddef>
#include <vector>

namespace tarvelin {

/// Tells whether the hashes added one by one are all distinct: for a check over a large locale's items that nearly
/// always passes, without holding them beside a table of their own. Items with equal hashes may still differ, so a
/// failed check means only that they need a closer look.
class DistinctHashes {
public:
    /// For about `count` hashes; more make the table grow. A table of a few thousand comes from the thread's own, kept
    /// for its next check.
    explicit DistinctHashes(std::size_t count);
    DistinctHashes(const DistinctHashes&) = delete;
    DistinctHashes& operator=(const DistinctHashes&) = delete;

    /// Adds `hash`; false when one equal to it was added before.
    bool add(std::size_t hash);

private:
    /// Puts `hash`, not 0, in its slot: false when it is there already.
    bool put(std::size_t hash);
    void grow();

    std::vector<std::size_t> own_;
    std::vector<std::size_t>* table_;
    std::size_t added_ = 0;
};

} // namespace tarvelin
