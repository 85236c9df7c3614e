/*
 * Binds the String Catalog writer, reader and two recognition rules into one record: one rule
 * takes a file's text and path, the other the clues of a JSON document.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

// Has the same signature as the writers held in `write_locales`, so the compiler would accept it
// in that slot too; the record's choice of `write_gathered` is what tells them apart.
TargetCompileResult emit_apple_xcstrings(const ProjectCatalog& catalog, const TargetConfig& target,
                                         const LocaleSelection& only);
Result<ReaderOutcome> import_apple_xcstrings(ReaderContext& context);

std::optional<SniffResult> sniff_xcstrings_file(std::string_view text, const Path& path);
std::optional<SniffResult> sniff_xcstrings_json(const JsonDocumentClues& document);

// With no `file_extension` given, any extension makes the output a file:
// "build/apple/Localizable.xcstrings" is one, "build/apple" is a folder.
inline constexpr FormatRecord kAppleXcstringsRecord{
    .info = {.format = TargetFormat::AppleXcstrings,
             .name = "apple_xcstrings",
             .label = "Apple String Catalog (.xcstrings)",
             .default_output = "build/apple/Localizable.xcstrings",
             .default_id = "apple",
             .output = {.may_be_file = true},
             .highlight = TarvelinLanguage::Json,
             .family = "apple",
             .menu_place = 10},
    .write_gathered = emit_apple_xcstrings,
    .reader = {.read = import_apple_xcstrings, .locale = ReaderLocale::None},
    .scan = {.extensions = "xcstrings",
             .sniff = sniff_xcstrings_file,
             .sniff_json = sniff_xcstrings_json,
             .json_order = 1},
};

} // namespace tarvelin
