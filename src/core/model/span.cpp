#include "core/model/span.h"

#include "base/ordered_map.h"

#include <mutex>

namespace tarvelin {

const std::string& KeptName::kept(std::string_view name) {
    // Never destroyed: spans may outlive every static, and the set's nodes never move, so the names' addresses hold.
    static std::mutex& mutex = *new std::mutex;
    static StringSet& names = *new StringSet;
    const std::scoped_lock lock(mutex);
    auto found = names.find(name);
    if (found == names.end())
        found = names.emplace(name).first;
    return *found;
}

} // namespace tarvelin
