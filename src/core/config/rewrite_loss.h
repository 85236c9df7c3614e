#pragma once

#include "base/paths.h"
#include "base/result.h"

#include <string_view>

namespace tarvelin {

/// What writing a `tarvelin.toml` again from what the program understood of it drops. The program writes the file
/// in its own layout: comments, and keys it does not know, do not survive.
struct ConfigRewriteLoss {
    bool comments = false;
    bool unknown_keys = false;

    bool any() const { return comments || unknown_keys; }
    bool operator==(const ConfigRewriteLoss&) const = default;
};

/// Of a configuration's text. A text that does not parse loses nothing here: it is not rewritten.
ConfigRewriteLoss config_rewrite_loss(std::string_view text);
/// Of the file as it is now; nothing for a file that is missing.
Result<ConfigRewriteLoss> config_rewrite_loses(const Path& path);

} // namespace tarvelin
