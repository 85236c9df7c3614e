#pragma once

#include "core/model/ir.h"
#include "core/parser/source_parser.h"

#include <optional>
#include <span>
#include <vector>

// A locale whose file was edited in one place is parsed again only around that place: the entries that the changed
// bytes touch are parsed by themselves and take their places in the locale the load before parsed. A build after a
// one-key edit of a file of 40,000 messages otherwise parses all of them before any target can start.

namespace tarvelin {

/// A locale as the load before parsed it, and what it found there.
struct ParsedLocale {
    LocaleResource& resource;
    /// The locale's diagnostics, as its load gave them: its files' in order, then `validated` of its validation.
    std::span<const CompilerDiagnostic> diagnostics;
    std::size_t validated = 0;
};

/// A locale made again by a splice.
struct SplicedLocale {
    LocaleResource resource;
    std::vector<CompilerDiagnostic> diagnostics;
    /// As `ParsedLocale::validated`.
    std::size_t validated = 0;
    /// Whether every entry also kept its value or its lack of one and its attributes' names, which with its key are
    /// what tells whether a locale has the same keys as before.
    bool same_keys = true;
    /// The messages made again, by their indexes in the locale's map, in rising order, and whether any term was: what
    /// is written of the others stays as the build before wrote it, but for what refers to another entry.
    std::vector<std::size_t> replaced_messages;
    bool replaced_terms = false;
};

/// What parsing and merging `sources` gives, made from `before`, parsed from files of the same paths in the same order,
/// where each file that `changed` marks differs from its text before only within entries that keep their keys, in the
/// same number of lines; one not marked holds its text before, and may be left unread. None where it cannot be told
/// so, as where a key is in two files or either text has an error near the change: `before` and `sources` are then as
/// they were, else both are used up.
std::optional<SplicedLocale> splice_locale(ParsedLocale before, std::vector<SourceFile>& sources,
                                           const std::vector<bool>& changed, const SourceParser& parser);

} // namespace tarvelin
