#include "core/storage/sync/source_parse.h"

#include "base/fnv.h"
#include "base/parallel.h"
#include "base/text.h"
#include "base/utf8.h"
#include "core/model/entry_codec.h"
#include "core/parser/entry_extent.h"
#include "core/parser/mf2_container.h"
#include "core/parser/source_parser.h"
#include "core/status/fingerprint.h"
#include "core/status/pattern_text.h"

#include <algorithm>

namespace tarvelin {
namespace {

constexpr std::size_t kFallbackLimit = 4096;

std::size_t indent_of(std::string_view line) {
    return line.size() - trim_start(line).size();
}

/// The lines joined with line feeds, less the indentation they share; blank lines do not count for it.
std::string dedent(const std::vector<std::string_view>& lines) {
    std::size_t common = std::string_view::npos;
    for (const std::string_view line : lines) {
        if (!is_blank(line))
            common = std::min(common, indent_of(line));
    }
    std::vector<std::string_view> kept;
    for (const std::string_view line : lines)
        kept.push_back(is_blank(line) ? std::string_view() : line.substr(std::min(common, line.size())));
    while (!kept.empty() && kept.back().empty())
        kept.pop_back();
    return join(kept, "\n");
}

/// The text after the first "=" of a line, trimmed.
std::string_view after_equals(std::string_view line) {
    const std::size_t equals = line.find('=');
    return equals == std::string_view::npos ? std::string_view() : trim(line.substr(equals + 1));
}

/// The first line's text after "=", then the rest.
std::string block_text(SourceLines lines, LineRange range) {
    if (range.begin >= range.end)
        return {};
    std::vector<std::string_view> rest(lines.begin() + static_cast<std::ptrdiff_t>(range.begin) + 1,
                                       lines.begin() + static_cast<std::ptrdiff_t>(range.end));
    const std::string_view first = after_equals(lines[range.begin]);
    std::string body = dedent(rest);
    if (first.empty())
        return body;
    return body.empty() ? std::string(first) : std::string(first) + "\n" + body;
}

OrderedMap<std::string, RawEntrySlice> scan_fluent(std::string_view text) {
    const std::vector<std::string_view> lines = split_lines(text);
    OrderedMap<std::string, RawEntrySlice> slices;
    for (const EntryExtent& extent : find_entry_extents(lines, SourceFormat::Fluent)) {
        RawEntrySlice slice{block_text(lines, extent.value_lines), {}};
        for (const AttributeExtent& attribute : extent.attributes)
            slice.attributes.insert_or_assign(std::string(attribute.name), block_text(lines, attribute.lines));
        slices.insert_or_assign(std::string(extent.key), std::move(slice));
    }
    return slices;
}

OrderedMap<std::string, RawEntrySlice> scan_mf2(std::string_view text) {
    OrderedMap<std::string, RawEntrySlice> slices;
    Mf2ContainerReader container(text);
    while (RawContainerEntry* entry = container.next_entry())
        slices.insert_or_assign(std::string(entry->key), RawEntrySlice{std::string(entry->body), {}});
    return slices;
}

OrderedMap<std::string, std::string> fallback_attrs_text(const Attributes& attributes, SourceFormat format) {
    OrderedMap<std::string, std::string> texts;
    for (const auto& [name, pattern] : attributes)
        texts.emplace(name, preview_pattern(pattern, format, kFallbackLimit));
    return texts;
}

bool is_empty_pattern(const Pattern& pattern) {
    return std::ranges::all_of(pattern.elements, [](const PatternElement& element) {
        const auto* text = std::get_if<Text>(&element);
        return text && text->text.empty();
    });
}

/// The entry's comment and its slice's texts are moved into the record: each is taken once.
template <class Entry>
ParsedEntryRecord make_record(EntryKind kind, std::string key, Entry& entry, const Pattern* value,
                              OrderedMap<std::string, RawEntrySlice>& slices, SourceFormat format) {
    ParsedEntryRecord record{.kind = kind, .key = std::move(key), .line = entry.span.line};
    if (auto slice = slices.find(record.key); slice != slices.end()) {
        record.raw_body = std::move(slice.value().body);
        record.attributes = std::move(slice.value().attributes);
    } else {
        if (value)
            record.raw_body = preview_pattern(*value, format, kFallbackLimit);
        record.attributes = fallback_attrs_text(entry.attributes, format);
    }
    // A message's form is kept beside its row's text, which a plain message's value is.
    Result<std::vector<std::uint8_t>> encoded = [&] {
        if constexpr (std::same_as<Entry, MessageEntry>)
            return encode_entry_beside_row(entry, record.raw_body);
        else
            return encode_entry_beside_row(entry);
    }();
    if (encoded)
        record.ir_cache = std::move(*encoded);
    record.comment = std::move(entry.comment);
    record.metrics = compute_entry_metrics(value, record.raw_body, format);
    return record;
}

} // namespace

std::string_view entry_kind_name(EntryKind kind) {
    return kind == EntryKind::Message ? "message" : "term";
}

EntryKind entry_kind_from_name(std::string_view name) {
    return name == entry_kind_name(EntryKind::Term) ? EntryKind::Term : EntryKind::Message;
}

EntryMetrics compute_entry_metrics(const Pattern* value, std::string_view raw_body, SourceFormat format) {
    if (value)
        return {preview_pattern(*value, format, kPreviewLimit), hash_pattern(*value), is_empty_pattern(*value)};
    const std::string_view trimmed = trim(raw_body);
    return {std::string(take_chars(trimmed, kPreviewLimit)), fnv1a(trimmed), trimmed.empty()};
}

OrderedMap<std::string, RawEntrySlice> scan_raw_entries(std::string_view text, SourceFormat format) {
    return format == SourceFormat::Fluent ? scan_fluent(text) : scan_mf2(text);
}

ParsedDiskBundle parse_disk_file(SourceFormat format, std::string_view locale, std::string_view path,
                                 std::string_view text) {
    // The model and the raw texts are two readings of the file, made side by side.
    ParsedSourceFile parsed;
    OrderedMap<std::string, RawEntrySlice> slices;
    parallel_for(2, [&](std::size_t reading) {
        if (reading == 0)
            parsed = source_parser_for(format).parse_file(text, std::string(path), locale);
        else
            slices = scan_raw_entries(text, format);
    });

    ParsedDiskBundle bundle{.resource_comments = std::move(parsed.resource_comments)};
    bundle.has_syntax_error = std::ranges::any_of(parsed.diagnostics, [](const CompilerDiagnostic& diagnostic) {
        return diagnostic.code == WarningCode::SyntaxError;
    });
    StringMap<std::vector<CompilerDiagnostic>> by_message;
    for (CompilerDiagnostic& diagnostic : parsed.diagnostics) {
        if (diagnostic.message_id)
            by_message[*diagnostic.message_id].push_back(std::move(diagnostic));
    }
    // Then the records, a run of entries each, side by side: their encoding, preview and hash take most of the
    // time, and a sync of one edited file of 10,000 messages waits for them all. Each entry has a key of its own, so
    // each run moves out of slices and diagnostics that no other run touches. An entry's model goes as soon as its
    // record is made: a file of 300,000 messages would otherwise hold both readings of every entry at once.
    const std::size_t messages = parsed.messages.size();
    bundle.entries.resize(messages + parsed.terms.size());
    constexpr std::size_t kRun = 500;
    parallel_for((bundle.entries.size() + kRun - 1) / kRun, [&](std::size_t run) {
        const std::size_t end = std::min(bundle.entries.size(), (run + 1) * kRun);
        for (std::size_t index = run * kRun; index < end; ++index) {
            if (index < messages) {
                // Through `value()`: the map gives its values to a plain loop as constants.
                auto message = parsed.messages.begin() + static_cast<std::ptrdiff_t>(index);
                MessageEntry& entry = message.value();
                ParsedEntryRecord& record = bundle.entries[index];
                record = make_record(EntryKind::Message, message->first, entry, entry.value ? &*entry.value : nullptr,
                                     slices, format);
                if (auto found = by_message.find(message->first); found != by_message.end())
                    record.diagnostics = std::move(found->second);
                entry = MessageEntry{};
            } else {
                auto term = parsed.terms.begin() + static_cast<std::ptrdiff_t>(index - messages);
                bundle.entries[index] =
                    make_record(EntryKind::Term, "-" + term->first, term.value(), &term->second.value, slices, format);
                term.value() = TermEntry{};
            }
        }
    });
    bundle.entry_order.reserve(bundle.entries.size());
    for (const ParsedEntryRecord& record : bundle.entries)
        bundle.entry_order.push_back(record.key);
    return bundle;
}

} // namespace tarvelin
