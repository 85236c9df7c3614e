/*
 * Describes Mozilla DTD files through one record that joins a writer, a reader and scan data.
 * Scanning has two clues, the `dtd` extension and a sniffer that receives both the text and the
 * path, since DTDs also serve as plain XML grammars.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

TargetCompileResult emit_mozilla_dtd(const ProjectCatalog& catalog, const TargetConfig& target);
Result<ReaderOutcome> import_mozilla_dtd(ReaderContext& context);

std::optional<SniffResult> sniff_dtd_file(std::string_view text, const Path& path);

inline constexpr FormatRecord kMozillaDtdRecord{
    .info = {.format = TargetFormat::MozillaDtd,
             .name = "mozilla_dtd",
             .label = "Mozilla DTD (.dtd)",
             .default_output = "build/dtd",
             .default_id = "mozilla_dtd",
             .highlight = TarvelinLanguage::Xml,
             .family = "mozilla",
             .menu_place = 270},
    .write = emit_mozilla_dtd,
    .reader = {.read = import_mozilla_dtd},
    .scan = {.extensions = "dtd", .sniff = sniff_dtd_file},
};

} // namespace tarvelin
