#pragma once

#include "core/storage/sql/database.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace tarvelin::sql {

/// Values worked out from a store's rows, each kept with the stamp of the table it was read from, for whichever thread
/// asks next: a value serves only at the stamp it was kept with, so a write to the table, or any commit of another
/// connection, ends it. The last `capacity` keys are kept. Made once and never destroyed, as the statements: a sync or
/// a search on a pool thread may still ask while the program exits.
template <class Key, class Value>
class KeptByStamp {
public:
    explicit KeptByStamp(std::size_t capacity) : capacity_(capacity) {}

    /// What `read` tells of the value kept for the key at the stamp, read in place; false with none.
    template <class Read>
    bool read(const Key& key, const Database::Stamp& stamp, Read read) const {
        const std::lock_guard lock(mutex_);
        const auto found =
            std::ranges::find_if(kept_, [&](const Kept& kept) { return kept.key == key && kept.stamp == stamp; });
        return found != kept_.end() && read(found->value);
    }

    /// A copy of the value kept for the key at the stamp.
    std::optional<Value> find(const Key& key, const Database::Stamp& stamp) const {
        std::optional<Value> value;
        read(key, stamp, [&](const Value& kept) {
            value = kept;
            return true;
        });
        return value;
    }

    bool holds(const Key& key, const Database::Stamp& stamp) const {
        return read(key, stamp, [](const Value&) { return true; });
    }

    /// Takes out what is kept for the key, which is the value if it is of the stamp, else none.
    std::optional<Value> take(const Key& key, const std::optional<Database::Stamp>& stamp) {
        const std::lock_guard lock(mutex_);
        const auto found = std::ranges::find_if(kept_, [&](const Kept& kept) { return kept.key == key; });
        if (found == kept_.end())
            return std::nullopt;
        std::optional<Value> value;
        if (found->stamp == stamp)
            value = std::move(found->value);
        kept_.erase(found);
        return value;
    }

    /// Keeps the value for the key in place of the one before, the oldest key given up past the capacity.
    void keep(Key key, const Database::Stamp& stamp, Value value) {
        const std::lock_guard lock(mutex_);
        std::erase_if(kept_, [&](const Kept& kept) { return kept.key == key; });
        if (kept_.size() >= capacity_ && !kept_.empty())
            kept_.erase(kept_.begin());
        kept_.push_back(Kept{std::move(key), stamp, std::move(value)});
    }

private:
    struct Kept {
        Key key;
        Database::Stamp stamp;
        Value value;
    };

    mutable std::mutex mutex_;
    std::size_t capacity_;
    std::vector<Kept> kept_;
};

} // namespace tarvelin::sql
