#pragma once

#include "base/paths.h"
#include "base/result.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// A translated gettext catalogue as tools write them: comments, references, a context now and then, printf
/// placeholders, and a plural in twenty entries. The same arguments always give the same bytes.
std::string po_catalogue(std::string_view locale, std::size_t messages);

/// Writes `<locale>.po` below `root` for the large project's first `count` target locales, and returns the paths.
Result<std::vector<Path>> write_po_catalogues(const Path& root, std::size_t count, std::size_t messages);

} // namespace tarvelin
