#pragma once

#include "base/paths.h"
#include "base/result.h"
#include "core/storage/glossaries/glossary_records.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

enum class GlossaryExchangeFormat { Tbx, Csv, Tsv, Json };

/// The format that a file's extension stands for, in any letter case.
std::optional<GlossaryExchangeFormat> glossary_format_from_path(const Path& path);

/// What a glossary file holds, before any of it is stored.
struct GlossaryImportPreview {
    std::string source_locale;
    std::vector<GlossaryTermUpsert> terms;
    std::optional<std::string> name;
    GlossaryKind kind = GlossaryKind::Protected;
    GlossaryExchangeFormat format = GlossaryExchangeFormat::Tbx;
};

/// What an exchange file cannot carry of a glossary: its result and the import's notice name it.
struct GlossaryFormatLosses {
    /// Terms matched in any letter case, which the file makes case-sensitive.
    std::size_t case_insensitive_terms = 0;
    /// Terms whose replacement the file drops.
    std::size_t replacements = 0;
    /// The glossary's kind, which the file cannot say: it reads back as terminology.
    std::optional<GlossaryKind> kind{};
    /// Characters that the file cannot hold, written as U+FFFD.
    std::size_t unwritable_chars = 0;

    bool any() const { return case_insensitive_terms + replacements + unwritable_chars > 0 || kind.has_value(); }
    bool operator==(const GlossaryFormatLosses&) const = default;
};

/// What writing these terms in this format loses.
GlossaryFormatLosses glossary_format_losses(GlossaryExchangeFormat format, const GlossaryRecord& glossary,
                                            std::span<const GlossaryTermRecord> terms);

namespace glossary_io {

/// The defaults apply where the file leaves the source locale or the kind open.
Result<GlossaryImportPreview> parse_glossary_str(GlossaryExchangeFormat format, std::string_view text,
                                                 std::string_view default_source_locale, GlossaryKind default_kind);
/// Reads the format that the extension names. A glossary without a name takes the file's.
Result<GlossaryImportPreview> parse_glossary_file(const Path& path, std::string_view default_source_locale,
                                                  GlossaryKind default_kind);

std::string export_glossary_to_string(const GlossaryRecord& glossary, std::span<const GlossaryTermRecord> terms,
                                      GlossaryExchangeFormat format);

// Glossaries as CSV or TSV: a header row, then one row per term, with a column per language.

/// Adds the table's terms to `preview`; any translation makes it a terminology glossary.
void read_delimited_glossary(std::string_view text, char delimiter, GlossaryImportPreview& preview);

std::string export_delimited_glossary(GlossaryKind kind, std::span<const GlossaryTermRecord> terms, char delimiter);

// Glossaries as TBX-Basic, the terminology exchange format of ISO 30042.

/// Adds the document's terms to `preview`, and its name, source locale and kind as far as it tells them.
Result<> read_tbx_glossary(std::string_view text, GlossaryImportPreview& preview);

std::string export_tbx_glossary(const GlossaryRecord& glossary, std::span<const GlossaryTermRecord> terms);

} // namespace glossary_io
} // namespace tarvelin
