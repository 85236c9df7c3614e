#pragma once

#include "base/json.h"
#include "core/importers/readers.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the readers of the JSON dialects share with other readers.

namespace tarvelin {

/// The string leaves below an object as (dotted key, text), depth first in member order. Members named "$comment",
/// and with `skip_locale_keys` those starting "@@", are passed over at every depth; every other leaf that is no string
/// is reported through `warn_not_text`.
std::vector<std::pair<std::string, std::string>> flatten_json_strings(ReaderContext& context, const JsonObject& root,
                                                                      bool skip_locale_keys);

/// Reports a member whose value is of a kind that the reader takes no text from; null, which holds none, is not.
void warn_not_text(ReaderContext& context, std::string_view key, const Json& value);

/// The root object of the file's JSON (see `parse_import_json`), or the `Json` error.
Result<JsonObject> parse_json_object(ReaderContext& context);

/// A vue-i18n message: `{name}` placeholders, `{'…'}` literals, forms split at " | ".
Pattern parse_vue_pattern(std::string_view text);

} // namespace tarvelin
