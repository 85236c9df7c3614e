/*
 * Describes Android XML and Compose Resources as two formats served by one writer and one reader.
 * The records differ in name, default output, family and menu place, and only the Android one
 * takes part in recognising files.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

TargetCompileResult emit_android_xml(const ProjectCatalog& catalog, const TargetConfig& target,
                                     const LocaleSelection& only);
Result<ReaderOutcome> import_android_xml(ReaderContext& context);

// Gets the path as well as the text, and may return no result.
std::optional<SniffResult> sniff_xml_file(std::string_view text, const Path& path);

inline constexpr FormatRecord kAndroidXmlRecord{
    .info = {.format = TargetFormat::AndroidXml,
             .name = "android_xml",
             .label = "Android XML (strings.xml)",
             .default_output = "build/android",
             .default_id = "android",
             .highlight = TarvelinLanguage::Xml,
             .family = "android",
             .menu_place = 50},
    .write_locales = emit_android_xml,
    .reader = {.read = import_android_xml},
    .scan = {.extensions = "xml", .sniff = sniff_xml_file},
};

// Claims no extension: "xml" already belongs to `kAndroidXmlRecord`, and naming it twice would
// fail `extensions_are_unique`. A change to the shared writer or reader therefore affects both
// formats.
inline constexpr FormatRecord kComposeResourcesRecord{
    .info = {.format = TargetFormat::ComposeResources,
             .name = "compose_resources",
             .label = "Compose Resources (.xml)",
             .default_output = "build/composeResources",
             .default_id = "compose_resources",
             .highlight = TarvelinLanguage::Xml,
             .family = "kotlin",
             .menu_place = 300},
    .write_locales = emit_android_xml,
    .reader = {.read = import_android_xml},
};

} // namespace tarvelin
