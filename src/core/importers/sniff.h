#pragma once

#include "base/json.h"
#include "base/paths.h"
#include "core/model/formats.h"

#include <toml++/toml.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The cheap content tests by which the scan tells the formats of one extension apart.

namespace tarvelin {

/// What a content test found in a file it accepts. Locales are as written, not yet canonical.
struct SniffResult {
    TargetFormat format;
    std::vector<std::string> locales{};
    std::optional<std::string> declared_source_locale{};
};

/// The trimmed value of the first `name="…"` in the text, where `name` is a whole attribute name; none when empty.
std::optional<std::string> extract_xml_attr(std::string_view text, std::string_view name);

std::optional<SniffResult> sniff_json(std::string_view text);
std::optional<SniffResult> sniff_yaml(std::string_view text);
std::optional<SniffResult> sniff_xliff(std::string_view text);
std::optional<SniffResult> sniff_xcstrings(std::string_view text);
std::optional<SniffResult> sniff_arb(std::string_view text);
std::optional<SniffResult> sniff_php(std::string_view text);
std::optional<SniffResult> sniff_wxl(std::string_view text);
std::optional<SniffResult> sniff_xml(std::string_view text, const Path& path);
std::optional<SniffResult> sniff_tabular(std::string_view text, char delimiter, TargetFormat format);

/// Whether the text holds `{{name}}`: something between the braces, but no brace.
bool has_mustache_placeholder(std::string_view text);
/// Whether a string lies in the table or in a table below it; arrays are not looked into.
bool toml_table_has_strings(const toml::table& table);

} // namespace tarvelin
