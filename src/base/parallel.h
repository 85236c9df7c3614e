#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ranges>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarvelin {

/// The number of cores the calling thread may run on (its affinity mask), at least 1.
std::size_t usable_cores();

/// Calls `body(0)` to `body(count - 1)` on all cores and returns when all are done. The calling thread takes part,
/// so calls may nest and never wait for a free thread.
void parallel_for(std::size_t count, const std::function<void(std::size_t)>& body);

/// While it lives, the loops of `parallel_for` that the calling thread opens, and those that their steps open on other
/// threads, come before every loop opened without it: the pool's threads take their steps first. For work that someone
/// waits for, such as the build after an edit, beside work done in the background, such as the store's sync of the
/// same edit, whose steps the pool otherwise took first for as long as they had been asked for first.
class UrgentLoops {
public:
    /// Marks them so when `urgent`, else leaves the thread as it is.
    explicit UrgentLoops(bool urgent = true);
    ~UrgentLoops();
    UrgentLoops(const UrgentLoops&) = delete;
    UrgentLoops& operator=(const UrgentLoops&) = delete;

    /// Whether the loops that the calling thread opens now are urgent: for a thread started to take part in the same
    /// work, which then marks its own (`UrgentLoops(UrgentLoops::here())`).
    static bool here();

private:
    bool was_;
};

/// Has each thread that helps `parallel_for` call `each` once, as it next looks for work, while this returns at once:
/// for what a thread can do only for itself, as handing back the free room at the end of its allocator's arena.
void on_each_pool_thread(std::function<void()> each);

/// Calls the bodies as `parallel_for` does while the calling thread hands each index, in order, to `consume` as soon
/// as its body is done, so that serial work on the first results overlaps the rest. Once `consume` returns false it
/// is called no more; the function still returns only when every body is done. A body starts only while fewer than
/// `ahead` results, the one being consumed included, wait for `consume`, which bounds the memory that waiting results
/// hold when consuming is the slower side.
void parallel_for_in_order(std::size_t count, const std::function<void(std::size_t)>& body,
                           const std::function<bool(std::size_t)>& consume,
                           std::size_t ahead = static_cast<std::size_t>(-1));

/// Calls `produce(0)` to `produce(count - 1)` in turn on a thread of its own while the calling thread hands each, in
/// order, to `consume` as soon as it is produced. `produce(i)` starts only while fewer than `ahead` results, the one
/// being consumed included, wait for `consume`. Unlike `parallel_for_in_order`, no thread of the pool ever waits for
/// the consumer, so `produce` may spread its own work over the pool with `parallel_for` while the other loops of the
/// process go on.
void produce_while_consuming(std::size_t count, const std::function<void(std::size_t)>& produce,
                             const std::function<void(std::size_t)>& consume, std::size_t ahead);

/// Lets `held` go on a thread kept for that, after whatever was handed over before it: for what takes long to free and
/// whose freeing nobody waits for, such as a build's replaced files of many megabytes, whose blocks the kernel frees
/// when they are closed.
void let_go_later(std::shared_ptr<const void> held);

/// The items that one step of `parallel_map` takes where each takes a few microseconds, as a locale's keys do.
inline constexpr std::size_t kSmallItemsAStep = 256;

/// `transform` of every item, computed in parallel, in the items' order: `run` items a step, so that items that take
/// little each, such as the keys of a locale, do not each take the pool's lock: one step an item, 40,000 keys spent a
/// third of their time waiting for it.
template <class Items, class Transform>
auto parallel_map(Items&& items, const Transform& transform, std::size_t run = 1) {
    const auto first = std::begin(items);
    using Value = std::decay_t<decltype(transform(*first))>;
    std::vector<std::optional<Value>> computed(std::size(items));
    run = std::max<std::size_t>(run, 1);
    parallel_for((computed.size() + run - 1) / run, [&](std::size_t step) {
        const std::size_t end = std::min(computed.size(), (step + 1) * run);
        auto item = std::next(first, static_cast<std::ptrdiff_t>(step * run));
        for (std::size_t i = step * run; i < end; ++i, ++item)
            computed[i].emplace(transform(*item));
    });

    std::vector<Value> values;
    values.reserve(computed.size());
    for (std::optional<Value>& value : computed)
        values.push_back(std::move(*value));
    return values;
}

} // namespace tarvelin
