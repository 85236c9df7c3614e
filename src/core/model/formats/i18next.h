/*
 * Describes i18next JSON as a translation format through one compile-time record, which ties its
 * identity and menu data to a writer, a reader and a JSON sniffer. The writer accepts a
 * `LocaleSelection`, so it is stored in `write_locales`; the scan entry names no file extension
 * and relies on the document's contents.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

TargetCompileResult emit_i18next(const ProjectCatalog& catalog, const TargetConfig& target,
                                 const LocaleSelection& only);
Result<ReaderOutcome> import_i18next_json(ReaderContext& context);

std::optional<SniffResult> sniff_i18next_json(const JsonDocumentClues& document);

inline constexpr FormatRecord kI18nextRecord{
    .info = {.format = TargetFormat::I18next,
             .name = "i18next",
             .label = "i18next (.json)",
             .default_output = "build/i18next",
             .default_id = "i18next",
             .highlight = TarvelinLanguage::Json,
             .family = "i18next",
             .menu_place = 110},
    .write_locales = emit_i18next,
    .reader = {.read = import_i18next_json},
    .scan = {.sniff_json = sniff_i18next_json, .json_order = 11},
};

} // namespace tarvelin
