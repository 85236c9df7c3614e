#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvelin {

/// At most `limit` values by key, the most recently kept last, for any thread. A value is taken out whole: whoever
/// takes it has it alone until they keep it again, and a lookup that finds nothing costs the caller a fresh one.
template <class Value>
class LruCache {
public:
    explicit LruCache(std::size_t limit) : limit_(limit) {}

    /// Keeps `value` under `key`, in place of what was kept there, letting the least recent go when full.
    void keep(std::string key, Value value) {
        const std::lock_guard lock(mutex_);
        std::erase_if(kept_, [&](const Kept& kept) { return kept.key == key; });
        if (kept_.size() >= limit_)
            kept_.erase(kept_.begin());
        kept_.push_back({std::move(key), std::move(value)});
    }

    /// Makes the value under `key`, if there is one, the most recently kept.
    void touch(const std::string& key) {
        const std::lock_guard lock(mutex_);
        const auto found = std::ranges::find(kept_, key, &Kept::key);
        if (found != kept_.end())
            std::rotate(found, found + 1, kept_.end());
    }

    /// Whether a value is kept under `key`; it becomes the most recently kept.
    bool touch_if_kept(const std::string& key) {
        const std::lock_guard lock(mutex_);
        const auto found = std::ranges::find(kept_, key, &Kept::key);
        if (found == kept_.end())
            return false;
        std::rotate(found, found + 1, kept_.end());
        return true;
    }

    /// Lets go of all but the `count` most recently kept values.
    void keep_newest(std::size_t count) {
        std::vector<Kept> gone;
        const std::lock_guard lock(mutex_);
        if (kept_.size() <= count)
            return;
        const auto end = kept_.end() - static_cast<std::ptrdiff_t>(count);
        gone.assign(std::make_move_iterator(kept_.begin()), std::make_move_iterator(end));
        kept_.erase(kept_.begin(), end);
    }

    /// Takes out all but the `count` most recently kept values, each with its key, the least recent first.
    std::vector<std::pair<std::string, Value>> take_but_newest(std::size_t count) {
        std::vector<std::pair<std::string, Value>> taken;
        const std::lock_guard lock(mutex_);
        if (kept_.size() <= count)
            return taken;
        const auto end = kept_.end() - static_cast<std::ptrdiff_t>(count);
        for (auto kept = kept_.begin(); kept != end; ++kept)
            taken.emplace_back(std::move(kept->key), std::move(kept->value));
        kept_.erase(kept_.begin(), end);
        return taken;
    }

    /// Makes each value but the `count` most recently kept again with `remake`, in place and in its order.
    template <class Remake>
    void remake_but_newest(std::size_t count, Remake remake) {
        const std::lock_guard lock(mutex_);
        if (kept_.size() <= count)
            return;
        const auto end = kept_.end() - static_cast<std::ptrdiff_t>(count);
        for (auto kept = kept_.begin(); kept != end; ++kept)
            remake(kept->value);
    }

    std::optional<Value> take(const std::string& key) {
        const std::lock_guard lock(mutex_);
        const auto found = std::ranges::find(kept_, key, &Kept::key);
        if (found == kept_.end())
            return std::nullopt;
        std::optional<Value> value(std::move(found->value));
        kept_.erase(found);
        return value;
    }

private:
    struct Kept {
        std::string key;
        Value value;
    };

    std::size_t limit_;
    std::mutex mutex_;
    std::vector<Kept> kept_;
};

} // namespace tarvelin
