#pragma once

#include "core/model/formats.h"
#include "core/model/pattern.h"

#include <cstddef>
#include <optional>
#include <string>

namespace tarvelin {

/// How many characters of a message the overview, the store and the import wizard show.
inline constexpr std::size_t kPreviewLimit = 120;

/// The pattern on one line, cut to `limit` characters and an ellipsis. `format` is the syntax it was read from.
std::string preview_pattern(const Pattern& pattern, SourceFormat format, std::size_t limit = kPreviewLimit);

/// The trimmed text of a pattern that holds nothing but text; none when it holds more, or is blank.
std::optional<std::string> exact_plain_text(const Pattern& pattern);

} // namespace tarvelin
