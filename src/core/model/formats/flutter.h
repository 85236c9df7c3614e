/*
 * Binds the ARB writer, reader and two recognition rules into a record, which also describes how
 * locale files are named beside a template.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

TargetCompileResult emit_flutter_arb(const ProjectCatalog& catalog, const TargetConfig& target,
                                     const LocaleSelection& only);
Result<ReaderOutcome> import_flutter_arb(ReaderContext& context);

std::optional<SniffResult> sniff_arb_file(std::string_view text, const Path& path);
std::optional<SniffResult> sniff_arb_json(const JsonDocumentClues& document);

// The separator and `underscored_tags` go together: with the base name "intl", they call for
// "intl_de.arb" and "intl_pt_BR.arb". Dropping the second would leave the subtags of a longer tag
// without their underscore. The JSON rule needs its own `json_order`, here 2, besides the "arb"
// extension.
inline constexpr FormatRecord kFlutterArbRecord{
    .info = {.format = TargetFormat::FlutterArb,
             .name = "flutter_arb",
             .label = "Flutter ARB (.arb)",
             .default_output = "build/arb",
             .default_id = "flutter",
             // Flutter's `l10n.yaml` names the template, `intl_en.arb`, whose prefix the other locales' take.
             .output = {.may_be_file = true,
                        .file_extension = ".arb",
                        .names_files_in_folder = true,
                        .locale_separator = '_',
                        .underscored_tags = true},
             .highlight = TarvelinLanguage::Json,
             .family = "flutter",
             .menu_place = 60},
    .write_locales = emit_flutter_arb,
    .reader = {.read = import_flutter_arb},
    .scan = {.extensions = "arb", .sniff = sniff_arb_file, .sniff_json = sniff_arb_json, .json_order = 2},
};

} // namespace tarvelin
