/*
 * Describes WiX localization files through one record that joins a writer, a reader, an extension
 * and a text sniffer.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

TargetCompileResult emit_wix_wxl(const ProjectCatalog& catalog, const TargetConfig& target);
Result<ReaderOutcome> import_wix_wxl(ReaderContext& context);

std::optional<SniffResult> sniff_wxl_file(std::string_view text, const Path& path);

// The default id is `wix` while the name is `wix_wxl`, so the two cannot be used interchangeably.
// Placeholders use square brackets, giving `[count]` for `count`.
inline constexpr FormatRecord kWixWxlRecord{
    .info = {.format = TargetFormat::WixWxl,
             .name = "wix_wxl",
             .label = "WiX Localization (.wxl)",
             .default_output = "build/wix",
             .default_id = "wix",
             .placeholders = {"[", "]", kPlainWarning},
             .highlight = TarvelinLanguage::Xml,
             .family = "windows",
             .menu_place = 230},
    .write = emit_wix_wxl,
    .reader = {.read = import_wix_wxl},
    .scan = {.extensions = "wxl", .sniff = sniff_wxl_file},
};

} // namespace tarvelin
