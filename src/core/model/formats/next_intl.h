/*
 * Describes next-intl JSON through one record that joins a writer, a reader and a sniffer. The
 * scan entry lists no extension because `.json` is shared by many formats, so the sniffer works
 * from clues about the parsed document instead of a file name.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

TargetCompileResult emit_next_intl(const ProjectCatalog& catalog, const TargetConfig& target);
Result<ReaderOutcome> import_next_intl_json(ReaderContext& context);

std::optional<SniffResult> sniff_next_intl_json(const JsonDocumentClues& document);

inline constexpr FormatRecord kNextIntlRecord{
    .info = {.format = TargetFormat::NextIntl,
             .name = "next_intl",
             .label = "next-intl (.json)",
             .default_output = "build/next_intl",
             .default_id = "next_intl",
             .highlight = TarvelinLanguage::Json,
             .family = "next-intl",
             .menu_place = 120},
    .write = emit_next_intl,
    .reader = {.read = import_next_intl_json},
    .scan = {.sniff_json = sniff_next_intl_json, .json_order = 8},
};

} // namespace tarvelin
