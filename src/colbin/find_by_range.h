#pragma once

#include "colbin/delta_weight.h"
#include "colbin/rle_decoder.h"
#include "colbin/slab_sequence.h"

#include <optional>

namespace colbin {

/// The positions of a delta column whose value v has `lo` <= v < `hi`, in ascending order. Slabs are skipped
/// by their weights and runs are solved arithmetically. A default one finds nothing.
class FindByRange {
public:
    FindByRange() = default;
    FindByRange(const SlabSequence& slabs, const SlabBTree<SlabAgg>& index, int64_t lo, int64_t hi);

    std::optional<uint64_t> next();

private:
    bool open_next_slab();
    void match_run(int64_t delta, uint64_t count);

    const SlabSequence* slabs_ = nullptr;
    const SlabBTree<SlabAgg>* index_ = nullptr;
    int64_t lo_ = 0;
    int64_t hi_ = 0;
    uint64_t next_slab_ = 0;
    RleDecoder<std::optional<int64_t>> decoder_;
    /// Where the decoder stands, and the absolute value just before that.
    uint64_t pos_ = 0;
    int64_t running_ = 0;
    Range matches_;
};

} // namespace colbin
