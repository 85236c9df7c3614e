#pragma once

#include "colbin/error.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace colbin {

/// Makes `V`, and `std::optional<V>`, an item type of run-length columns. A specialisation gives
///  - `Wire`, the stored form: `uint64_t` (ULEB128), `int64_t` (SLEB128) or `std::string_view`;
///  - `static Wire to_wire(V)` and `static V from_wire(Wire)`;
///  - optionally `static PackResult<> check(Wire)`, which refuses stored values on load.
/// `V` must be default-constructible and comparable with `==`.
template <class V>
struct RleValue;

/// The `RleValue` of a type that `static_cast` takes to its stored form and back.
template <class V, class Stored = V>
struct CastValue {
    using Wire = Stored;
    static Wire to_wire(V value) { return static_cast<Wire>(value); }
    static V from_wire(Wire wire) { return static_cast<V>(wire); }
};

template <>
struct RleValue<uint64_t> : CastValue<uint64_t> {};

template <>
struct RleValue<int64_t> : CastValue<int64_t> {};

template <>
struct RleValue<std::string_view> : CastValue<std::string_view> {};

template <>
struct RleValue<uint32_t> : CastValue<uint32_t, uint64_t> {
    static PackResult<> check(uint64_t wire) {
        if (wire > std::numeric_limits<uint32_t>::max())
            return tl::unexpected(PackError::invalid_value("u32 overflow"));
        return {};
    }
};

template <class T>
struct ItemTraits {
    using Value = T;
    static constexpr bool kNullable = false;
    static const T* present(const T& item) { return &item; }
    static T null() { fatal("unexpected null in non-nullable column"); }
};

template <class V>
struct ItemTraits<std::optional<V>> {
    using Value = V;
    static constexpr bool kNullable = true;
    static const V* present(const std::optional<V>& item) { return item ? &*item : nullptr; }
    static std::optional<V> null() { return std::nullopt; }
};

/// The item type `T` without its `std::optional`.
template <class T>
using ValueOf = typename ItemTraits<T>::Value;

/// Applies `mapping` to a present item; a null stays null.
template <class T, class Mapping>
T map_present(const T& item, Mapping& mapping) {
    const auto* value = ItemTraits<T>::present(item);
    return value ? T(mapping(*value)) : item;
}

/// `count` equal items.
template <class T>
struct ValueRun {
    uint64_t count = 0;
    T value{};

    bool operator==(const ValueRun&) const = default;
};

/// What a read gives: an item, or the end of the column. Unlike a nested `std::optional` it cannot be
/// made from `{}`, and `std::nullopt` makes a null item, so a null is never taken for the end.
template <class T>
class Item {
public:
    Item(T value) : value_(std::move(value)), found_(true) {}
    static Item end() { return Item(T{}, false); }

    /// False at the end; true for a null item.
    explicit operator bool() const { return found_; }
    const T& operator*() const { return value_; }
    const T* operator->() const { return &value_; }
    T value_or(T at_end) const { return found_ ? value_ : at_end; }

    bool operator==(const Item&) const = default;

private:
    Item(T value, bool found) : value_(std::move(value)), found_(found) {}

    T value_;
    bool found_;
};

} // namespace colbin
