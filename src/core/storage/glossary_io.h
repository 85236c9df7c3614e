#pragma once

#include "base/paths.h"
#include "base/result.h"
#include "core/storage/glossary_records.h"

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

namespace glossary_io {

/// The defaults apply where the file leaves the source locale or the kind open.
Result<GlossaryImportPreview> parse_glossary_str(GlossaryExchangeFormat format, std::string_view text,
                                                 std::string_view default_source_locale, GlossaryKind default_kind);
/// Reads the format that the extension names. A glossary without a name takes the file's.
Result<GlossaryImportPreview> parse_glossary_file(const Path& path, std::string_view default_source_locale,
                                                  GlossaryKind default_kind);

std::string export_glossary_to_string(const GlossaryRecord& glossary, std::span<const GlossaryTermRecord> terms,
                                      GlossaryExchangeFormat format);

} // namespace glossary_io
} // namespace tarvelin
