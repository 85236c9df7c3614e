#pragma once

#include "core/importers/reader.h"
#include "core/model/format_records.h"

// The readers are declared beside their formats' records.

namespace tarvelin {

/// A properties key or value with its escapes decoded; `\uXXXX` pairs join into one character.
std::string unescape_properties(std::string_view text);

} // namespace tarvelin
