#include "core/storage/sync/source_splice.h"

#include "base/files.h"
#include "base/lru_cache.h"
#include "core/parser/splice_window.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <span>

namespace tarvelin {
namespace {

/// Two edited files at once, as a source and a translation side by side, each kept with its text.
constexpr std::size_t kKeptParses = 2;

LruCache<KeptParse>& kept_parses() {
    // Never destroyed: pool threads may still use it while the program ends.
    static auto& kept = *new LruCache<KeptParse>(kKeptParses);
    return kept;
}

std::string kept_key(SourceFormat format, std::string_view locale, std::string_view path) {
    return fmt::format("{}\n{}\n{}", static_cast<int>(format), locale, path);
}

bool in_line_order(const std::vector<ParsedEntryRecord>& entries, EntryRange range) {
    return lines_rise(std::span(entries).subspan(range.begin, range.size()),
                      [](const ParsedEntryRecord& record) -> const std::optional<std::size_t>& { return record.line; });
}

/// The records of `range` whose lines, counted from 1, are in [first, last).
EntryRange records_in_lines(const std::vector<ParsedEntryRecord>& entries, EntryRange range, std::size_t first,
                            std::size_t last) {
    return entries_on_lines(entries, range, first, last, [](const ParsedEntryRecord& record) { return *record.line; });
}

/// A bundle's messages, which come before its terms.
EntryRange messages_of(const std::vector<ParsedEntryRecord>& entries) {
    const auto end = std::ranges::partition_point(
        entries, [](const ParsedEntryRecord& record) { return record.kind == EntryKind::Message; });
    return {0, static_cast<std::size_t>(end - entries.begin())};
}

} // namespace

std::optional<ParsedDiskBundle> parse_by_splice(KeptParse& before, std::string_view text,
                                                std::vector<std::size_t>* differ) {
    ParsedDiskBundle& bundle = before.bundle;
    std::vector<ParsedEntryRecord>& entries = bundle.entries;
    const std::string_view old_text = before.text;
    if (old_text == text) {
        if (differ)
            differ->clear();
        return std::move(bundle);
    }
    const EntryRange messages = messages_of(entries);
    const EntryRange terms{messages.end, entries.size()};
    if (!in_line_order(entries, messages) || !in_line_order(entries, terms))
        return std::nullopt;

    const auto starts_record = [&](std::size_t line) {
        return records_in_lines(entries, messages, line, line + 1).size() > 0 ||
               records_in_lines(entries, terms, line, line + 1).size() > 0;
    };
    const std::optional<SpliceWindow> window = find_splice_window(old_text, text, starts_record);
    if (!window)
        return std::nullopt;
    const ParsedDiskBundle was =
        parse_disk_file(before.format, before.locale, before.path, window->piece(old_text, false));
    ParsedDiskBundle now = parse_disk_file(before.format, before.locale, before.path, window->piece(text, true));
    // An error may swallow what follows it, so that where it ends depends on more than its own lines. One elsewhere
    // in the file stays as it was: what the pieces around the change hold shows that nothing flowed into them.
    if (was.has_syntax_error || now.has_syntax_error || was.resource_comments != now.resource_comments)
        return std::nullopt;

    const EntryRange was_messages = messages_of(was.entries);
    const EntryRange now_messages = messages_of(now.entries);
    const std::array<std::array<EntryRange, 3>, 2> ranges{{
        {records_in_lines(entries, messages, window->first_line, window->end_line), was_messages, now_messages},
        {records_in_lines(entries, terms, window->first_line, window->end_line),
         {was_messages.end, was.entries.size()},
         {now_messages.end, now.entries.size()}},
    }};
    for (const auto& [kept, parsed_before, parsed_now] : ranges) {
        if (parsed_before.size() != kept.size() || parsed_now.size() != kept.size())
            return std::nullopt;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            const ParsedEntryRecord& record = entries[kept.begin + i];
            const ParsedEntryRecord& edited = now.entries[parsed_now.begin + i];
            if (was.entries[parsed_before.begin + i] != record ||
                !window->may_take(*record.line, edited.key == record.key, edited == record))
                return std::nullopt;
        }
    }
    if (differ)
        differ->clear();
    for (const auto& [kept, parsed_before, parsed_now] : ranges) {
        for (std::size_t i = 0; i < kept.size(); ++i) {
            ParsedEntryRecord& edited = now.entries[parsed_now.begin + i];
            if (differ && edited != entries[kept.begin + i])
                differ->push_back(kept.begin + i);
            entries[kept.begin + i] = std::move(edited);
        }
    }
    return std::move(bundle);
}

ParsedAgain parse_disk_file_again(SourceFormat format, std::string_view locale, std::string_view path,
                                  std::string_view text) {
    if (std::optional<KeptParse> kept = kept_parses().take(kept_key(format, locale, path))) {
        std::vector<std::size_t> changed;
        std::optional<ParsedDiskBundle> spliced = parse_by_splice(*kept, text, &changed);
        // The text before is done with, and its buffer about the size of the file's next read.
        give_back_read_buffer(std::move(kept->text));
        if (spliced)
            return {std::move(*spliced), std::move(changed), std::move(kept->stored)};
    }
    return {parse_disk_file(format, locale, path, text)};
}

bool parse_kept(SourceFormat format, std::string_view locale, std::string_view path) {
    return kept_parses().touch_if_kept(kept_key(format, locale, path));
}

void keep_parse(KeptParse parse) {
    std::string key = kept_key(parse.format, parse.locale, parse.path);
    kept_parses().keep(std::move(key), std::move(parse));
}

} // namespace tarvelin
