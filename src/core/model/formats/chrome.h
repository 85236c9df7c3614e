/*
 * Binds the Chrome extension writer, reader and JSON rule into a record.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

TargetCompileResult emit_chrome_json(const ProjectCatalog& catalog, const TargetConfig& target);
Result<ReaderOutcome> import_chrome_json(ReaderContext& context);

std::optional<SniffResult> sniff_chrome_json(const JsonDocumentClues& document);

// Recognition rests on `sniff_json` alone, because `extensions_are_unique` refuses "json" in any
// record. The place 4 must differ from that of every other JSON rule, or the build fails.
inline constexpr FormatRecord kChromeJsonRecord{
    .info = {.format = TargetFormat::ChromeJson,
             .name = "chrome_json",
             .label = "Chrome Extension JSON (.json)",
             .default_output = "build/chrome",
             .default_id = "chrome_json",
             .highlight = TarvelinLanguage::Json,
             .family = "chrome",
             .menu_place = 390},
    .write = emit_chrome_json,
    .reader = {.read = import_chrome_json},
    .scan = {.sniff_json = sniff_chrome_json, .json_order = 4},
};

} // namespace tarvelin
