#pragma once

#include "core/importers/reader.h"

// Every format reader, by family. Each is an `ImportReader`; the table in reader_table.cpp maps formats to them.

namespace tarvelin {

// apple.cpp
Result<ReaderOutcome> import_apple_strings(ReaderContext& context);
Result<ReaderOutcome> import_apple_plist(ReaderContext& context);
Result<ReaderOutcome> import_apple_xcstrings(ReaderContext& context);
/// Reads the bundle folder at `context.path()`.
Result<ReaderOutcome> import_apple_xcloc(ReaderContext& context);

// xml_formats.cpp
Result<ReaderOutcome> import_android_xml(ReaderContext& context);
Result<ReaderOutcome> import_qt_ts(ReaderContext& context);
Result<ReaderOutcome> import_xliff_str(ReaderContext& context);
Result<ReaderOutcome> import_resx_or_resw(ReaderContext& context);
Result<ReaderOutcome> import_wix_wxl(ReaderContext& context);
Result<ReaderOutcome> import_wpf_xaml(ReaderContext& context);

// json_formats.cpp
Result<ReaderOutcome> import_icu_v1_json(ReaderContext& context);
Result<ReaderOutcome> import_icu_v2(ReaderContext& context);
Result<ReaderOutcome> import_i18next_json(ReaderContext& context);
Result<ReaderOutcome> import_next_intl_json(ReaderContext& context);
Result<ReaderOutcome> import_vue_i18n_json(ReaderContext& context);
Result<ReaderOutcome> import_flutter_arb(ReaderContext& context);
Result<ReaderOutcome> import_go_i18n_json(ReaderContext& context);
Result<ReaderOutcome> import_windows_resjson(ReaderContext& context);

// web_formats.cpp
Result<ReaderOutcome> import_chrome_json(ReaderContext& context);
Result<ReaderOutcome> import_react_intl_json(ReaderContext& context);
Result<ReaderOutcome> import_angular_translate_json(ReaderContext& context);
Result<ReaderOutcome> import_generic_toml(ReaderContext& context);
Result<ReaderOutcome> import_go_i18n_toml(ReaderContext& context);
Result<ReaderOutcome> import_nette_neon(ReaderContext& context);

// php_yaml.cpp
Result<ReaderOutcome> import_php_array(ReaderContext& context);
Result<ReaderOutcome> import_laravel_json(ReaderContext& context);
/// Plain YAML, or Ruby i18n when `context.format()` says so.
Result<ReaderOutcome> import_yaml_or_ruby(ReaderContext& context);
Result<ReaderOutcome> import_vue_i18n_yaml(ReaderContext& context);

// tabular.cpp: the delimiter follows `context.format()`.
Result<ReaderOutcome> import_tabular(ReaderContext& context);

// gettext.cpp
Result<ReaderOutcome> import_gettext_po(ReaderContext& context);
Result<ReaderOutcome> import_gettext_pot(ReaderContext& context);

// text_formats.cpp
Result<ReaderOutcome> import_fluent_ftl(ReaderContext& context);
Result<ReaderOutcome> import_java_properties(ReaderContext& context);
Result<ReaderOutcome> import_windows_rc(ReaderContext& context);
Result<ReaderOutcome> import_mozilla_dtd(ReaderContext& context);
/// A properties key or value with its escapes decoded; `\uXXXX` pairs join into one character.
std::string unescape_properties(std::string_view text);

} // namespace tarvelin
