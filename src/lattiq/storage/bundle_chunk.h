#pragma once

#include "lattiq/change.h"
#include "lattiq/history/change_graph.h"
#include "lattiq/op_set/op.h"
#include "lattiq/storage/chunk.h"

#include <vector>

namespace lattiq {

/// Several changes in one chunk, with shared actors, metadata columns and operation columns. Bundles are only ever
/// read: they are split into ordinary changes.
class BundleChunk {
public:
    /// Reads the body of a bundle chunk and owns what it needs of it. Errors read "failed to parse bundle: ...".
    static Parsed<BundleChunk> parse(const Chunk& chunk);

    /// Decodes every change and every operation once.
    Parsed<> verify() const;
    /// The changes, their chunks rebuilt one by one, in bundle order.
    Parsed<std::vector<Change>> to_changes() const;

private:
    Parsed<std::vector<BuildChangeMetadata>> changes() const;
    /// Hands every operation to `take`, which gets it with actor indexes checked against the table.
    template <class Take>
    Parsed<> for_each_op(Take take) const;
    /// Whether what the columns claim fits what a bundle of `stored_size` bytes may cost.
    Parsed<> fits(size_t stored_size) const;
    Parsed<> extract_counters();

    std::vector<ChangeHash> dependencies_;
    std::vector<ActorId> actors_;
    RawColumns change_meta_;
    RawColumns op_meta_;
    Bytes change_data_;
    Bytes op_data_;
    std::vector<uint64_t> counters_;
    /// The most operations, predecessors or changes that the bundle's stored size allows its columns to claim.
    size_t max_rows_ = 0;
};

} // namespace lattiq
