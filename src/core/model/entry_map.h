#pragma once

#include "base/heap.h"
#include "base/ordered_map.h"

#include <tsl/ordered_map.h>

#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tarvelin {

/// An entry of an `EntryMap`, read as the pair of its id and itself: `first` is the entry's own `id`, held once.
template <class Entry>
struct KeyedEntry {
    using first_type = const std::string&;
    using second_type = Entry;

    template <class Key>
    KeyedEntry(Key&& key, Entry entry) : first(second.id), second(std::move(entry)) {
        second.id = std::forward<Key>(key);
    }
    /// Made in place in the table: the key is read before the entry is made, for it may be the id of the entry that
    /// `args` hand in.
    template <class Key, class... Args>
    KeyedEntry(std::piecewise_construct_t, std::tuple<Key> key, std::tuple<Args...> args)
        : KeyedEntry(Made{std::string(std::forward<Key>(std::get<0>(key)))}, std::move(args)) {}
    KeyedEntry(const KeyedEntry& other) : first(second.id), second(other.second) {}
    KeyedEntry(KeyedEntry&& other) noexcept : first(second.id), second(std::move(other.second)) {}
    KeyedEntry& operator=(const KeyedEntry& other) {
        second = other.second;
        return *this;
    }
    KeyedEntry& operator=(KeyedEntry&& other) noexcept {
        second = std::move(other.second);
        return *this;
    }
    ~KeyedEntry() = default;

    bool operator==(const KeyedEntry& other) const { return second == other.second; }

    const std::string& first;
    Entry second;

private:
    struct Made {
        std::string id;
    };
    template <class... Args>
    KeyedEntry(Made made, std::tuple<Args...> args)
        : first(second.id), second(std::make_from_tuple<Entry>(std::move(args))) {
        second.id = std::move(made.id);
    }
};

namespace detail {

template <class Entry>
struct EntryKey {
    using key_type = std::string;
    const std::string& operator()(const KeyedEntry<Entry>& keyed) const noexcept { return keyed.second.id; }
};

template <class Entry>
struct EntryValue {
    using value_type = Entry;
    const Entry& operator()(const KeyedEntry<Entry>& keyed) const noexcept { return keyed.second; }
    Entry& operator()(KeyedEntry<Entry>& keyed) const noexcept { return keyed.second; }
};

template <class Entry>
using EntryHash =
    tsl::detail_ordered_hash::ordered_hash<KeyedEntry<Entry>, EntryKey<Entry>, EntryValue<Entry>, KeyHash<std::string>,
                                           std::equal_to<>, TableAllocator<KeyedEntry<Entry>>,
                                           std::vector<KeyedEntry<Entry>, TableAllocator<KeyedEntry<Entry>>>,
                                           std::uint_least32_t>;

} // namespace detail

/// Entries by their id, in order of first insertion: an `OrderedMap` from id to entry that keeps no key of its own,
/// for a file's table holds one entry a message and a key held twice cost a block and 32 bytes of every entry. The key
/// is the entry's `id`: an entry put in under a key takes it as its id, and an entry's id is changed only by taking it
/// out and putting it back. Inserting invalidates references, erasing is linear.
template <class Entry>
class EntryMap : public detail::EntryHash<Entry> {
    using Base = detail::EntryHash<Entry>;

public:
    using key_type = std::string;
    using mapped_type = Entry;
    using typename Base::const_iterator;
    using typename Base::iterator;
    using typename Base::size_type;
    using typename Base::value_type;

    EntryMap() : Base(Base::DEFAULT_INIT_BUCKETS_SIZE, {}, {}, {}, Base::DEFAULT_MAX_LOAD_FACTOR) {}
    EntryMap(std::initializer_list<value_type> entries) : EntryMap() { Base::insert(entries.begin(), entries.end()); }

    using Base::insert;
    std::pair<iterator, bool> insert(const value_type& keyed) { return Base::insert(keyed); }
    std::pair<iterator, bool> insert(value_type&& keyed) { return Base::insert(std::move(keyed)); }

    /// Puts `entry` in under `key` unless there is one: as `try_emplace`.
    template <class Key, class Value>
    std::pair<iterator, bool> emplace(Key&& key, Value&& entry) {
        return try_emplace(std::forward<Key>(key), std::forward<Value>(entry));
    }

    /// Leaves `key` and `args` as they were when the key is there already.
    template <class Key, class... Args>
    std::pair<iterator, bool> try_emplace(Key&& key, Args&&... args) {
        return Base::try_emplace(std::forward<Key>(key), std::forward<Args>(args)...);
    }

    /// Puts `entry` in under `key`, in place of the one there.
    template <class Key, class Value>
    std::pair<iterator, bool> insert_or_assign(Key&& key, Value&& entry) {
        if (iterator found = Base::find(key); found != Base::end()) {
            Entry& held = found.value();
            std::string id = std::move(held.id);
            held = std::forward<Value>(entry);
            held.id = std::move(id);
            return {found, false};
        }
        return Base::try_emplace(std::forward<Key>(key), std::forward<Value>(entry));
    }

    template <class Key>
    Entry& operator[](Key&& key) {
        return try_emplace(std::forward<Key>(key)).first.value();
    }
};

} // namespace tarvelin
