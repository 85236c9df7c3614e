#pragma once

#include "base/result.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace tarvelin {

/// Overwrites memory with zeros in a way that the compiler cannot drop.
void wipe(void* memory, std::size_t size);

/// Wipes each block before releasing it, also the ones that a growing container leaves behind.
template <class T>
struct WipingAllocator {
    using value_type = T;

    WipingAllocator() = default;
    template <class Other>
    explicit WipingAllocator(const WipingAllocator<Other>& /*other*/) {}

    T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }
    void deallocate(T* block, std::size_t count) {
        wipe(block, count * sizeof(T));
        std::allocator<T>().deallocate(block, count);
    }
    bool operator==(const WipingAllocator&) const = default;
};

/// Bytes that leave no trace in freed memory. Not a string, whose short values bypass the allocator.
using SecretBytes = std::vector<char, WipingAllocator<char>>;

inline std::string_view view_of(const SecretBytes& bytes) {
    return {bytes.data(), bytes.size()};
}

/// The studio's one entry in a store of secrets. Every call blocks.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    /// The entry's secret; empty when there is no entry.
    virtual Result<SecretBytes> read() = 0;
    /// Replaces the secret, creating the entry if need be.
    virtual Result<> write(const SecretBytes& secret) = 0;
    /// Deletes the entry, if there is one.
    virtual Result<> remove() = 0;
};

/// Connects to the desktop's Secret Service.
Result<std::shared_ptr<SecretStore>> create_platform_store();

} // namespace tarvelin
