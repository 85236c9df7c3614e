#pragma once

#include "lattiq/bytes.h"
#include "lattiq/error.h"
#include "lattiq/ids.h"
#include "lattiq/storage/input.h"

#include <array>
#include <memory>
#include <optional>

namespace lattiq {

enum class ChunkType : uint8_t { Document, Change, Compressed, Bundle };

/// The first four bytes of a chunk's hash.
using CheckSum = std::array<uint8_t, 4>;

/// The frame of a chunk: magic bytes, checksum, type and the length of the body.
struct Header {
    /// As stored, which need not be right.
    CheckSum checksum{};
    ChunkType chunk_type = ChunkType::Document;
    size_t data_len = 0;
    /// The SHA-256 of the type, the length and the body.
    ChangeHash hash;

    static Header for_body(ChunkType type, ByteView body);

    bool checksum_valid() const;
    void write(Bytes& out) const;
};

/// One framed chunk. Everything stored or exchanged is a run of these.
class Chunk {
public:
    /// Takes the next chunk off `input` and borrows its bytes. The checksum is left to the caller.
    /// A compressed change comes back inflated, as the change chunk it stands for.
    static Parsed<Chunk> parse(Input& input);

    /// Frames `body`. The chunk owns its bytes.
    static Chunk make(ChunkType type, ByteView body);

    const Header& header() const { return header_; }
    /// Never `Compressed` for a parsed chunk.
    ChunkType type() const { return header_.chunk_type; }

    /// Header and body.
    ByteView bytes() const { return bytes_; }
    ByteView body() const { return bytes_.last(header_.data_len); }
    /// The compressed chunk this one was inflated from, borrowed from the input; otherwise empty.
    ByteView compressed_bytes() const { return compressed_; }

    /// The same chunk, independent of the input. Copies of it share their bytes.
    Chunk into_owned() const;

    /// Runs `read` over the body, which it must use up, and names the kind of chunk in its errors.
    template <class Read>
    std::invoke_result_t<Read, Input&> read_body(Read read) const {
        Input input(body());
        auto result = within(error_context(), read(input));
        if (result && !input.empty())
            return malformed("there was data in a chunk leftover after parsing");
        return result;
    }

private:
    Chunk(const Header& header, ByteView bytes) : header_(header), bytes_(bytes) {}

    static Chunk owning(const Header& header, ByteView body);
    static Parsed<Chunk> inflate(const CheckSum& checksum, ByteView body, ByteView whole);
    std::string_view error_context() const;

    Header header_;
    ByteView bytes_;
    ByteView compressed_;
    std::shared_ptr<const Bytes> owner_;
};

/// The same run of chunks, with each change chunk whose body holds at least `min_body` bytes in its compressed form,
/// which `Chunk::parse` reads back as the change itself, of the same hash. What does not frame as a chunk stays as it
/// is, from there on.
Bytes compress_change_chunks(ByteView chunks, size_t min_body);

/// The checksum that the first chunk of `chunks` states, unchecked; none if they do not begin with a chunk's magic.
std::optional<CheckSum> stated_checksum(ByteView chunks);

} // namespace lattiq
