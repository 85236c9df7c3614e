/*
 * Describes Windows RESJSON through one record that joins a writer, a reader and scan data. The
 * scan entry carries both an extension and a JSON sniffer, because the format has a suffix of its
 * own while its contents are JSON and can be judged by document clues.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

TargetCompileResult emit_windows_resjson(const ProjectCatalog& catalog, const TargetConfig& target);
Result<ReaderOutcome> import_windows_resjson(ReaderContext& context);

std::optional<SniffResult> sniff_resjson_json(const JsonDocumentClues& document);

inline constexpr FormatRecord kWindowsResjsonRecord{
    .info = {.format = TargetFormat::WindowsResjson,
             .name = "windows_resjson",
             .label = "Windows RESJSON (.resjson)",
             .default_output = "build/resjson",
             .default_id = "windows_resjson",
             .highlight = TarvelinLanguage::Json,
             .family = "windows",
             .menu_place = 210},
    .write = emit_windows_resjson,
    .reader = {.read = import_windows_resjson},
    .scan = {.extensions = "resjson", .sniff_json = sniff_resjson_json, .json_order = 3},
};

} // namespace tarvelin
