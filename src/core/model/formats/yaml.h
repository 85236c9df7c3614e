/*
 * Describes plain YAML, Ruby i18n and Nette NEON. One writer serves all three records, YAML and
 * Ruby also share a reader, and NEON has its own. Scan data is given for YAML and NEON, while the
 * Ruby record has none because its `.yml` suffix is already claimed by the YAML record.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

// The three formats reach this writer with different placeholder styles: `count` is `{count}` in
// YAML and NEON but `%{count}` in Ruby. A change made for one of them needs checking against the
// others.
TargetCompileResult emit_yaml_common(const ProjectCatalog& catalog, const TargetConfig& target);
/// Plain YAML, or Ruby i18n when `context.format()` says so.
Result<ReaderOutcome> import_yaml_or_ruby(ReaderContext& context);
Result<ReaderOutcome> import_nette_neon(ReaderContext& context);

std::optional<SniffResult> sniff_yaml_file(std::string_view text, const Path& path);

// Both common suffixes are listed, separated by a space.
inline constexpr FormatRecord kYamlRecord{
    .info = {.format = TargetFormat::Yaml,
             .name = "yaml",
             .label = "YAML (.yaml/.yml)",
             .default_output = "build/yaml",
             .default_id = "yaml",
             .placeholders = {"{", "}", {}, PlaceholderStyle::Report::Nothing},
             .highlight = TarvelinLanguage::Yaml,
             .family = "yaml",
             .menu_place = 340},
    .write = emit_yaml_common,
    .reader = {.read = import_yaml_or_ruby},
    .scan = {.extensions = "yml yaml", .sniff = sniff_yaml_file},
};

// Ruby's i18n interpolates only word characters.
inline constexpr FormatRecord kRubyI18nRecord{
    .info = {.format = TargetFormat::RubyI18n,
             .name = "ruby_i18n",
             .label = "Ruby i18n (.yml)",
             .default_output = "build/ruby_i18n",
             .default_id = "ruby_i18n",
             .placeholders = {"%{", "}", {}, PlaceholderStyle::Report::Nothing, true},
             .highlight = TarvelinLanguage::Yaml,
             .family = "ruby",
             .menu_place = 350},
    .write = emit_yaml_common,
    .reader = {.read = import_yaml_or_ruby},
};

// Highlighting borrows the YAML language setting, although reading goes through a separate
// function. Scanning uses the extension without a sniffer.
inline constexpr FormatRecord kNetteNeonRecord{
    .info = {.format = TargetFormat::NetteNeon,
             .name = "nette_neon",
             .label = "Nette NEON (.neon)",
             .default_output = "build/neon",
             .default_id = "nette_neon",
             .placeholders = {"{", "}", {}, PlaceholderStyle::Report::Nothing},
             .highlight = TarvelinLanguage::Yaml,
             .family = "nette",
             .menu_place = 420},
    .write = emit_yaml_common,
    .reader = {.read = import_nette_neon},
    .scan = {.extensions = "neon"},
};

} // namespace tarvelin
