/*
 * Describes comma- and tab-separated tables with two records that share a writer, a reader and a
 * warning text, and have separate sniffers. The writer is stored in `write_gathered` although it
 * has the same parameters as the `write_locales` writers elsewhere, and each default output is one
 * file.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

// A template, not finished text: `{0}` is positional while `{key}` and `{label}` are named, so the
// code that fills it must supply matching arguments.
inline constexpr std::string_view kTableWarning = "function '{0}' options in '{key}' were simplified for {label}";

/// Commas or tabs, by `target.format`.
TargetCompileResult emit_tabular(const ProjectCatalog& catalog, const TargetConfig& target,
                                 const LocaleSelection& only);
/// The delimiter follows `context.format()`.
Result<ReaderOutcome> import_tabular(ReaderContext& context);

std::optional<SniffResult> sniff_csv_file(std::string_view text, const Path& path);
std::optional<SniffResult> sniff_tsv_file(std::string_view text, const Path& path);

// `ReaderLocale::None` sets this reader apart from those of the one-folder formats, which leave
// the field at its default. `Report::WithOptions` goes with a warning that speaks of simplified
// function options.
inline constexpr FormatRecord kCsvRecord{
    .info = {.format = TargetFormat::Csv,
             .name = "csv",
             .label = "CSV (.csv)",
             .default_output = "build/translations.csv",
             .default_id = "csv",
             .output = {.may_be_file = true},
             .placeholders = {"{", "}", kTableWarning, PlaceholderStyle::Report::WithOptions},
             .highlight = TarvelinLanguage::Csv,
             .family = "csv",
             .menu_place = 430},
    .write_gathered = emit_tabular,
    .reader = {.read = import_tabular, .locale = ReaderLocale::None},
    .scan = {.extensions = "csv", .sniff = sniff_csv_file},
};

inline constexpr FormatRecord kTsvRecord{
    .info = {.format = TargetFormat::Tsv,
             .name = "tsv",
             .label = "TSV (.tsv)",
             .default_output = "build/translations.tsv",
             .default_id = "tsv",
             .output = {.may_be_file = true},
             .placeholders = {"{", "}", kTableWarning, PlaceholderStyle::Report::WithOptions},
             .highlight = TarvelinLanguage::Tsv,
             .family = "tsv",
             .menu_place = 440},
    .write_gathered = emit_tabular,
    .reader = {.read = import_tabular, .locale = ReaderLocale::None},
    .scan = {.extensions = "tsv", .sniff = sniff_tsv_file},
};

} // namespace tarvelin
