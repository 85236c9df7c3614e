#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

/// At most `limit` values by key, the most recently kept last, for any thread. A value is taken out whole: whoever
/// takes it has it alone until they keep it again, and a lookup that finds nothing costs the caller a fresh one. Each
/// value may be kept with a weight, such as the memory it holds, by which `keep_within` lets values go.
template <class Value>
class LruCache {
public:
    explicit LruCache(std::size_t limit) : limit_(limit) {}

    /// Keeps `value` under `key`, in place of what was kept there, letting the least recent go when full.
    void keep(std::string key, Value value, std::size_t weight = 1) {
        const std::lock_guard lock(mutex_);
        std::erase_if(kept_, [&](const Kept& kept) { return kept.key == key; });
        if (kept_.size() >= limit_)
            kept_.erase(kept_.begin());
        kept_.push_back({std::move(key), std::move(value), weight});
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

    /// Lets go of the least recently kept values until the weights of the rest come to `total` at most, but for the
    /// `at_least` most recent, which stay whatever they weigh; gives how many stay.
    std::size_t keep_within(std::size_t total, std::size_t at_least = 0) {
        std::vector<Kept> gone;
        const std::lock_guard lock(mutex_);
        std::size_t weight = 0;
        auto first_kept = kept_.end();
        while (first_kept != kept_.begin() && (kept_.end() - first_kept < static_cast<std::ptrdiff_t>(at_least) ||
                                               weight + std::prev(first_kept)->weight <= total)) {
            --first_kept;
            weight += first_kept->weight;
        }
        gone.assign(std::make_move_iterator(kept_.begin()), std::make_move_iterator(first_kept));
        kept_.erase(kept_.begin(), first_kept);
        return kept_.size();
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
        std::size_t weight;
    };

    std::size_t limit_;
    std::mutex mutex_;
    std::vector<Kept> kept_;
};

} // namespace tarvelin
