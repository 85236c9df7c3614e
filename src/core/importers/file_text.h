#pragma once

#include "base/paths.h"
#include "base/result.h"

#include <string>
#include <string_view>

namespace tarvelin {

/// A file's bytes as UTF-8 text without a byte-order mark, in the encodings localization files are written in: UTF-8,
/// UTF-16 or UTF-32 with a byte-order mark (as Xcode writes `.strings` files), and, for a gettext catalogue, the
/// charset its header declares. Anything else fails with an `Io` error that says what the bytes are not.
Result<std::string> decode_import_text(std::string bytes, const Path& path);

/// `decode_import_text` of the file at `path`.
Result<std::string> read_import_text(const Path& path);

} // namespace tarvelin
