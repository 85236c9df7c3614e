/*
 * Describes the ID-based and context-based flavours of Qt Linguist files. Both records share one
 * writer and one reader, and differ in their format value, names, output folder and scan data.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

TargetCompileResult emit_qt_ts(const ProjectCatalog& catalog, const TargetConfig& target, const LocaleSelection& only);
Result<ReaderOutcome> import_qt_ts(ReaderContext& context);

// The extension alone cannot settle the format, because `.ts` is also TypeScript's; the text has
// to be examined too.
std::optional<SniffResult> sniff_qt_ts_file(std::string_view text, const Path& path);

inline constexpr FormatRecord kQtTsIdRecord{
    .info = {.format = TargetFormat::QtTsId,
             .name = "qt_ts_id",
             .label = "Qt Linguist ID-based (.ts)",
             .default_output = "build/qt_id",
             .default_id = "qt_ts_id",
             .highlight = TarvelinLanguage::Xml,
             .family = "qt",
             .menu_place = 190},
    .write_locales = emit_qt_ts,
    .reader = {.read = import_qt_ts},
    .scan = {.extensions = "ts", .sniff = sniff_qt_ts_file},
};

// This record has no scan entry: the `ts` extension and its sniffer are registered once, on
// `kQtTsIdRecord`.
inline constexpr FormatRecord kQtTsContextRecord{
    .info = {.format = TargetFormat::QtTsContext,
             .name = "qt_ts_context",
             .label = "Qt Linguist Context-based (.ts)",
             .default_output = "build/qt_context",
             .default_id = "qt_ts_context",
             .highlight = TarvelinLanguage::Xml,
             .family = "qt",
             .menu_place = 200},
    .write_locales = emit_qt_ts,
    .reader = {.read = import_qt_ts},
};

} // namespace tarvelin
