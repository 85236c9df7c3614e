/*
 * Converts scalars between the owned `ScalarValue`, the borrowed `ScalarRef` and the payload bytes
 * of a value column. Numbers of any kind travel in `bits`, the content of texts, bytes and unknown
 * values in `bytes`, and the type says which one counts. `meta` and `append_payload` must agree on
 * the length for every type, since the word from `meta` tells how many payload bytes belong to the
 * value.
 */
#include "lattiq/op_set/scalar_ref.h"

#include "base/overloaded.h"
#include "base/utf8.h"
#include "colbin/leb128.h"
#include "lattiq/storage/input.h"

#include <bit>

namespace lattiq {
namespace {

// `float_from` and `append_payload` copy a double's bytes without swapping them, which matches the
// stored form on such machines only.
static_assert(std::endian::native == std::endian::little, "floats are stored as their little-endian bytes");
using FloatBytes = std::array<uint8_t, sizeof(double)>;

// The cast keeps the bit pattern, so -1 is held as the largest unsigned value and `as_int` turns
// it back into -1.
ScalarRef signed_number(ValueType type, int64_t value) {
    return {type, static_cast<uint64_t>(value)};
}

/// Bytes after the number are ignored.
template <class Number>
Parsed<ScalarRef> number_from(ValueType type, const Parsed<Number>& number) {
    if (!number)
        return malformed("invalid leb128");
    return ScalarRef{type, static_cast<uint64_t>(*number)};
}

Parsed<ScalarRef> float_from(ByteView payload) {
    // Unlike the variable-length numbers, a float must fill its payload exactly.
    if (payload.size() != sizeof(double))
        return malformed("invalid float");
    ScalarRef value{ValueType::F64};
    std::memcpy(&value.bits, payload.data(), sizeof(double));
    return value;
}

} // namespace

// The handlers for text, bytes and unknown values take references: by value, the result would view
// a copy that is gone when the handler returns.
ScalarRef ScalarRef::of(const ScalarValue& value) {
    const auto borrow = tarvelin::Overloaded{
        [](Null) { return ScalarRef{}; },
        [](const Bytes& content) {
            return ScalarRef{ValueType::Bytes, 0, as_text(content)};
        },
        [](const std::string& content) { return text(content); },
        [](int64_t number) { return signed_number(ValueType::Int, number); },
        [](uint64_t number) {
            return ScalarRef{ValueType::Uint, number};
        },
        [](double number) {
            return ScalarRef{ValueType::F64, std::bit_cast<uint64_t>(number)};
        },
        [](Counter counter) { return signed_number(ValueType::Counter, counter.current); },
        [](Timestamp time) { return signed_number(ValueType::Timestamp, time.value); },
        [](bool flag) { return ScalarRef{flag ? ValueType::True : ValueType::False}; },
        [](const Unknown& other) {
            // Passing the code through `ValueMeta` keeps its low four bits, so code 12 becomes a
            // `ValueType` of 12 although no enumerator has that value.
            return ScalarRef{ValueMeta{other.type_code}.type(), 0, as_text(other.bytes)};
        },
    };
    return std::visit(borrow, value);
}

Parsed<ScalarRef> ScalarRef::read(ValueType type, ByteView payload) {
    switch (type) {
    case ValueType::Null:
    case ValueType::False:
    case ValueType::True: return ScalarRef{type};
    case ValueType::Uint: return number_from(type, Input(payload).leb128_u64());
    case ValueType::Int:
    case ValueType::Counter:
    case ValueType::Timestamp: return number_from(type, Input(payload).leb128_i64());
    case ValueType::F64: return float_from(payload);
    case ValueType::Str:
        if (!tarvelin::is_valid_utf8(as_text(payload)))
            return malformed("invalid string");
        break;
    case ValueType::Bytes: break;
    }
    // Texts and bytes arrive here, and so do unknown types, which match no case; their payload is
    // borrowed and must outlive the result.
    return ScalarRef{type, 0, as_text(payload)};
}

ScalarValue ScalarRef::to_owned() const {
    switch (type) {
    case ValueType::Null: return Null{};
    case ValueType::False: return false;
    case ValueType::True: return true;
    case ValueType::Uint: return bits;
    case ValueType::Int: return as_int();
    case ValueType::F64: return std::bit_cast<double>(bits);
    case ValueType::Str: return std::string(bytes);
    case ValueType::Bytes: return to_bytes(as_bytes(bytes));
    // A ref carries only the counter's `current`, so both fields are set from that one number.
    case ValueType::Counter: return Counter{as_int(), as_int()};
    case ValueType::Timestamp: return Timestamp{as_int()};
    }
    return Unknown{static_cast<uint8_t>(type), to_bytes(as_bytes(bytes))};
}

ValueMeta ScalarRef::meta() const {
    switch (type) {
    // The length depends on the number itself: 300 takes two LEB128 bytes, and with type 3 the
    // word is 2 << 4 | 3 = 35.
    case ValueType::Uint: return ValueMeta::of(type, colbin::encode_unsigned(bits).len);
    case ValueType::Int:
    case ValueType::Counter:
    case ValueType::Timestamp: return ValueMeta::of(type, colbin::encode_signed(as_int()).len);
    case ValueType::F64: return ValueMeta::of(type, sizeof(double));
    default: return ValueMeta::of(type, bytes.size());
    }
}

void ScalarRef::append_payload(Bytes& out) const {
    switch (type) {
    case ValueType::Uint: colbin::write_unsigned(out, bits); break;
    case ValueType::Int:
    case ValueType::Counter:
    case ValueType::Timestamp: colbin::write_signed(out, as_int()); break;
    case ValueType::F64: append_bytes(out, std::bit_cast<FloatBytes>(bits)); break;
    // Null and the booleans come here too; `of` and `read` leave their `bytes` empty, so they add
    // nothing, in line with a length of 0.
    default: append_bytes(out, as_bytes(bytes));
    }
}

} // namespace lattiq
