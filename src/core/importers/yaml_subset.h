#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The block-mapping subset of YAML that translation files use: nested keys, plain, quoted and block scalars,
// comments, anchors. Flow collections stay text, lists and aliases are passed over.

namespace tarvelin {

struct YamlEntry {
    /// The keys from the root down, joined by ".".
    std::string key;
    std::string value;
    std::optional<std::string> comment{};
    /// Of the line that holds the key, from 1.
    std::size_t line = 0;
};

/// An entry outside the subset, which may hold text: a list, an alias, a line that is no key and value.
struct YamlSkipped {
    /// The dotted key, of the list's parent for a list; empty when the line names none.
    std::string key;
    /// Completes "entry … and was skipped".
    std::string_view why;
    std::size_t line = 0;
};

/// The leaves of a YAML text with dotted keys, in file order. A comment above a parent goes to its first leaf. What
/// is passed over is added to `skipped` when given.
std::vector<YamlEntry> read_yaml_leaves(std::string_view text, std::vector<YamlSkipped>* skipped = nullptr);

/// Like `read_yaml_leaves`, but empty keys and aliases are kept, and a comment above a parent is dropped.
std::vector<YamlEntry> read_yaml_mappings(std::string_view text, std::vector<YamlSkipped>* skipped = nullptr);

/// The value of a scalar as written on one line: quotes removed and escapes decoded.
std::string unquote_yaml_scalar(std::string_view text);

} // namespace tarvelin
