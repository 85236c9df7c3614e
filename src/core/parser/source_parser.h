#pragma once

#include "core/model/ir.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// A message key defined again within one file.
struct DuplicateKey {
    std::string key;
    /// The definition that was replaced.
    SpanInfo first;
    SpanInfo duplicate;
    bool operator==(const DuplicateKey&) const = default;
};

/// What one source file holds, and what is wrong with it.
struct ParsedSourceFile {
    /// Adds a message with its id and span and gives it to be filled in place. One with a known id takes the earlier
    /// one's place, and is recorded in `duplicate_keys`.
    MessageEntry& add_message(std::string id, SpanInfo span);

    MessageMap messages;
    TermMap terms;
    std::vector<std::string> resource_comments;
    std::vector<DuplicateKey> duplicate_keys;
    std::vector<CompilerDiagnostic> diagnostics;
};

/// Reads one source syntax into the message model. Parsers hold no state, so any thread may use them.
class SourceParser {
public:
    virtual ~SourceParser() = default;

    virtual SourceFormat format() const = 0;

    /// The extensions of its files, without the dot.
    std::span<const std::string_view> extensions() const { return {&format_info(format()).extension, 1}; }

    /// Never fails: every problem becomes a diagnostic that names `path` and the tag `locale`.
    virtual ParsedSourceFile parse_file(std::string_view text, const std::filesystem::path& path,
                                        std::string_view locale) const = 0;

    /// Checks the files of one locale taken together, once all of them are merged into `resource`.
    virtual std::vector<CompilerDiagnostic> validate_locale(const LanguageId& locale,
                                                            const LocaleResource& resource) const = 0;
};

const SourceParser& source_parser_for(SourceFormat format);

} // namespace tarvelin
