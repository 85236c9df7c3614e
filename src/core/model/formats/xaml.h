/*
 * Describes WPF resource dictionaries through one record that joins a writer, a reader and scan
 * data.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

TargetCompileResult emit_wpf_xaml(const ProjectCatalog& catalog, const TargetConfig& target);
Result<ReaderOutcome> import_wpf_xaml(ReaderContext& context);

// XAML is used for windows and controls as well as for dictionaries of strings, so the extension
// by itself does not identify a translation file; the sniffer is given the text for that reason.
std::optional<SniffResult> sniff_xaml_file(std::string_view text, const Path& path);

inline constexpr FormatRecord kWpfXamlRecord{
    .info = {.format = TargetFormat::WpfXaml,
             .name = "wpf_xaml",
             .label = "WPF XAML (.xaml)",
             .default_output = "build/xaml",
             .default_id = "wpf_xaml",
             // The app merges the dictionary it names, `Texts.de.xaml`.
             .output = {.may_be_file = true, .file_extension = ".xaml", .names_files_in_folder = true},
             .highlight = TarvelinLanguage::Xml,
             .family = "dotnet",
             .menu_place = 240},
    .write = emit_wpf_xaml,
    .reader = {.read = import_wpf_xaml},
    .scan = {.extensions = "xaml", .sniff = sniff_xaml_file},
};

} // namespace tarvelin
