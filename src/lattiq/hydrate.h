#pragma once

#include "lattiq/marks.h"
#include "lattiq/sequence_tree.h"
#include "lattiq/text_encoding.h"
#include "lattiq/text_value.h"
#include "lattiq/value.h"

#include <map>
#include <string>
#include <string_view>
#include <variant>

/// Values as plain trees in memory rather than as operations.
namespace lattiq::hydrate {

struct MapValue;
struct ListValue;

using Map = std::map<std::string, MapValue>;
using List = SequenceTree<ListValue>;

struct Text {
    ConcreteTextValue value;
    MarkSet marks;
};

struct Value {
    std::variant<ScalarValue, Map, List, Text> content;

    /// The scalar, or an empty object of the type. A table is hydrated as a map.
    static Value from(lattiq::Value value, TextEncoding encoding);

    /// Null for an object.
    const ScalarValue* scalar() const;

    /// What this value shows as an element of a text: its string, or U+FFFC.
    std::string_view as_text() const;

    /// The room this value takes as an element of a list or a text.
    size_t width(ObjType sequence, TextEncoding encoding) const;
};

struct MapValue {
    Value value;
    bool conflict = false;
};

struct ListValue {
    Value value;
    MarkSet marks = {};
    bool conflict = false;
};

/// Why a patch does not fit a hydrated value. The comments name the argument of the text.
enum class HydrateError : uint8_t {
    Fail,
    InvalidIndex, ///< index
    InvalidKey,   ///< key
    BadIncrement,
    InvalidMapOp,
    InvalidListOp,
    InvalidTextOp,    ///< patch action
    ApplyInvalidProp, ///< patch action
    InvalidEncoding,
};

/// The text for `ErrorKind::HydrateError`.
std::string to_string(HydrateError error, std::string_view argument = {});

} // namespace lattiq::hydrate
