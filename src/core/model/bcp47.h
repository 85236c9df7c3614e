#pragma once

#include "base/result.h"
#include "core/model/language_id.h"

#include <string_view>

namespace tarvelin {

/// Checks a tag against the IANA subtag registry and reads its canonical form ("IW-il" becomes "he-IL"), whose text
/// is the value's `bcp47()`.
Result<LanguageId> parse_and_canonicalize_bcp47(std::string_view text);

} // namespace tarvelin
