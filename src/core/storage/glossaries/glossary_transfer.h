#pragma once

#include "core/storage/glossaries/glossary_io.h"
#include "core/storage/schema/store.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Stored glossaries to and from exchange files.

namespace tarvelin {

/// The text of the file.
Result<std::string> export_glossary(TranslationStore& store, std::string_view glossary_id,
                                    GlossaryExchangeFormat format);
/// Replaces `path` in one step, in the format of its extension, or TBX if that names none. Gives what the file could
/// not carry.
Result<GlossaryFormatLosses> export_glossary_file(TranslationStore& store, std::string_view glossary_id,
                                                  const Path& path);

struct GlossaryImportOptions {
    /// Required unless the glossary is global; `sync_project_config` gives it.
    std::optional<std::int64_t> project_id{};
    /// For a file that names none.
    std::string default_source_locale;
    /// The kind and the name win over the file's.
    std::optional<GlossaryKind> kind{};
    std::optional<std::string> name{};
    bool is_global = false;
};

struct ImportedGlossary {
    GlossaryRecord glossary;
    /// The terms stored: one that the file names twice counts once, with the last of its rows.
    std::size_t terms_written = 0;
    /// The terms that the file names more than once, each once, in the order of the file.
    std::vector<std::string> repeated_terms;
    /// The file's format cannot say whether its terms are protected or forbidden, and none was asked for: the kind
    /// is what the glossary got.
    bool kind_unsaid = false;
    /// The file is TBX, which cannot say that a term matches in any letter case, nor give its replacement: every term
    /// came in case-sensitive and without one.
    bool case_and_replacements_unsaid = false;
};

/// Creates a new glossary with all the file's terms, or nothing.
Result<ImportedGlossary> import_glossary_file(TranslationStore& store, const Path& path,
                                              const GlossaryImportOptions& options);

} // namespace tarvelin
