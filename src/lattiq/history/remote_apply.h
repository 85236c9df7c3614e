#pragma once

#include "lattiq/document.h"

#include <vector>

namespace lattiq {

/// Merges changes released in dependency order into the document: enters their actors, records them in the history
/// and places their operations among the existing ones in one pass. Everything is checked and placed first: on an
/// error the document is as it was. An active `log` receives what the changes did.
Result<> merge_changes(Lattiq& doc, std::span<const Change> changes, PatchLog* log);

} // namespace lattiq
