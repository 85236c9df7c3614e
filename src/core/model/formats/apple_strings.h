/*
 * Declares the writers and readers of Apple's strings tables and property lists and binds each
 * pair into a record. The functions are declared first because the records' initialisers take
 * their addresses.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

TargetCompileResult emit_apple_strings(const ProjectCatalog& catalog, const TargetConfig& target);
Result<ReaderOutcome> import_apple_strings(ReaderContext& context);
TargetCompileResult emit_apple_plist(const ProjectCatalog& catalog, const TargetConfig& target);
Result<ReaderOutcome> import_apple_plist(ReaderContext& context);

// One record claims two extensions, but only ".strings" makes an output the file itself:
// "build/Localizable.strings" is a file, while a path ending in ".stringsdict" counts as a folder.
inline constexpr FormatRecord kAppleStringsRecord{
    .info = {.format = TargetFormat::AppleStrings,
             .name = "apple_strings",
             .label = "Apple Strings (.strings/.stringsdict)",
             .default_output = "build/apple_strings",
             .default_id = "apple_strings",
             // The app names the table it asks in, "Localizable" unless it says otherwise.
             .output = {.may_be_file = true, .file_extension = ".strings", .names_files_in_folder = true},
             .highlight = TarvelinLanguage::AppleStrings,
             .family = "apple",
             .menu_place = 20},
    .write = emit_apple_strings,
    .reader = {.read = import_apple_strings},
    .scan = {.extensions = "strings stringsdict"},
};

// Leaves `output` at its default, so `output_names_file` answers false even for "build/Info.plist"
// and the path is treated as a folder.
inline constexpr FormatRecord kApplePlistRecord{
    .info = {.format = TargetFormat::ApplePlist,
             .name = "apple_plist",
             .label = "Apple Property List (.plist)",
             .default_output = "build/plist",
             .default_id = "apple_plist",
             .highlight = TarvelinLanguage::Xml,
             .family = "apple",
             .menu_place = 40},
    .write = emit_apple_plist,
    .reader = {.read = import_apple_plist},
    .scan = {.extensions = "plist"},
};

} // namespace tarvelin
