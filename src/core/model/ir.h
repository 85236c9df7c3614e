#pragma once

#include "base/clock.h"
#include "base/ordered_map.h"
#include "base/paths.h"
#include "core/model/attributes.h"
#include "core/model/diagnostics.h"
#include "core/model/entry_map.h"
#include "core/model/formats.h"
#include "core/model/language_id.h"
#include "core/model/pattern.h"
#include "core/model/span.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

struct MessageEntry {
    std::string id;
    std::optional<std::string> comment{};
    /// Absent for a Fluent message that has only attributes.
    std::optional<Pattern> value{};
    Attributes attributes{};
    SpanInfo span{};
    bool operator==(const MessageEntry&) const = default;
};

/// A Fluent term, named without its "-".
struct TermEntry {
    std::string id;
    std::optional<std::string> comment{};
    Pattern value{};
    Attributes attributes{};
    SpanInfo span{};
    bool operator==(const TermEntry&) const = default;
};

/// Entries by id, in order of first definition. The key is the entry's id.
using MessageMap = EntryMap<MessageEntry>;
using TermMap = EntryMap<TermEntry>;

/// A key defined again within one locale.
struct DuplicateKeyOccurrence {
    std::string locale;
    std::string key;
    /// The definition that was replaced.
    SpanInfo first;
    SpanInfo duplicate;
    bool operator==(const DuplicateKeyOccurrence&) const = default;
};

/// A source file and its whole text.
struct SourceFile {
    Path path;
    std::string text;
};

/// Everything read for one locale of a project.
struct LocaleResource {
    LocaleResource() = default;
    LocaleResource(LanguageId id, SourceFormat source_format) : locale(std::move(id)), format(source_format) {}

    /// The value of a message, or one of its attributes; null when there is none.
    const Pattern* find_pattern(const MessageRef& ref) const;
    /// The value of a term, or one of its attributes; null when there is none.
    const Pattern* find_pattern(const TermRef& ref) const;

    LanguageId locale;
    std::vector<Path> files;
    std::vector<SourceFile> sources;
    MessageMap messages;
    TermMap terms;
    std::vector<std::string> resource_comments;
    std::vector<DuplicateKeyOccurrence> duplicates;
    SourceFormat format = SourceFormat::Mf2;
    /// Not parsed: its messages and terms are empty, and its files' texts are in `sources` but for those left unread,
    /// whose status told that they stayed, which are empty. Only a build after an edit leaves a locale so, one whose
    /// files stayed and which that build neither writes nor lists.
    bool unparsed = false;
};

/// All locales of one project.
struct ProjectCatalog {
    /// The resource of a locale, or null.
    const LocaleResource* find_locale(const LanguageId& locale) const;
    /// The source locale's resource, or null.
    const LocaleResource* source_resource() const { return find_locale(source_locale); }

    LanguageId source_locale;
    /// One resource per locale, in configuration order.
    std::vector<LocaleResource> locales{};
    /// What loading found: syntax errors, duplicate keys, bundle problems.
    std::vector<CompilerDiagnostic> diagnostics{};
    SourceFormat source_format = SourceFormat::Mf2;
    /// When it was loaded, in seconds since the epoch: every output built from it says it was generated then, so that
    /// the files of one build agree however long the build takes, and two targets that write one file give it alike.
    std::int64_t loaded_at = now_seconds();
};

} // namespace tarvelin
