/*
 * Describes Java properties files through one record that joins a writer, a reader and the
 * `properties` extension. There is no sniffer, so the scan entry offers the extension alone.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

TargetCompileResult emit_java_properties(const ProjectCatalog& catalog, const TargetConfig& target);
Result<ReaderOutcome> import_java_properties(ReaderContext& context);

// The separator and the underscored tags work together to match the names Java looks up: base name
// `Messages` with locale `pt-BR` is `Messages_pt_BR.properties`. Changing either one would yield
// names that `ResourceBundle` does not ask for.
inline constexpr FormatRecord kJavaPropertiesRecord{
    .info = {.format = TargetFormat::JavaProperties,
             .name = "java_properties",
             .label = "Java Properties (.properties)",
             .default_output = "build/properties",
             .default_id = "java_properties",
             // `ResourceBundle` asks for the bundle's files by the base name the app gives it.
             .output = {.may_be_file = true,
                        .file_extension = ".properties",
                        .names_files_in_folder = true,
                        .locale_separator = '_',
                        .underscored_tags = true},
             .highlight = TarvelinLanguage::Properties,
             .family = "java",
             .menu_place = 330},
    .write = emit_java_properties,
    .reader = {.read = import_java_properties},
    .scan = {.extensions = "properties"},
};

} // namespace tarvelin
