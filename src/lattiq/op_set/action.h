#pragma once

#include "colbin/value.h"
#include "lattiq/value.h"

#include <cstdint>
#include <optional>

namespace lattiq {

/// What an operation does. The numbers are the codes that columns and chunks store.
enum class Action : uint8_t {
    MakeMap = 0,
    Set = 1,
    MakeList = 2,
    Delete = 3,
    MakeText = 4,
    Increment = 5,
    MakeTable = 6,
    Mark = 7,
};

constexpr std::optional<Action> action_from_code(uint64_t code) {
    if (code > static_cast<uint64_t>(Action::Mark))
        return std::nullopt;
    return static_cast<Action>(code);
}

/// The type of the object that `action` makes, if it makes one.
constexpr std::optional<ObjType> made_type(Action action) {
    switch (action) {
    case Action::MakeMap: return ObjType::Map;
    case Action::MakeList: return ObjType::List;
    case Action::MakeText: return ObjType::Text;
    case Action::MakeTable: return ObjType::Table;
    default: return std::nullopt;
    }
}

/// The action that makes an object of `type`.
constexpr Action make_action(ObjType type) {
    switch (type) {
    case ObjType::List: return Action::MakeList;
    case ObjType::Text: return Action::MakeText;
    case ObjType::Table: return Action::MakeTable;
    case ObjType::Map: break;
    }
    return Action::MakeMap;
}

} // namespace lattiq

template <>
struct colbin::RleValue<lattiq::Action> : CastValue<lattiq::Action, uint64_t> {
    static PackResult<> check(uint64_t code) {
        if (lattiq::action_from_code(code))
            return {};
        return tl::unexpected(PackError::invalid_value("valid action (integer between 0 and 7), unexpected integer: " +
                                                       std::to_string(code)));
    }
};
