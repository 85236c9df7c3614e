#pragma once

#include "lattiq/history/change_graph.h"
#include "lattiq/op_set/op.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lattiq {

/// An operation as a change chunk stores it: with its predecessors. It borrows its key, value, mark name and
/// predecessors.
struct ChangeOpView {
    OpFields op;
    std::span<const OpId> pred;
};

/// A change chunk as written, with its hash.
struct WrittenChange {
    Bytes bytes;
    ChangeHash hash;
    size_t num_ops = 0;
};

/// Writes the chunk of one change. Both the commit and the rebuilding of stored changes go through here, because a
/// rebuilt chunk must be the committed one byte for byte. `ops` ascend by counter from `meta.start_op`; `deps` are
/// the hashes of `meta.deps`; actor indexes refer to the sorted table `actors`.
WrittenChange write_change(const BuildChangeMetadata& meta, std::span<const ChangeHash> deps,
                           std::span<const ChangeOpView> ops, std::span<const ActorId> actors);

} // namespace lattiq
