/*
 * Describes Vue I18n messages stored as JSON or YAML. One writer serves both records and each has
 * its own reader, since the two syntaxes are parsed differently.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

// The function name is taken from position `{1}`, whereas `kTableWarning` takes it from `{0}`. The
// two templates cannot be swapped without adjusting that index.
inline constexpr std::string_view kVueWarning =
    "function '{1}' in '{key}' is not natively supported by {label}; emitting named placeholder";

/// JSON or YAML, by `target.format`.
TargetCompileResult emit_vue_i18n(const ProjectCatalog& catalog, const TargetConfig& target);
Result<ReaderOutcome> import_vue_i18n_json(ReaderContext& context);
Result<ReaderOutcome> import_vue_i18n_yaml(ReaderContext& context);

std::optional<SniffResult> sniff_vue_i18n_json(const JsonDocumentClues& document);

inline constexpr FormatRecord kVueI18nJsonRecord{
    .info = {.format = TargetFormat::VueI18nJson,
             .name = "vue_i18n_json",
             .label = "Vue I18n (.json)",
             .default_output = "build/vue_i18n_json",
             .default_id = "vue_i18n_json",
             .placeholders = {"{", "}", kVueWarning},
             .highlight = TarvelinLanguage::Json,
             .family = "vue",
             .menu_place = 310},
    .write = emit_vue_i18n,
    .reader = {.read = import_vue_i18n_json},
    .scan = {.sniff_json = sniff_vue_i18n_json, .json_order = 13},
};

// There is no scan entry here: the `yml` and `yaml` extensions belong to `kYamlRecord`, and the
// Vue sniffer takes JSON clues. The style and warning repeat those of the JSON record, so both
// variants describe placeholders alike.
inline constexpr FormatRecord kVueI18nYamlRecord{
    .info = {.format = TargetFormat::VueI18nYaml,
             .name = "vue_i18n_yaml",
             .label = "Vue I18n (.yaml)",
             .default_output = "build/vue_i18n_yaml",
             .default_id = "vue_i18n_yaml",
             .placeholders = {"{", "}", kVueWarning},
             .highlight = TarvelinLanguage::Yaml,
             .family = "vue",
             .menu_place = 320},
    .write = emit_vue_i18n,
    .reader = {.read = import_vue_i18n_yaml},
};

} // namespace tarvelin
