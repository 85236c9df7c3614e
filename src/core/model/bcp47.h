#pragma once

#include "base/result.h"

#include <string>
#include <string_view>

namespace tarvelin {

/// Checks a tag against the IANA subtag registry and gives its canonical form ("IW-il" becomes "he-IL").
/// The result is always a tag that `parse_langid` accepts.
Result<std::string> parse_and_canonicalize_bcp47(std::string_view text);

} // namespace tarvelin
