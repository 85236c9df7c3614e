#include "lattiq/change.h"

#include "colbin/leb128.h"

namespace lattiq {
namespace {

constexpr uint64_t kAuthorTag = 1;

} // namespace

Change::Change(const Chunk& chunk, ChangeChunk stored, size_t num_ops)
    : chunk_(chunk.into_owned()),
      stored_(std::move(stored)),
      compressed_(to_bytes(chunk.compressed_bytes())),
      num_ops_(num_ops) {}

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
    TRY_ASSIGN(const size_t num_ops, stored.verify_ops(chunk.body()));
    return Change(chunk, std::move(stored), num_ops);
}

Parsed<Change> Change::from_written(ByteView body, size_t num_ops) {
    const Chunk chunk = Chunk::make(ChunkType::Change, body);
    TRY_ASSIGN(ChangeChunk stored, ChangeChunk::parse(chunk));
    return Change(chunk, std::move(stored), num_ops);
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
