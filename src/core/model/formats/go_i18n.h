/*
 * Describes go-i18n's JSON and TOML files as two formats with one writer and a reader each. Both
 * records use Go template placeholders and let the output name a file, but only the JSON one has a
 * recognition rule.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

// "{1}" is the call with its arguments elided, such as 'NUMBER(...)', and "{label}" lets the two
// records share the text.
inline constexpr std::string_view kGoWarning =
    "function '{1}' in '{key}' is not natively supported by {label}; emitting Go template placeholder";

/// JSON or TOML, by `target.format`.
TargetCompileResult emit_go_i18n(const ProjectCatalog& catalog, const TargetConfig& target);
Result<ReaderOutcome> import_go_i18n_json(ReaderContext& context);
Result<ReaderOutcome> import_go_i18n_toml(ReaderContext& context);

std::optional<SniffResult> sniff_go_i18n_json(const JsonDocumentClues& document);

// The opening "{{." includes the dot, so a variable `count` comes out as "{{.count}}".
// `Report::Always` is already the default, but the values are positional, so it has to be written
// to reach the final `true`, which turns on `sanitize_names`.
inline constexpr FormatRecord kGoI18nJsonRecord{
    .info = {.format = TargetFormat::GoI18nJson,
             .name = "go_i18n_json",
             .label = "Go go-i18n (.json)",
             .default_output = "build/go_i18n_json",
             .default_id = "go_i18n_json",
             // The app loads the files it names, `translate.de.json`.
             .output = {.may_be_file = true, .file_extension = ".json", .names_files_in_folder = true},
             .placeholders = {"{{.", "}}", kGoWarning, PlaceholderStyle::Report::Always, true},
             .highlight = TarvelinLanguage::Json,
             .family = "go",
             .menu_place = 280},
    .write = emit_go_i18n,
    .reader = {.read = import_go_i18n_json},
    .scan = {.sniff_json = sniff_go_i18n_json, .json_order = 6},
};

// Sets no scan rule, so the "toml" extension is not claimed here. An output such as
// "build/active.de.toml" is the file itself; one ending in ".json" would be a folder for this
// format.
inline constexpr FormatRecord kGoI18nTomlRecord{
    .info = {.format = TargetFormat::GoI18nToml,
             .name = "go_i18n_toml",
             .label = "Go go-i18n (.toml)",
             .default_output = "build/go_i18n_toml",
             .default_id = "go_i18n_toml",
             .output = {.may_be_file = true, .file_extension = ".toml", .names_files_in_folder = true},
             .placeholders = {"{{.", "}}", kGoWarning, PlaceholderStyle::Report::Always, true},
             .highlight = TarvelinLanguage::Toml,
             .family = "go",
             .menu_place = 290},
    .write = emit_go_i18n,
    .reader = {.read = import_go_i18n_toml},
};

} // namespace tarvelin
