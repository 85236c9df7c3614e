#pragma once

#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tarvelin {

/// `std::hash`, except that string keys can be looked up by `std::string_view` without a copy.
template <class Key>
struct KeyHash : std::hash<Key> {};

template <>
struct KeyHash<std::string> {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

/// A hash map that iterates in order of first insertion. Inserting invalidates references, erasing is linear, and
/// a value is changed through `map[key]` or `iterator.value()`.
template <class Key, class Value>
using OrderedMap = tsl::ordered_map<Key, Value, KeyHash<Key>, std::equal_to<>, std::allocator<std::pair<Key, Value>>,
                                    std::vector<std::pair<Key, Value>>>;

template <class Key>
using OrderedSet = tsl::ordered_set<Key, KeyHash<Key>, std::equal_to<>, std::allocator<Key>, std::vector<Key>>;

/// For lookups whose order never shows.
template <class Value>
using StringMap = std::unordered_map<std::string, Value, KeyHash<std::string>, std::equal_to<>>;
using StringSet = std::unordered_set<std::string, KeyHash<std::string>, std::equal_to<>>;

/// The value under `key` in any map, or null.
template <class Map, class Key>
auto find_value(Map& map, const Key& key) -> decltype(&map.at(std::declval<typename Map::key_type>())) {
    auto found = map.find(key);
    if (found == map.end())
        return nullptr;
    if constexpr (requires { found.value(); })
        return &found.value();
    else
        return &found->second;
}

} // namespace tarvelin
