/*
 * Describes three independent formats, TOML, React Intl JSON and Angular Translate JSON, that
 * share a header but no functions. Each record joins its own writer, reader and sniffer. TOML is
 * sniffed from raw text and path, the two JSON formats from clues about a document.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

TargetCompileResult emit_toml(const ProjectCatalog& catalog, const TargetConfig& target);
Result<ReaderOutcome> import_generic_toml(ReaderContext& context);
TargetCompileResult emit_react_intl_json(const ProjectCatalog& catalog, const TargetConfig& target);
Result<ReaderOutcome> import_react_intl_json(ReaderContext& context);
TargetCompileResult emit_angular_translate_json(const ProjectCatalog& catalog, const TargetConfig& target);
Result<ReaderOutcome> import_angular_translate_json(ReaderContext& context);

std::optional<SniffResult> sniff_toml_file(std::string_view text, const Path& path);
std::optional<SniffResult> sniff_react_intl_json(const JsonDocumentClues& document);
std::optional<SniffResult> sniff_angular_translate_json(const JsonDocumentClues& document);

// Here the extension and the sniffer are both given, so scanning has a name and contents to go by.
inline constexpr FormatRecord kTomlRecord{
    .info = {.format = TargetFormat::Toml,
             .name = "toml",
             .label = "TOML (.toml)",
             .default_output = "build/toml",
             .default_id = "toml",
             .highlight = TarvelinLanguage::Toml,
             .family = "toml",
             .menu_place = 380},
    .write = emit_toml,
    .reader = {.read = import_generic_toml},
    .scan = {.extensions = "toml", .sniff = sniff_toml_file},
};

// The record sets no placeholder style, leaving that field at its default, unlike the Angular
// record below. With no extension listed, the JSON sniffer is its one scan clue.
inline constexpr FormatRecord kReactIntlJsonRecord{
    .info = {.format = TargetFormat::ReactIntlJson,
             .name = "react_intl_json",
             .label = "React Intl JSON (.json)",
             .default_output = "build/react_intl",
             .default_id = "react_intl_json",
             .highlight = TarvelinLanguage::Json,
             .family = "react",
             .menu_place = 400},
    .write = emit_react_intl_json,
    .reader = {.read = import_react_intl_json},
    .scan = {.sniff_json = sniff_react_intl_json, .json_order = 5},
};

// Angular interpolates between doubled braces, so a variable `count` is written `{{count}}`;
// single braces would be shown as ordinary text. Keep the delimiters as a pair when changing them.
// `Report::Nothing` accompanies an empty warning text.
inline constexpr FormatRecord kAngularTranslateJsonRecord{
    .info = {.format = TargetFormat::AngularTranslateJson,
             .name = "angular_translate_json",
             .label = "Angular Translate JSON (.json)",
             .default_output = "build/angular_translate",
             .default_id = "angular_translate_json",
             .placeholders = {"{{", "}}", {}, PlaceholderStyle::Report::Nothing},
             .highlight = TarvelinLanguage::Json,
             .family = "angular",
             .menu_place = 410},
    .write = emit_angular_translate_json,
    .reader = {.read = import_angular_translate_json},
    .scan = {.sniff_json = sniff_angular_translate_json, .json_order = 10},
};

} // namespace tarvelin
