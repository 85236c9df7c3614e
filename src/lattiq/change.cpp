#include "lattiq/change.h"

#include "colbin/leb128.h"
#include "lattiq/history/change_writer.h"

#include <algorithm>

namespace lattiq {
namespace {

constexpr uint64_t kAuthorTag = 1;

/// Refuses a change whose chunk is not the one this engine writes for what it holds. Every save writes a change
/// again from its operations, so another form would be saved under another hash, and the save would not load.
Parsed<> check_written_form(const Chunk& chunk, const ChangeChunk& stored, const std::vector<ChangeOp>& decoded) {
    // The change's actors as a sorted table, the order in which a writer lists them.
    std::vector<ActorId> table{stored.actor};
    table.insert(table.end(), stored.other_actors.begin(), stored.other_actors.end());
    std::vector<ActorId> sorted = table;
    std::ranges::sort(sorted);
    if (std::ranges::adjacent_find(sorted) != sorted.end())
        return malformed("a change that lists an actor twice");
    std::vector<ActorIdx> to_table;
    for (const ActorId& actor : table)
        to_table.push_back(static_cast<ActorIdx>(std::ranges::lower_bound(sorted, actor) - sorted.begin()));

    // An actor index outside the change is refused when the change is applied, with an error of its own.
    bool renumbered = table != sorted;
    for (const OpBuilder& op : decoded) {
        bool inside = op.id.actor < to_table.size() && (op.obj.is_root() || op.obj.id.actor < to_table.size()) &&
                      (op.key.is_map() || op.key.elem.is_head() || op.key.elem.id.actor < to_table.size());
        for (const OpId pred : op.pred)
            inside = inside && pred.actor < to_table.size();
        if (!inside)
            return {};
        // The history gives predecessors back in id order.
        renumbered = renumbered || !std::ranges::is_sorted(op.pred);
    }
    // Most changes list their actors sorted and their predecessors in order: they are written as they are. The
    // writer reads the decoded ops where they lie: a table of views of them would take two thirds of their room
    // again, all of it fresh pages for a large change.
    OpBuilder mapped;
    const ChangeOpSource source = [&](const std::function<void(const ChangeOpView&)>& visit) {
        for (const OpBuilder& op : decoded) {
            if (!renumbered) {
                visit({op, op.pred});
                continue;
            }
            mapped = op;
            const auto map = [&](ActorIdx& actor) { actor = to_table[actor]; };
            map(mapped.id.actor);
            if (!mapped.obj.is_root())
                map(mapped.obj.id.actor);
            if (!mapped.key.is_map() && !mapped.key.elem.is_head())
                map(mapped.key.elem.id.actor);
            for (OpId& pred : mapped.pred)
                map(pred.actor);
            std::ranges::sort(mapped.pred);
            visit({mapped, mapped.pred});
        }
    };

    BuildChangeMetadata meta;
    meta.extra_bytes = to_bytes(slice(chunk.body(), stored.extra_bytes));
    meta.message = stored.message;
    meta.actor = to_table[0];
    meta.seq = stored.seq;
    meta.start_op = stored.start_op;
    meta.max_op = stored.start_op + decoded.size() - 1;
    meta.timestamp = stored.timestamp;
    if (write_change_from(meta, stored.dependencies, source, sorted).hash != chunk.header().hash)
        return malformed("a change that is not written as it would be written again");
    return {};
}

} // namespace

Change::Change(const Chunk& chunk, ByteView compressed, ChangeChunk stored, size_t num_ops,
               std::shared_ptr<std::vector<ChangeOp>> ops)
    : chunk_(chunk.into_owned()),
      stored_(std::move(stored)),
      compressed_(to_bytes(compressed)),
      num_ops_(num_ops),
      decoded_(std::move(ops)) {}

Result<Change> Change::from_bytes(ByteView bytes) {
    const auto unparsable = [](const ParseError& error) {
        return fail(ErrorKind::LoadChangeError, "unable to parse change: " + error.message).value();
    };
    Input input(bytes);
    TRY_ASSIGN(const Chunk chunk, Chunk::parse(input).map_error(unparsable));
    if (!input.empty())
        return fail(ErrorKind::LoadChangeError, "leftover data after parsing");
    if (chunk.type() != ChunkType::Change)
        return fail(ErrorKind::LoadChangeError, "wrong chunk type");
    TRY_ASSIGN(ChangeChunk stored, ChangeChunk::parse(chunk).map_error(unparsable));
    if (!chunk.header().checksum_valid())
        return tl::unexpected(unparsable({"bad checksum"}));
    return from_unverified(chunk, std::move(stored)).map_error(unparsable);
}

Parsed<Change> Change::from_unverified(const Chunk& chunk, ChangeChunk stored) {
    // One decoding serves both checks and the apply, which borrows from the bytes that the change keeps.
    const Chunk owned = chunk.into_owned();
    auto ops = std::make_shared<std::vector<ChangeOp>>();
    TRY_ASSIGN(const size_t num_ops, stored.verify_ops(owned.body(), ops.get()));
    TRY(check_written_form(owned, stored, *ops));
    return Change(owned, chunk.compressed_bytes(), std::move(stored), num_ops, std::move(ops));
}

Parsed<Change> Change::from_written(ByteView body, size_t num_ops) {
    const Chunk chunk = Chunk::make(ChunkType::Change, body);
    TRY_ASSIGN(ChangeChunk stored, ChangeChunk::parse(chunk));
    return Change(chunk, {}, std::move(stored), num_ops, nullptr);
}

std::optional<std::vector<ChangeOp>> Change::take_decoded_ops() const {
    if (!decoded_)
        return std::nullopt;
    std::vector<ChangeOp> ops = decoded_.use_count() == 1 ? std::move(*decoded_) : *decoded_;
    decoded_.reset();
    return ops;
}

std::optional<Author> Change::author_in(ByteView extra_bytes) {
    columnar::RawDecoder record(extra_bytes);
    uint64_t tag = 0;
    uint64_t length = 0;
    if (record.empty() || !record.read(tag) || tag != kAuthorTag || !record.read(length))
        return std::nullopt;
    const Parsed<ByteView> bytes = record.read_bytes(length);
    return bytes ? std::optional(Author{to_bytes(*bytes)}) : std::nullopt;
}

Bytes Change::author_record(const Author& author) {
    Bytes record;
    colbin::write_unsigned(record, kAuthorTag);
    colbin::write_unsigned(record, author.bytes.size());
    append_bytes(record, author.bytes);
    return record;
}

tl::unexpected<LattiqError> duplicate_author(const Change& change) {
    return fail(ErrorKind::DuplicateAuthor, change.author().value_or(Author{}).to_hex_string(),
                change.actor().to_hex_string(), change.seq());
}

} // namespace lattiq
