#pragma once

#include <cstdint>
#include <string>

namespace lattiq {

/// How a column's bytes are encoded.
enum class ColumnType : uint8_t { Group, Actor, Integer, DeltaInteger, Boolean, String, ValueMetadata, Value };

/// Names a column of a chunk: its id, above a deflate flag, above its three-bit type.
struct ColumnSpec {
    uint32_t word = 0;

    static constexpr uint32_t kDeflateFlag = 0x08;

    constexpr uint32_t id() const { return word >> 4; }
    constexpr ColumnType type() const { return static_cast<ColumnType>(word & 0x07); }
    constexpr bool is_deflated() const { return (word & kDeflateFlag) != 0; }
    constexpr ColumnSpec deflated() const { return {word | kDeflateFlag}; }

    /// The form by which columns are ordered. The format keeps only the low four bits of the id in it.
    constexpr ColumnSpec normalized() const { return {word & 0xF7}; }
    constexpr bool sorts_before(ColumnSpec other) const { return normalized().word < other.normalized().word; }

    bool operator==(const ColumnSpec&) const = default;
};

std::string_view to_string(ColumnType type);

/// `ColumnSpec(id: 1, type: String, deflate: false)`, as error texts show it.
std::string debug_string(ColumnSpec spec);

/// The columns that hold operations. Documents store ids and successors; changes store predecessors instead.
namespace op_column {

inline constexpr ColumnSpec kObjActor{0x01};
inline constexpr ColumnSpec kObjCtr{0x02};
inline constexpr ColumnSpec kKeyActor{0x11};
inline constexpr ColumnSpec kKeyCtr{0x13};
inline constexpr ColumnSpec kKeyStr{0x15};
inline constexpr ColumnSpec kIdActor{0x21};
inline constexpr ColumnSpec kIdCtr{0x23};
inline constexpr ColumnSpec kInsert{0x34};
inline constexpr ColumnSpec kAction{0x42};
inline constexpr ColumnSpec kValueMeta{0x56};
inline constexpr ColumnSpec kValue{0x57};
inline constexpr ColumnSpec kPredCount{0x70};
inline constexpr ColumnSpec kPredActor{0x71};
inline constexpr ColumnSpec kPredCtr{0x73};
inline constexpr ColumnSpec kSuccCount{0x80};
inline constexpr ColumnSpec kSuccActor{0x81};
inline constexpr ColumnSpec kSuccCtr{0x83};
inline constexpr ColumnSpec kExpand{0x94};
inline constexpr ColumnSpec kMarkName{0xA5};

} // namespace op_column

} // namespace lattiq
