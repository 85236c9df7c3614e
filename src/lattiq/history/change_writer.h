#pragma once

#include "lattiq/history/change_graph.h"
#include "lattiq/op_set/op.h"

#include <functional>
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
    /// Where the chunk's body starts in `bytes`, after its header.
    size_t body_start = 0;

    ByteView body() const { return ByteView(bytes).subspan(body_start); }
};

/// Writes the chunk of one change. Both the commit and the rebuilding of stored changes go through here, because a
/// rebuilt chunk must be the committed one byte for byte. `ops` ascend by counter from `meta.start_op`; `deps` are
/// the hashes of `meta.deps`; actor indexes refer to the sorted table `actors`.
WrittenChange write_change(const BuildChangeMetadata& meta, std::span<const ChangeHash> deps,
                           std::span<const ChangeOpView> ops, std::span<const ActorId> actors);

/// Calls its argument with each operation of a change, in order, every time it is called.
using ChangeOpSource = std::function<void(const std::function<void(const ChangeOpView&)>&)>;

/// The same for operations that are made one at a time, such as those of a transaction, which keeps them in a
/// more compact form than a view each: the writer goes through them twice and keeps none.
WrittenChange write_change_from(const BuildChangeMetadata& meta, std::span<const ChangeHash> deps,
                                const ChangeOpSource& ops, std::span<const ActorId> actors);

} // namespace lattiq
