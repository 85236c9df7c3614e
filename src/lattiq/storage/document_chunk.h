#pragma once

#include "lattiq/history/change_graph.h"
#include "lattiq/op_set/op_set.h"
#include "lattiq/storage/chunk.h"

#include <vector>

namespace lattiq {

/// Columns of at least this many bytes are deflated when a document is saved compressed.
inline constexpr size_t kDeflateThreshold = 256;

/// A whole document as one chunk: the actor table, the heads, the history as change columns and the operations as
/// op columns. Change hashes are not stored; loading rebuilds every change and hashes it again.
struct DocumentChunk {
    std::vector<ActorId> actors;
    /// As stored, which should be ascending.
    std::vector<ChangeHash> heads;
    /// Plain columns and their data, which is borrowed from the chunk unless it had to be inflated.
    RawColumns change_meta;
    RawColumns op_meta;
    ByteView change_data;
    ByteView op_data;
    Bytes inflated;
    /// The size of the body as stored, before anything was inflated.
    size_t stored_size = 0;

    /// Reads the body of a document chunk. Errors read "bad document chunk: ...".
    static Parsed<DocumentChunk> parse(const Chunk& chunk);

    DocumentChunk() = default;
    DocumentChunk(DocumentChunk&&) noexcept = default;
    DocumentChunk& operator=(DocumentChunk&&) noexcept = default;
};

/// The chunk of a document, its columns of `kDeflateThreshold` bytes or more deflated if asked.
Bytes write_document(const OpSet& ops, const ChangeGraph& history, bool deflate);

} // namespace lattiq
