#pragma once

#include "colbin/value.h"
#include "lattiq/bytes.h"
#include "lattiq/error.h"
#include "lattiq/value.h"

#include <cstdint>
#include <string_view>

namespace lattiq {

/// The stored type of a value. Codes 10 to 15 are types this version does not know; they are kept as they are.
enum class ValueType : uint8_t { Null, False, True, Uint, Int, F64, Str, Bytes, Counter, Timestamp };

/// The word that describes a stored value: the length of its payload above its four-bit type.
struct ValueMeta {
    uint64_t word = 0;

    static constexpr ValueMeta of(ValueType type, uint64_t length) {
        return {length << 4 | static_cast<uint64_t>(type)};
    }

    constexpr ValueType type() const { return static_cast<ValueType>(word & 0xF); }
    constexpr uint64_t length() const { return word >> 4; }

    auto operator<=>(const ValueMeta&) const = default;
};

/// A scalar that borrows its text or bytes from a column, a chunk or a `ScalarValue`. The default is null.
struct ScalarRef {
    ValueType type = ValueType::Null;
    /// The bits of a number of any kind.
    uint64_t bits = 0;
    /// The content of a text, of bytes or of an unknown value.
    std::string_view bytes = {};

    static ScalarRef of(const ScalarValue& value);
    static ScalarRef of(const ScalarValue&&) = delete;
    static ScalarRef text(std::string_view text) { return {ValueType::Str, 0, text}; }

    /// Decodes a payload of a document's value column.
    static Parsed<ScalarRef> read(ValueType type, ByteView payload);

    bool is_counter() const { return type == ValueType::Counter; }
    bool is_integer() const { return type == ValueType::Int || type == ValueType::Uint; }
    int64_t as_int() const { return static_cast<int64_t>(bits); }

    ScalarValue to_owned() const;

    ValueMeta meta() const;
    /// Appends the `meta().length()` bytes that the value column stores.
    void append_payload(Bytes& out) const;
};

} // namespace lattiq

template <>
struct colbin::RleValue<lattiq::ValueMeta> {
    using Wire = uint64_t;
    static Wire to_wire(lattiq::ValueMeta meta) { return meta.word; }
    static lattiq::ValueMeta from_wire(Wire word) { return {word}; }
};
