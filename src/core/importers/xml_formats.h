#pragma once

#include "core/importers/readers.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

/// Reads an XLIFF document that is not the context's own file (one inside an Xcode localization bundle). `part`
/// names it in the warnings about replaced texts.
Result<ReaderOutcome> read_xliff(ReaderContext& context, std::string_view text, std::optional<std::string> locale,
                                 std::string_view part);

} // namespace tarvelin
