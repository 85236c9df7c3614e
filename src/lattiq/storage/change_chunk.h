#pragma once

#include "lattiq/columnar/change_ops.h"
#include "lattiq/ids.h"
#include "lattiq/storage/chunk.h"

#include <optional>
#include <string>
#include <vector>

namespace lattiq {

/// The body of a change chunk, parsed but with its operations not yet decoded.
struct ChangeChunk {
    /// In chunk order.
    std::vector<ChangeHash> dependencies;
    ActorId actor;
    /// The other actors that its operations refer to.
    std::vector<ActorId> other_actors;
    uint64_t seq = 0;
    /// The counter of its first operation; never 0.
    uint64_t start_op = 1;
    int64_t timestamp = 0;
    std::optional<std::string> message;
    ChangeOpsColumns ops_meta;
    /// Both lie within the body.
    Range ops_data;
    Range extra_bytes;
    /// The most operations, and the most predecessors, that the chunk may claim: a compressed one's are counted
    /// against what it was stored in, and share that with the plain body it inflated to.
    size_t max_rows = 0;

    /// Errors read "bad change chunk: ...".
    static Parsed<ChangeChunk> parse(const Chunk& chunk);

    /// The operations in `body`, the body this was parsed from.
    ChangeOpsIter iter_ops(ByteView body) const;

    /// Decodes every operation once and counts them; keeps a copy of each in `decoded` if given.
    Parsed<size_t> verify_ops(ByteView body, std::vector<ChangeOp>* decoded = nullptr) const;
};

} // namespace lattiq
