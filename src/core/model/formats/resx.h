/*
 * Describes the .NET and Windows variants of XML resource files. One writer and one reader serve
 * both records, so a change to either function reaches both formats; the records supply the
 * separate names, extensions and output folders.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

TargetCompileResult emit_resx_common(const ProjectCatalog& catalog, const TargetConfig& target);
Result<ReaderOutcome> import_resx_or_resw(ReaderContext& context);

// `file_extension` carries its leading dot, while `scan.extensions` is written without one. Both
// have to change if the suffix does.
inline constexpr FormatRecord kDotnetResxRecord{
    .info = {.format = TargetFormat::DotnetResx,
             .name = "dotnet_resx",
             .label = ".NET RESX (.resx)",
             .default_output = "build/resx",
             .default_id = "dotnet_resx",
             // `ResourceManager` finds a culture's file by the base name the app gives it.
             .output = {.may_be_file = true, .file_extension = ".resx", .names_files_in_folder = true},
             .placeholders = {"{", "}"},
             .highlight = TarvelinLanguage::Xml,
             .family = "dotnet",
             .menu_place = 250},
    .write = emit_resx_common,
    .reader = {.read = import_resx_or_resw},
    .scan = {.extensions = "resx"},
};

// The family is `windows`, not `dotnet`, although the code behind it is shared with the RESX
// record. Scanning relies on the extension, which is what separates the two otherwise alike
// formats.
inline constexpr FormatRecord kWindowsReswRecord{
    .info = {.format = TargetFormat::WindowsResw,
             .name = "windows_resw",
             .label = "Windows RESW (.resw)",
             .default_output = "build/resw",
             .default_id = "windows_resw",
             // `ResourceLoader.GetForCurrentView("Errors")` reads `Strings/<language>/Errors.resw`.
             .output = {.may_be_file = true, .file_extension = ".resw", .names_files_in_folder = true},
             .placeholders = {"{", "}"},
             .highlight = TarvelinLanguage::Xml,
             .family = "windows",
             .menu_place = 260},
    .write = emit_resx_common,
    .reader = {.read = import_resx_or_resw},
    .scan = {.extensions = "resw"},
};

} // namespace tarvelin
