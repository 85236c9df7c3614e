#pragma once

#include "base/paths.h"
#include "core/parser/source_parser.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

/// Keeps the parse of a source file made ahead of the build that reads it, as the window does once its watcher sees
/// the file of a locale that no build holds parsed change: the parse is a locale's whole file, which the build's load
/// waits for, and the watcher's batch leaves time for it. Only a few are kept, the oldest let go first.
void keep_parsed_ahead(SourceFormat format, Path path, std::string locale, std::string text, ParsedSourceFile parsed);

/// The parse kept of the file at `path`, taken from the keeping, where it was made in that syntax for that locale from
/// these very bytes: the parse that `parse_file` would give. None otherwise, and one made of other bytes is let go.
std::optional<ParsedSourceFile> take_parsed_ahead(SourceFormat format, const Path& path, std::string_view locale,
                                                  std::string_view text);

/// Lets go of every parse kept, as a quiet spell does.
void forget_parsed_ahead();

/// How many parses are kept, and how many a build took since the program started, for tests.
std::size_t parsed_ahead_held();
std::size_t parsed_ahead_taken();

} // namespace tarvelin
