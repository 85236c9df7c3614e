/*
 * Keeps one secret in memory for tests, with switches that make reading or changing it fail.
 */
#pragma once

#include "base/fail_because.h"
#include "gui/ai/secret_store.h"

#include <optional>
#include <string>

namespace tarvelin {

/// A secret store whose entry the test can see, and which fails on demand.
struct MemorySecretStore final : SecretStore {
    // A missing entry reads as empty bytes, not as an error.
    Result<SecretBytes> read() override {
        if (locked)
            return fail_because("locked");
        const std::string bytes = entry.value_or("");
        return SecretBytes(bytes.begin(), bytes.end());
    }
    Result<> write(const SecretBytes& secret) override { return change(std::string(view_of(secret))); }
    Result<> remove() override { return change(std::nullopt); }

    // Writing and removing both pass through here. The switch is checked first, so a refused
    // change leaves the entry as it was.
    Result<> change(std::optional<std::string> next) {
        if (read_only)
            return fail_because("read-only");
        entry = std::move(next);
        return {};
    }

    std::optional<std::string> entry;
    bool locked = false;
    bool read_only = false;
};

} // namespace tarvelin
