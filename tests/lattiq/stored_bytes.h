#pragma once

#include "colbin/leb128.h"
#include "lattiq/change.h"
#include "lattiq/document.h"
#include "lattiq/storage/chunk.h"
#include "lattiq/storage/deflate.h"
#include "lattiq/storage/document_chunk.h"
#include "lattiq/storage/input.h"
#include "lattiq/storage/raw_columns.h"
#include "support/results.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace lattiq::test {

using tarvelin::test::error_text;
using tarvelin::test::must;

/// Blanks are ignored.
inline Bytes from_hex(std::string hex) {
    std::erase(hex, ' ');
    Bytes bytes;
    for (size_t i = 0; i < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

inline ActorId actor_from_hex(const std::string& hex) {
    return ActorId(from_hex(hex));
}

/// Column bytes in hex, by spec.
using HexColumns = std::map<uint32_t, std::string>;

/// The columns of `base`, each replaced by that of `edits`; an empty one is left out.
inline EncodedColumns encode_columns(const HexColumns& base, HexColumns edits = {}) {
    edits.insert(base.begin(), base.end());
    EncodedColumns encoded;
    for (const auto& [spec, hex] : edits)
        encoded.meta.add({spec}, append_bytes(encoded.data, from_hex(hex)));
    return encoded;
}

inline HexColumns hex_columns(const EncodedColumns& encoded) {
    HexColumns columns;
    for (const RawColumn& column : encoded.meta.columns())
        columns[column.spec.word] = to_hex(slice(encoded.data, column.range));
    return columns;
}

/// A chunk of `type` around `body`, its checksum right.
inline Bytes framed(ChunkType type, ByteView body) {
    Bytes chunk;
    Header::for_body(type, body).write(chunk);
    append_bytes(chunk, body);
    return chunk;
}

/// A compressed chunk that stands for the plain change chunk `change`.
inline Bytes deflated_change(ByteView change) {
    Input input(change);
    const Chunk plain = must(Chunk::parse(input));
    Bytes deflated;
    deflate_to(plain.body(), deflated);
    Header header = Header::for_body(ChunkType::Compressed, deflated);
    header.checksum = plain.header().checksum;
    Bytes chunk;
    header.write(chunk);
    append_bytes(chunk, deflated);
    return chunk;
}

/// A change chunk around a body given in hex.
inline Bytes chunk_of(const std::string& body_hex) {
    return framed(ChunkType::Change, from_hex(body_hex));
}

inline Change change_of(const std::string& body_hex) {
    return must(Change::from_bytes(chunk_of(body_hex)));
}

/// The next change of `previous`'s actor, without operations, that names an author although only an actor's first
/// change may: whole, with a valid checksum, and in the form this engine writes.
inline Change author_after(const Change& previous) {
    Bytes body;
    colbin::write_unsigned(body, 1);
    append_bytes(body, previous.hash().bytes);
    colbin::write_unsigned(body, previous.actor().bytes().size());
    append_bytes(body, previous.actor().bytes());
    colbin::write_unsigned(body, previous.seq() + 1);
    colbin::write_unsigned(body, previous.max_op() + 1);
    append_bytes(body, from_hex("00 00 00 00 010161"));
    return must(Change::from_bytes(framed(ChunkType::Change, body)));
}

/// The fields of a document chunk, to be changed and written again.
struct DocumentParts {
    std::vector<ActorId> actors;
    std::vector<ChangeHash> heads;
    EncodedColumns changes;
    EncodedColumns ops;
};

inline DocumentParts parts_of(ByteView saved) {
    Input input(saved);
    const DocumentChunk doc = must(DocumentChunk::parse(must(Chunk::parse(input))));
    const auto copy = [](const RawColumns& meta, ByteView data) {
        EncodedColumns columns;
        for (const RawColumn& column : meta.columns())
            columns.meta.add(column.spec, append_bytes(columns.data, slice(data, column.range)));
        return columns;
    };
    return {doc.actors, doc.heads, copy(doc.change_meta, doc.change_data), copy(doc.op_meta, doc.op_data)};
}

/// A document chunk of the parts, without head indexes.
inline Bytes document_of(const DocumentParts& parts) {
    Bytes body;
    colbin::write_unsigned(body, parts.actors.size());
    for (const ActorId& actor : parts.actors) {
        colbin::write_unsigned(body, actor.bytes().size());
        append_bytes(body, actor.bytes());
    }
    colbin::write_unsigned(body, parts.heads.size());
    for (const ChangeHash& head : parts.heads)
        append_bytes(body, head.bytes);
    parts.changes.meta.write(body);
    parts.ops.meta.write(body);
    append_bytes(body, parts.changes.data);
    append_bytes(body, parts.ops.data);
    return framed(ChunkType::Document, body);
}

/// A document chunk of the parts whose heads are those its history hashes to, as a writer that means harm would
/// compute them. Parts that do not load keep their heads.
inline Bytes document_with_derived_heads(DocumentParts parts) {
    LoadOptions unchecked;
    unchecked.verification_mode = VerificationMode::DontCheck;
    if (const auto loaded = Lattiq::load(document_of(parts), unchecked))
        parts.heads = loaded->get_heads();
    return document_of(parts);
}

/// The changes of saved change chunks, in their order.
inline std::vector<Change> changes_in(ByteView bytes) {
    std::vector<Change> changes;
    for (Input input(bytes); !input.empty();) {
        const size_t start = input.position();
        EXPECT_TRUE(Chunk::parse(input).has_value());
        changes.push_back(must(Change::from_bytes(bytes.subspan(start, input.position() - start))));
    }
    return changes;
}

} // namespace lattiq::test
