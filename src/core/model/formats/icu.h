/*
 * Describes two ICU MessageFormat generations, one record each. Both records point at the same
 * writer, which therefore has to tell them apart from its arguments, while each has its own reader
 * and JSON sniffer. A change to the writer affects both formats.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

TargetCompileResult emit_icu_common(const ProjectCatalog& catalog, const TargetConfig& target,
                                    const LocaleSelection& only);
Result<ReaderOutcome> import_icu_v1_json(ReaderContext& context);
Result<ReaderOutcome> import_mf2(ReaderContext& context);

std::optional<SniffResult> sniff_mf2_json(const JsonDocumentClues& document);
std::optional<SniffResult> sniff_icu_json(const JsonDocumentClues& document);

inline constexpr FormatRecord kIcuV1Record{
    .info = {.format = TargetFormat::IcuV1,
             .name = "icu_v1",
             .label = "ICU MessageFormat v1",
             .default_output = "build/icu_v1",
             .default_id = "icu_v1",
             .highlight = TarvelinLanguage::Json,
             .family = "icu",
             .menu_place = 100},
    .write_locales = emit_icu_common,
    .reader = {.read = import_icu_v1_json},
    .scan = {.sniff_json = sniff_icu_json, .json_order = 9},
};

// The enumerator is `Mf2`, but the name, default id and output folder all say `icu_v2`, so a
// search for one spelling misses the other. Unlike the v1 record, this one claims a file extension
// as well as a JSON sniffer.
inline constexpr FormatRecord kMf2Record{
    .info = {.format = TargetFormat::Mf2,
             .name = "icu_v2",
             .label = "ICU MessageFormat v2",
             .default_output = "build/icu_v2",
             .default_id = "icu_v2",
             .highlight = TarvelinLanguage::Json,
             .family = "icu",
             .menu_place = 90},
    .write_locales = emit_icu_common,
    .reader = {.read = import_mf2},
    .scan = {.extensions = "mf2", .sniff_json = sniff_mf2_json, .json_order = 7},
};

} // namespace tarvelin
