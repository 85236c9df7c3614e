#pragma once

#include "base/ordered_map.h"
#include "core/model/pattern.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace tarvelin {

/// The Fluent attributes of a message or term by name, in source order: a map that keeps its table only once it holds
/// something. Most entries have none, and every entry of a file lies in one table of the file's messages: there an
/// empty map took 80 bytes of an entry's 416, which a large file's table mapped and filled afresh for each read. Reads
/// as the map it holds; an empty one hands out the iterators of a map that stays empty.
class Attributes {
public:
    using Map = OrderedMap<std::string, Pattern>;
    using key_type = Map::key_type;
    using mapped_type = Map::mapped_type;
    using value_type = Map::value_type;
    using size_type = Map::size_type;
    using iterator = Map::iterator;
    using const_iterator = Map::const_iterator;
    using values_container_type = Map::values_container_type;

    Attributes() noexcept = default;
    Attributes(std::initializer_list<value_type> items) {
        if (items.size() > 0)
            map_ = std::make_unique<Map>(items);
    }
    Attributes(const Attributes& other) : map_(other.empty() ? nullptr : std::make_unique<Map>(*other.map_)) {}
    Attributes(Attributes&&) noexcept = default;
    Attributes& operator=(const Attributes& other) {
        if (this != &other)
            map_ = other.empty() ? nullptr : std::make_unique<Map>(*other.map_);
        return *this;
    }
    Attributes& operator=(Attributes&&) noexcept = default;
    ~Attributes() = default;

    bool empty() const noexcept { return !map_ || map_->empty(); }
    size_type size() const noexcept { return map_ ? map_->size() : 0; }

    iterator begin() noexcept { return held().begin(); }
    iterator end() noexcept { return held().end(); }
    const_iterator begin() const noexcept { return held().begin(); }
    const_iterator end() const noexcept { return held().end(); }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }

    template <class Key>
    iterator find(const Key& key) {
        return held().find(key);
    }
    template <class Key>
    const_iterator find(const Key& key) const {
        return held().find(key);
    }
    template <class Key>
    bool contains(const Key& key) const {
        return map_ && map_->contains(key);
    }
    template <class Key>
    size_type count(const Key& key) const {
        return map_ ? map_->count(key) : 0;
    }
    template <class Key>
    const Pattern& at(const Key& key) const {
        return held().at(key);
    }
    template <class Key>
    Pattern& at(const Key& key) {
        return held().at(key);
    }

    template <class Key>
    Pattern& operator[](Key&& key) {
        return grown()[std::forward<Key>(key)];
    }
    template <class Key, class Value>
    std::pair<iterator, bool> insert_or_assign(Key&& key, Value&& value) {
        return grown().insert_or_assign(std::forward<Key>(key), std::forward<Value>(value));
    }
    template <class... Args>
    std::pair<iterator, bool> emplace(Args&&... args) {
        return grown().emplace(std::forward<Args>(args)...);
    }
    template <class Key, class... Args>
    std::pair<iterator, bool> try_emplace(Key&& key, Args&&... args) {
        return grown().try_emplace(std::forward<Key>(key), std::forward<Args>(args)...);
    }

    template <class Key>
    size_type erase(const Key& key) {
        return map_ ? map_->erase(key) : 0;
    }
    iterator erase(iterator position) { return held().erase(position); }
    iterator erase(const_iterator position) { return held().erase(position); }
    void clear() noexcept { map_.reset(); }

    const values_container_type& values_container() const noexcept { return held().values_container(); }

    friend bool operator==(const Attributes& a, const Attributes& b) { return a.held() == b.held(); }

private:
    /// What an empty one reads as; never changed.
    static Map& none() {
        static Map map;
        return map;
    }

    Map& held() const noexcept { return map_ ? *map_ : none(); }
    Map& grown() {
        if (!map_)
            map_ = std::make_unique<Map>();
        return *map_;
    }

    std::unique_ptr<Map> map_;
};

} // namespace tarvelin
