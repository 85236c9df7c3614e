#pragma once

// The store's schema, in the one migration that creates it.

namespace tarvelin {

inline constexpr int kInitialSchemaVersion = 1;
inline constexpr const char* kInitialSchemaName = "initial_schema";
/// Recorded with the migration. It is a constant, not a hash of the text, so that tidying the SQL below never makes
/// a user's database look foreign.
inline constexpr const char* kInitialSchemaChecksum = "tarvelin-v1-7f3c9a2e";

extern const char* const kInitialSchemaSql;

} // namespace tarvelin
