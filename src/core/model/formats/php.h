/*
 * Describes two PHP-related formats: arrays in PHP source and Laravel's JSON files. Each record
 * has its own writer, reader and sniffer. The two sniffers differ in kind, as PHP is examined as
 * text with its path and JSON through document clues.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

TargetCompileResult emit_php_array(const ProjectCatalog& catalog, const TargetConfig& target);
Result<ReaderOutcome> import_php_array(ReaderContext& context);
TargetCompileResult emit_laravel_json(const ProjectCatalog& catalog, const TargetConfig& target);
Result<ReaderOutcome> import_laravel_json(ReaderContext& context);

std::optional<SniffResult> sniff_php_file(std::string_view text, const Path& path);
std::optional<SniffResult> sniff_laravel_json(const JsonDocumentClues& document);

/// The group that the PHP arrays' writer writes, `lang/<locale>/messages.php`, whose keys the app asks for as
/// `messages.<key>`: every key, or with `namespaces` those of a source file named after its locale.
inline constexpr std::string_view kLaravelGroup = "messages";

// Placeholders open with a colon, Laravel's `:name` style, and `Report::Nothing` is set beside an
// empty warning text. The Laravel JSON record repeats the same style, so change both together if
// the two are to keep agreeing.
inline constexpr FormatRecord kPhpArrayRecord{
    .info = {.format = TargetFormat::PhpArray,
             .name = "php_array",
             .label = "PHP Arrays (.php)",
             .default_output = "build/php",
             .default_id = "php_array",
             .placeholders = {":", "", {}, PlaceholderStyle::Report::Nothing},
             .highlight = TarvelinLanguage::Php,
             .family = "php",
             .menu_place = 360},
    .write = emit_php_array,
    .reader = {.read = import_php_array},
    .scan = {.extensions = "php", .sniff = sniff_php_file},
};

// The family is `laravel`, whereas the PHP array record uses `php`, so code that groups by family
// sees two separate groups.
inline constexpr FormatRecord kLaravelJsonRecord{
    .info = {.format = TargetFormat::LaravelJson,
             .name = "laravel_json",
             .label = "Laravel JSON (.json)",
             .default_output = "build/laravel_json",
             .default_id = "laravel_json",
             .placeholders = {":", "", {}, PlaceholderStyle::Report::Nothing},
             .highlight = TarvelinLanguage::Json,
             .family = "laravel",
             .menu_place = 370},
    .write = emit_laravel_json,
    .reader = {.read = import_laravel_json},
    .scan = {.sniff_json = sniff_laravel_json, .json_order = 12},
};

} // namespace tarvelin
