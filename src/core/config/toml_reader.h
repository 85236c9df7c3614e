#pragma once

#include "base/paths.h"
#include "base/result.h"

#include <toml++/toml.h>

#include <string>
#include <string_view>

namespace tarvelin {

/// A TOML text and the file it came from, which only names it in errors.
struct TomlSource {
    /// The top-level table, its keys sorted; or a `ConfigParse` error that points into the text.
    Result<toml::table> parse() const;

    /// A `ConfigParse` error that shows the line of `region` with carets under it, the message and the key path.
    TarvelinError error_at(const toml::source_region& region, std::string_view message,
                           std::string_view key_path = {}) const;

    std::string_view text;
    Path path;
};

} // namespace tarvelin
