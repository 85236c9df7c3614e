#pragma once

#include "lattiq/storage/raw_columns.h"
#include "support/results.h"

#include <map>
#include <string>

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

} // namespace lattiq::test
