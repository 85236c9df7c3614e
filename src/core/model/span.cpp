#include "core/model/span.h"

#include "base/ordered_map.h"

#include <array>
#include <functional>
#include <mutex>

namespace tarvelin {

const std::string& KeptName::kept(std::string_view name) {
    // In shards by the name's hash, each under its own lock: the writers of a build, side by side on every core, name
    // the key of each warning they raise, and under one lock for all, the first edit of a locale of 100,000 keys spent
    // some 6 per cent of its writers' time here. Never destroyed: spans may outlive every static, and the sets' nodes
    // never move, so the names' addresses hold.
    struct Shard {
        std::mutex mutex;
        StringSet names;
    };
    constexpr std::size_t kShards = 64;
    static auto& shards = *new std::array<Shard, kShards>;
    Shard& shard = shards[std::hash<std::string_view>()(name) % kShards];
    const std::scoped_lock lock(shard.mutex);
    auto found = shard.names.find(name);
    if (found == shard.names.end())
        found = shard.names.emplace(name).first;
    return *found;
}

} // namespace tarvelin
