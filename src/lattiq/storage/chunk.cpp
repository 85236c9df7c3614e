/*
 * Frames, hashes, parses and compresses chunks. A frame is the magic, a four-byte checksum, a type
 * byte, a LEB128 length and the body, and the hash covers everything from the type byte on.
 * Parsing reads the frame through a copy of the cursor, computes the hash from the body and keeps
 * the stored checksum beside it, so that the two can be compared later. A compressed chunk is
 * inflated first and takes on the identity of the plain change, which is why compressing a change
 * alters neither its checksum nor its hash.
 */
#include "lattiq/storage/chunk.h"

#include "base/sha256.h"
#include "colbin/error.h"
#include "colbin/leb128.h"
#include "lattiq/size_limits.h"
#include "lattiq/storage/deflate.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace lattiq {
namespace {

constexpr std::array<uint8_t, 4> kMagic = {0x85, 0x6F, 0x4A, 0x83};
// Four magic bytes, four of checksum, one of type and at most ten for a 64-bit LEB128 length: 4 +
// 4 + 1 + 10 = 19.
constexpr size_t kMaxHeaderSize = 19;

ChangeHash sha256(ByteView prefix, ByteView body) {
    const auto text = [](ByteView bytes) {
        return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    // Feeding the two pieces in turn gives the hash of their concatenation without copying the
    // body.
    const std::optional<tarvelin::Sha256Digest> digest = tarvelin::Sha256().add(text(prefix)).add(text(body)).finish();
    if (!digest)
        colbin::fatal("SHA-256 is not available");
    ChangeHash hash;
    hash.bytes = *digest;
    return hash;
}

// Shared by hashing and writing, so the hash covers the same type and length bytes that end up in
// the frame.
void write_type_and_length(const Header& header, Bytes& out) {
    out.push_back(static_cast<uint8_t>(header.chunk_type));
    colbin::write_unsigned(out, header.data_len);
}

/// Everything of a header but the hash.
Parsed<Header> parse_frame(Input& input) {
    TRY_ASSIGN(const ByteView magic, input.take(kMagic.size()));
    if (!std::ranges::equal(magic, kMagic))
        return malformed("Invalid magic bytes");

    Header header;
    TRY_ASSIGN(const ByteView checksum, input.take(header.checksum.size()));
    std::ranges::copy(checksum, header.checksum.begin());
    TRY_ASSIGN(const ByteView type, input.take(1));
    // `Bundle` is the last enumerator, so bytes 0 to 3 pass and the cast below yields a named
    // type.
    if (type[0] > static_cast<uint8_t>(ChunkType::Bundle))
        return malformed(fmt::format("unknown chunk type: {}", type[0]));
    header.chunk_type = static_cast<ChunkType>(type[0]);
    TRY_ASSIGN(header.data_len, input.leb128_u64());
    return header;
}

// `for_body` derives the checksum from the hash, which would make it match by construction.
// Putting the stored one back lets `checksum_valid` tell whether the body is the one that was
// framed.
Header hashed(ChunkType type, ByteView body, const CheckSum& stored) {
    Header header = Header::for_body(type, body);
    header.checksum = stored;
    return header;
}

} // namespace

Header Header::for_body(ChunkType type, ByteView body) {
    Header header;
    header.chunk_type = type;
    header.data_len = body.size();
    Bytes prefix;
    write_type_and_length(header, prefix);
    header.hash = sha256(prefix, body);
    std::copy_n(header.hash.bytes.begin(), header.checksum.size(), header.checksum.begin());
    return header;
}

// Needs a computed `hash`; a header fresh from `parse_frame` has only the default one.
bool Header::checksum_valid() const {
    return std::equal(checksum.begin(), checksum.end(), hash.bytes.begin());
}

void Header::write(Bytes& out) const {
    append_bytes(out, kMagic);
    append_bytes(out, checksum);
    write_type_and_length(*this, out);
}

Parsed<Chunk> Chunk::parse(Input& input) {
    // A copy of the cursor: on any failure the caller's `input` still stands at the start of the
    // chunk.
    Input rest = input;
    TRY_ASSIGN(const Header frame, within("failed to parse header", parse_frame(rest)));
    TRY_ASSIGN(const ByteView body, rest.take(frame.data_len));
    spdlog::trace("parsed chunk header: type {}, {} bytes", static_cast<int>(frame.chunk_type), frame.data_len);

    // `input` has not moved yet, so the distance between the cursors is the frame's full length. A
    // 5-byte body gives 4 + 4 + 1 + 1 + 5 = 15 bytes.
    const ByteView whole = input.unread().first(rest.position() - input.position());
    Parsed<Chunk> chunk = frame.chunk_type == ChunkType::Compressed
                              ? inflate(frame.checksum, body, whole)
                              : Chunk(hashed(frame.chunk_type, body, frame.checksum), whole);
    if (chunk)
        input = rest;
    return chunk;
}

Chunk Chunk::make(ChunkType type, ByteView body) {
    return owning(Header::for_body(type, body), body);
}

// A chunk with an owner is just copied, sharing its buffer; a borrowed one is framed anew with its
// stored checksum, right or wrong. `compressed_` points into the input in either case and has to
// be dropped.
Chunk Chunk::into_owned() const {
    Chunk owned = owner_ ? *this : owning(header_, body());
    owned.compressed_ = {};
    return owned;
}

Chunk Chunk::owning(const Header& header, ByteView body) {
    auto bytes = std::make_shared<Bytes>();
    bytes->reserve(kMaxHeaderSize + body.size());
    header.write(*bytes);
    append_bytes(*bytes, body);
    // The view is taken after the last append, since growth could move the buffer. Handing over
    // the shared pointer leaves the buffer in place.
    Chunk chunk(header, *bytes);
    chunk.owner_ = std::move(bytes);
    return chunk;
}

Parsed<Chunk> Chunk::inflate(const CheckSum& checksum, ByteView body, ByteView whole) {
    Bytes plain;
    if (!inflate_to(body, plain, inflation_limit(body.size())))
        return malformed("unable to decompresse compressed chunk");
    // Hashed as a `Change` over the inflated body, because the checksum in a compressed frame is
    // that of the plain change.
    Chunk chunk = owning(hashed(ChunkType::Change, plain, checksum), plain);
    chunk.compressed_ = whole;
    return chunk;
}

std::string_view Chunk::error_context() const {
    switch (type()) {
    case ChunkType::Document: return "bad document chunk";
    case ChunkType::Bundle: return "failed to parse bundle";
    default: return "bad change chunk";
    }
}

Bytes compress_change_chunks(ByteView chunks, size_t min_body) {
    Bytes out;
    out.reserve(chunks.size());
    Input input(chunks);
    while (!input.empty()) {
        Input rest = input;
        const Parsed<Header> frame = parse_frame(rest);
        if (!frame)
            break;
        const Parsed<ByteView> body = rest.take(frame->data_len);
        if (!body)
            break;
        // Other types, chunks already compressed and small changes are copied byte for byte.
        if (frame->chunk_type != ChunkType::Change || body->size() < min_body) {
            append_bytes(out, input.unread().first(rest.position() - input.position()));
        } else {
            Bytes deflated;
            deflate_to(*body, deflated);
            // The copy carries over the plain change's checksum, which `Chunk::inflate` expects;
            // only type and length change.
            Header compressed = *frame;
            compressed.chunk_type = ChunkType::Compressed;
            compressed.data_len = deflated.size();
            compressed.write(out);
            append_bytes(out, deflated);
        }
        input = rest;
    }
    // After a break, `input` still stands before the piece that did not frame, so that piece and
    // all behind it are kept. After a full run this appends nothing.
    append_bytes(out, input.unread());
    return out;
}

std::optional<CheckSum> stated_checksum(ByteView chunks) {
    if (chunks.size() < kMagic.size() + CheckSum{}.size() || !std::ranges::equal(chunks.first(kMagic.size()), kMagic))
        return std::nullopt;
    CheckSum checksum{};
    std::ranges::copy(chunks.subspan(kMagic.size(), checksum.size()), checksum.begin());
    return checksum;
}

} // namespace lattiq
