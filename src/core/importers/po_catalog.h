#pragma once

#include "base/result.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// One entry of a gettext catalogue, its strings unescaped.
struct PoEntry {
    /// The "# " lines, joined by line feeds.
    std::string translator_comment{};
    /// The "#." lines, joined by line feeds.
    std::string extracted_comment{};
    std::optional<std::string> msgctxt{};
    std::string msgid{};
    std::optional<std::string> msgid_plural{};
    std::string msgstr{};
    /// The `msgstr[n]` strings in index order.
    std::vector<std::string> plural_strings{};
    /// The line of its first keyword.
    std::size_t line = 0;
    /// Flagged "fuzzy": its strings are a draft that nobody confirmed.
    bool fuzzy = false;
};

struct PoCatalog {
    /// The msgstr of the entry with an empty msgid and no context.
    std::string header{};
    /// The comment lines above that entry.
    std::string header_comment{};
    /// Every live entry but the header, in file order. Obsolete "#~" entries are left out.
    std::vector<PoEntry> entries{};

    /// The value of a "Name: value" header line, trimmed; none when the line is absent.
    std::optional<std::string> header_field(std::string_view name) const;
};

/// Reads a catalogue. Fails for a line that is neither a comment, a keyword nor a string, and for an unclosed string.
Result<PoCatalog, std::string> parse_po_catalog(std::string_view text);

} // namespace tarvelin
