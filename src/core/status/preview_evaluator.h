#pragma once

#include "core/model/ir.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

/// The text of each variable, by name.
using PreviewValues = std::map<std::string, std::string, std::less<>>;

/// How many references deep a preview looks.
inline constexpr std::size_t kMaxPreviewDepth = 100;

/// Shows a pattern of `resource` as a reader would see it: values substituted, references followed, variants chosen
/// and markup as tags. A function shows its argument unformatted; what is missing or cyclic shows as a placeholder.
std::string render_preview(const Pattern& pattern, const LocaleResource& resource, const PreviewValues& values);

/// Whether the key names the value, whitespace aside, as the same text or number or by its plural `category`.
bool variant_key_matches(const VariantKey& key, std::string_view value, std::optional<std::string_view> category);

} // namespace tarvelin
