#pragma once

#include "base/ordered_map.h"
#include "core/model/diagnostics.h"
#include "core/model/formats.h"
#include "core/model/pattern.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How the store reads a source file: the parser's messages and terms, with the text the user wrote for each value
// and attribute, which is what the store keeps and writes back.

namespace tarvelin {

enum class EntryKind { Message, Term };

/// "message" or "term".
std::string_view entry_kind_name(EntryKind kind);
/// The kind that `entry_kind_name` names; any other name is a message's.
EntryKind entry_kind_from_name(std::string_view name);

/// The short form of an entry that status and the translation memory work with.
struct EntryMetrics {
    std::string preview;
    std::uint64_t semantic_hash = 0;
    bool is_empty = true;

    bool operator==(const EntryMetrics&) const = default;
};

/// From the parsed value when there is one, else from the trimmed text.
EntryMetrics compute_entry_metrics(const Pattern* value, std::string_view raw_body, SourceFormat format);

struct ParsedEntryRecord {
    EntryKind kind = EntryKind::Message;
    /// A term's begins with "-".
    std::string key;
    std::string raw_body;
    OrderedMap<std::string, std::string> attributes;
    std::optional<std::string> comment;
    EntryMetrics metrics;
    std::optional<std::vector<std::uint8_t>> ir_cache;
    std::vector<CompilerDiagnostic> diagnostics;
    /// Where the definition starts, counted from 1.
    std::optional<std::size_t> line;

    bool operator==(const ParsedEntryRecord&) const = default;
};

struct ParsedDiskBundle {
    std::vector<std::string> resource_comments;
    /// Messages, then terms, each in the parser's order.
    std::vector<std::string> entry_order;
    std::vector<ParsedEntryRecord> entries;
    /// Whether the parser reported a syntax error anywhere in the file.
    bool has_syntax_error = false;

    bool operator==(const ParsedDiskBundle&) const = default;
};

/// The raw text of one value and its attributes, as the parsers delimit them: the lines less their common
/// indentation.
struct RawEntrySlice {
    std::string body;
    OrderedMap<std::string, std::string> attributes;
};

/// By file key, a term's with its "-". A key defined again keeps the last definition.
OrderedMap<std::string, RawEntrySlice> scan_raw_entries(std::string_view text, SourceFormat format);

/// Never fails: problems become diagnostics, and an entry that does not parse has no record.
ParsedDiskBundle parse_disk_file(SourceFormat format, std::string_view locale, std::string_view path,
                                 std::string_view text);

} // namespace tarvelin
