#pragma once

#include "lattiq/bytes.h"
#include "lattiq/ids.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace lattiq {

enum class ObjType : uint8_t { Map, Table, List, Text };

/// `map`, `table`, `list` or `text`.
constexpr std::string_view to_string(ObjType type) {
    constexpr std::array<std::string_view, 4> kNames = {"map", "table", "list", "text"};
    return kNames[static_cast<size_t>(type)];
}

/// An object together with its type. The default is the root map.
struct ObjMeta {
    ObjId id;
    ObjType type = ObjType::Map;
};

/// A number that merges concurrent increments. Counters are equal when their current values are.
struct Counter {
    int64_t start = 0;
    int64_t current = 0;

    bool operator==(const Counter& other) const { return current == other.current; }
};

struct Timestamp {
    int64_t value = 0;

    bool operator==(const Timestamp&) const = default;
};

/// A value of a type this version does not know (codes 10 to 15), kept as it was read.
struct Unknown {
    uint8_t type_code = 0;
    Bytes bytes;

    bool operator==(const Unknown&) const = default;
};

using Null = std::monostate;

/// A value that is not an object. Values of different kinds are never equal, and NaN equals nothing.
using ScalarValue =
    std::variant<Null, Bytes, std::string, int64_t, uint64_t, double, Counter, Timestamp, bool, Unknown>;

/// What a read returns.
using Value = std::variant<ObjType, ScalarValue>;

/// A value and the operation that set it. For an object, `id` is the object's id.
struct TaggedValue {
    Value value;
    ExId id;
};

/// A key of a map and its winning value.
struct MapEntry {
    std::string key;
    TaggedValue value;
};

/// The formatting that a mark applies. A null value removes the mark of that name.
struct MarkData {
    std::string name;
    ScalarValue value;
};

/// The kinds of local edit.
namespace op {

struct Make {
    ObjType type;
};

struct Delete {};

struct Increment {
    int64_t amount;
};

struct Put {
    ScalarValue value;
};

struct MarkBegin {
    bool expand;
    MarkData data;
};

struct MarkEnd {
    bool expand;
};

} // namespace op

/// What one local edit does.
using OpType = std::variant<op::Make, op::Delete, op::Increment, op::Put, op::MarkBegin, op::MarkEnd>;

} // namespace lattiq
