#pragma once

#include "base/result.h"
#include "core/storage/sql/database.h"

#include <cstdint>
#include <span>

// The short names by which rows keep the change of a document they were written with. Rows only compare them, a
// state with the entries it was made against, and a sync writes one change into every row of a locale: its 32-byte
// hash would stand in each of them.

namespace tarvelin {

/// The name of the change with this hash, the same for as long as the store lives and another for every other hash.
Result<sql::Blob> change_name(sql::Database& database, std::span<const std::uint8_t> hash);

/// Names the changes that rows of a store made before names kept as hashes.
Result<> name_stored_changes(sql::Database& database);

} // namespace tarvelin
