/*
 * Describes four XLIFF versions, one record each. All of them share one writer, one reader and the
 * `.xlf` suffix, so the file name cannot tell the versions apart and a change to either function
 * affects every version here.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

TargetCompileResult emit_xliff(const ProjectCatalog& catalog, const TargetConfig& target, const LocaleSelection& only);
Result<ReaderOutcome> import_xliff_str(ReaderContext& context);

std::optional<SniffResult> sniff_xliff_file(std::string_view text, const Path& path);

// Scan data for the whole group is registered on this record alone. `extensions` is a
// space-separated list, so `xlf xliff` means two suffixes.
inline constexpr FormatRecord kXliffV1Record{
    .info = {.format = TargetFormat::XliffV1,
             .name = "xliff_v1",
             .label = "XLIFF 1.2 (.xlf)",
             .default_output = "build/xliff_v1",
             .default_id = "xliff_v1",
             .output = {.may_be_file = true, .file_extension = ".xlf", .names_files_in_folder = true},
             .highlight = TarvelinLanguage::Xml,
             .family = "xliff",
             .menu_place = 150},
    .write_locales = emit_xliff,
    .reader = {.read = import_xliff_str},
    .scan = {.extensions = "xlf xliff", .sniff = sniff_xliff_file},
};

// The name is `xliff_v2`, but the default id and output folder are plain `xliff`. The other three
// records use their name for all of these, so the id cannot be derived from the name.
inline constexpr FormatRecord kXliffV2Record{
    .info = {.format = TargetFormat::XliffV2,
             .name = "xliff_v2",
             .label = "XLIFF 2.0 (.xlf)",
             .default_output = "build/xliff",
             .default_id = "xliff",
             .output = {.may_be_file = true, .file_extension = ".xlf", .names_files_in_folder = true},
             .highlight = TarvelinLanguage::Xml,
             .family = "xliff",
             .menu_place = 160},
    .write_locales = emit_xliff,
    .reader = {.read = import_xliff_str},
};

// Its own output folder keeps default builds of 2.1 from landing on the 2.0 files, which have the
// same suffix.
inline constexpr FormatRecord kXliffV21Record{
    .info = {.format = TargetFormat::XliffV21,
             .name = "xliff_v21",
             .label = "XLIFF 2.1 (.xlf)",
             .default_output = "build/xliff_v21",
             .default_id = "xliff_v21",
             .output = {.may_be_file = true, .file_extension = ".xlf", .names_files_in_folder = true},
             .highlight = TarvelinLanguage::Xml,
             .family = "xliff",
             .menu_place = 170},
    .write_locales = emit_xliff,
    .reader = {.read = import_xliff_str},
};

// As with 2.0 and 2.1, there is no scan entry; repeating the suffix here would register it a
// second time.
inline constexpr FormatRecord kXliffV22Record{
    .info = {.format = TargetFormat::XliffV22,
             .name = "xliff_v22",
             .label = "XLIFF 2.2 (.xlf)",
             .default_output = "build/xliff_v22",
             .default_id = "xliff_v22",
             .output = {.may_be_file = true, .file_extension = ".xlf", .names_files_in_folder = true},
             .highlight = TarvelinLanguage::Xml,
             .family = "xliff",
             .menu_place = 180},
    .write_locales = emit_xliff,
    .reader = {.read = import_xliff_str},
};

} // namespace tarvelin
