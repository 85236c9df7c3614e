#pragma once

#include "lattiq/author.h"
#include "lattiq/error.h"
#include "lattiq/storage/change_chunk.h"
#include "lattiq/storage/chunk.h"

#include <memory>
#include <optional>
#include <vector>

namespace lattiq {

/// The unit of history: one change chunk whose operations are known to decode. It owns its bytes, and neither moving
/// nor copying it invalidates what was borrowed from them.
class Change {
public:
    /// Reads bytes that hold exactly one change chunk, plain or compressed. Fails with `LoadChangeError`.
    static Result<Change> from_bytes(ByteView bytes);

    /// Verifies the operations of `stored`, which was parsed from `chunk`.
    static Parsed<Change> from_unverified(const Chunk& chunk, ChangeChunk stored);

    /// The change for a body of `num_ops` operations that this engine has just encoded.
    static Parsed<Change> from_written(ByteView body, size_t num_ops);

    const ChangeHash& hash() const { return chunk_.header().hash; }
    const std::vector<ChangeHash>& deps() const { return stored_.dependencies; }
    const ActorId& actor() const { return stored_.actor; }
    const std::vector<ActorId>& other_actors() const { return stored_.other_actors; }
    uint64_t seq() const { return stored_.seq; }
    int64_t timestamp() const { return stored_.timestamp; }
    const std::optional<std::string>& message() const { return stored_.message; }

    size_t num_ops() const { return num_ops_; }
    uint64_t start_op() const { return stored_.start_op; }
    /// One below `start_op()` for a change without operations.
    uint64_t max_op() const { return start_op() + num_ops_ - 1; }
    ChangeOpsIter iter_ops() const { return stored_.iter_ops(chunk_.body()); }
    /// The operations as the checks of a stored change decoded them, with the change's own actor indexes, for the
    /// one apply of the change: they are handed over, or copied if a copy of the change shares them. Nothing for a
    /// change this engine wrote, or after they were taken.
    std::optional<std::vector<ChangeOp>> take_decoded_ops() const;
    /// For a change that waits: its ops take many times the room of its bytes.
    void drop_decoded_ops() { decoded_.reset(); }

    ByteView extra_bytes() const { return slice(chunk_.body(), stored_.extra_bytes); }
    /// The author that the extra bytes name. Anything unexpected there reads as none.
    std::optional<Author> author() const { return author_in(extra_bytes()); }
    /// The author that extra bytes name, if any.
    static std::optional<Author> author_in(ByteView extra_bytes);
    /// The extra bytes that name `author`.
    static Bytes author_record(const Author& author);

    /// The whole chunk, uncompressed.
    ByteView raw_bytes() const { return chunk_.bytes(); }
    /// The compressed chunk it was read from; otherwise empty.
    ByteView compressed_bytes() const { return compressed_; }

private:
    Change(const Chunk& chunk, ByteView compressed, ChangeChunk stored, size_t num_ops,
           std::shared_ptr<std::vector<ChangeOp>> ops);

    Chunk chunk_;
    ChangeChunk stored_;
    Bytes compressed_;
    size_t num_ops_;
    /// Borrows from `chunk_`, whose bytes copies share. Taking them is no change of the change's content.
    mutable std::shared_ptr<std::vector<ChangeOp>> decoded_;
};

/// The error for a change that names an author when its actor already has one.
tl::unexpected<LattiqError> duplicate_author(const Change& change);

} // namespace lattiq
