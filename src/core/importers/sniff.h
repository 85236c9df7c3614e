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
    /// Whether no format claimed the file and it is only taken for the likeliest: its folder's other files of the same
    /// catalogue tell better.
    bool guessed = false;
};

/// What the texts of a JSON object say of their syntax.
struct JsonClues {
    bool plural_suffix = false;
    bool nested = false;
    bool any_text = false;
    bool mf2 = false;
    bool mustache = false;
    bool icu = false;
    bool vue = false;
    bool laravel = false;
    /// An i18next formatter, `{{value, bytes}}`.
    bool formatter = false;
};

/// A parsed `.json` document, with the clues of its texts gathered when first asked for.
class JsonDocumentClues {
public:
    explicit JsonDocumentClues(const Json& json) : json_(json) {}

    const Json& json() const { return json_; }
    /// Null unless the document is an object.
    const JsonObject* root() const { return json_.if_object(); }
    /// Those of an object only: a document of another kind has no texts to speak of.
    const JsonClues* clues() const;

private:
    const Json& json_;
    mutable std::optional<JsonClues> clues_;
};

/// The trimmed value of the first `name="…"` in the text, where `name` is a whole attribute name; none when empty.
std::optional<std::string> extract_xml_attr(std::string_view text, std::string_view name);

/// Asks the formats that a `.json` file may hold, in their `json_order`; a document of texts that none claims holds ICU
/// messages, nested or flat.
std::optional<SniffResult> sniff_json(std::string_view text);
std::optional<SniffResult> sniff_yaml(std::string_view text);
std::optional<SniffResult> sniff_xliff(std::string_view text);
std::optional<SniffResult> sniff_tabular(std::string_view text, char delimiter, TargetFormat format);

/// Whether the text holds `{{name}}`: something between the braces, but no brace.
bool has_mustache_placeholder(std::string_view text);
/// Whether the text holds an i18next formatter, `{{name, format}}`, which no other mustache syntax writes.
bool has_i18next_formatter(std::string_view text);
/// Whether a string lies in the table or in a table below it; arrays are not looked into.
bool toml_table_has_strings(const toml::table& table);

} // namespace tarvelin
