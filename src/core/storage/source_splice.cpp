#include "core/storage/source_splice.h"

#include "base/byte_search.h"
#include "base/lru_cache.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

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

/// Records of one kind, by index into a bundle's entries: its messages come first, then its terms.
struct RecordRange {
    std::size_t begin = 0;
    std::size_t end = 0;

    std::size_t size() const { return end - begin; }
};

/// Every record has its line, and each kind's lines rise from record to record: no key is defined again further on,
/// which would leave its record in the place of the first definition with the line of the last.
bool in_line_order(const std::vector<ParsedEntryRecord>& entries, RecordRange range) {
    for (std::size_t index = range.begin; index < range.end; ++index) {
        if (!entries[index].line || (index > range.begin && *entries[index].line <= *entries[index - 1].line))
            return false;
    }
    return true;
}

/// The records of `range` whose lines, counted from 1, are in [first, last).
RecordRange records_in_lines(const std::vector<ParsedEntryRecord>& entries, RecordRange range, std::size_t first,
                             std::size_t last) {
    const auto line_of = [](const ParsedEntryRecord& record) { return *record.line; };
    const auto begin = entries.begin() + static_cast<std::ptrdiff_t>(range.begin);
    const auto end = entries.begin() + static_cast<std::ptrdiff_t>(range.end);
    const auto low = std::ranges::lower_bound(begin, end, first, {}, line_of);
    const auto high = std::ranges::lower_bound(low, end, last, {}, line_of);
    return {static_cast<std::size_t>(low - entries.begin()), static_cast<std::size_t>(high - entries.begin())};
}

/// Where the line before the one that starts at `offset` starts.
std::size_t previous_line_start(std::string_view text, std::size_t offset) {
    if (offset < 2)
        return 0;
    const std::size_t newline = text.rfind('\n', offset - 2);
    return newline == std::string_view::npos ? 0 : newline + 1;
}

/// Where the line after the one that holds `offset` starts; the text's size past its last line.
std::size_t next_line_start(std::string_view text, std::size_t offset) {
    const std::size_t newline = text.find('\n', offset);
    return newline == std::string_view::npos ? text.size() : newline + 1;
}

/// A line by its index, counted from 0, and the offset where it starts in the text before the edit.
struct Line {
    std::size_t index = 0;
    std::size_t offset = 0;
};

/// Finds the lines at which the file before the edit can be cut into pieces that parse alone as they do in the file:
/// an entry starts there, and no comment above it makes it part of the entry before.
class Cuts {
public:
    Cuts(std::string_view text, const std::vector<ParsedEntryRecord>& entries, RecordRange messages, RecordRange terms)
        : text_(text), entries_(entries), messages_(messages), terms_(terms) {}

    bool at(Line line, std::string_view edited, std::size_t shift) const {
        if (line.index == 0)
            return true;
        if (line.offset >= text_.size())
            return false;
        // Neither text may have a comment just above: it would belong to the entry that starts here.
        if (text_[previous_line_start(text_, line.offset)] == '#' ||
            edited[previous_line_start(edited, line.offset + shift)] == '#')
            return false;
        return starts_record(messages_, line.index + 1) || starts_record(terms_, line.index + 1);
    }

    /// The nearest cut at or above `line`, which the edit left as it was.
    Line at_or_above(Line line) const {
        while (!at(line, text_, 0)) {
            line = {line.index - 1, previous_line_start(text_, line.offset)};
        }
        return line;
    }

    /// The nearest cut at or below `line`, or the end of the text; `edited` is the text after the edit, which from
    /// `line` on is the one before moved by `shift` bytes.
    Line at_or_below(Line line, std::string_view edited, std::size_t shift) const {
        while (line.offset < text_.size() && !at(line, edited, shift))
            line = {line.index + 1, next_line_start(text_, line.offset)};
        return line;
    }

private:
    bool starts_record(RecordRange range, std::size_t line) const {
        const RecordRange found = records_in_lines(entries_, range, line, line + 1);
        return found.size() > 0;
    }

    std::string_view text_;
    const std::vector<ParsedEntryRecord>& entries_;
    RecordRange messages_;
    RecordRange terms_;
};

/// Texts are compared a block at a time from either end, which a byte at a time took milliseconds at 40,000 messages.
constexpr std::size_t kBlock = 4096;

std::size_t common_prefix(std::string_view one, std::string_view other) {
    const std::size_t shorter = std::min(one.size(), other.size());
    std::size_t same = 0;
    while (same + kBlock <= shorter && std::memcmp(one.data() + same, other.data() + same, kBlock) == 0)
        same += kBlock;
    while (same < shorter && one[same] == other[same])
        ++same;
    return same;
}

RecordRange messages_of(const std::vector<ParsedEntryRecord>& entries) {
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
    const RecordRange messages = messages_of(entries);
    const RecordRange terms{messages.end, entries.size()};
    if (!in_line_order(entries, messages) || !in_line_order(entries, terms))
        return std::nullopt;

    // The changed bytes: [changed, old_end) before, [changed, new_end) after.
    const std::size_t shorter = std::min(old_text.size(), text.size());
    const std::size_t changed = common_prefix(old_text, text);
    std::size_t same_end = 0;
    while (same_end + kBlock <= shorter - changed &&
           std::memcmp(old_text.data() + old_text.size() - same_end - kBlock,
                       text.data() + text.size() - same_end - kBlock, kBlock) == 0)
        same_end += kBlock;
    while (same_end < shorter - changed && old_text[old_text.size() - 1 - same_end] == text[text.size() - 1 - same_end])
        ++same_end;
    const std::size_t old_end = old_text.size() - same_end;
    const std::size_t new_end = text.size() - same_end;
    // Lines added or removed would move every entry below, whose parsed forms carry their lines.
    if (count_byte(old_text.substr(changed, old_end - changed), '\n') !=
        count_byte(text.substr(changed, new_end - changed), '\n'))
        return std::nullopt;
    // From here on an offset below the change is one in both texts, and one past it is `shift` bytes further after.
    const std::size_t shift = text.size() - old_text.size();

    const std::size_t first_offset = changed == 0 ? 0 : previous_line_start(old_text, changed + 1);
    const Line first{count_byte(old_text.substr(0, first_offset), '\n'), first_offset};
    // The line after the one that holds the first unchanged byte, which lies wholly in what did not change.
    const std::size_t after_offset = next_line_start(old_text, old_end);
    const Line after{first.index + count_byte(old_text.substr(first_offset, after_offset - first_offset), '\n'),
                     after_offset};

    // The entries that the change touches lie between two cuts; one more entry on each side, up to the next cuts,
    // shows that the change left them as they were, and so what lies beyond them.
    const Cuts cuts(old_text, entries, messages, terms);
    const Line start = cuts.at_or_above(first);
    const Line context_start =
        start.index == 0 ? start : cuts.at_or_above({start.index - 1, previous_line_start(old_text, start.offset)});
    const Line end = cuts.at_or_below(after, text, shift);
    const Line context_end =
        end.offset >= old_text.size()
            ? end
            : cuts.at_or_below({end.index + 1, next_line_start(old_text, end.offset)}, text, shift);

    // Each piece is parsed behind as many empty lines as come before it, so that its lines and columns are the file's.
    const std::string lead(context_start.index, '\n');
    const auto piece = [&](std::string_view of, std::size_t piece_end) {
        return lead + std::string(of.substr(context_start.offset, piece_end - context_start.offset));
    };
    const ParsedDiskBundle was = parse_disk_file(before.format, before.locale, before.path,
                                                 piece(old_text, std::min(context_end.offset, old_text.size())));
    ParsedDiskBundle now = parse_disk_file(before.format, before.locale, before.path,
                                           piece(text, std::min(context_end.offset, old_text.size()) + shift));
    // An error may swallow what follows it, so that where it ends depends on more than its own lines. One elsewhere
    // in the file stays as it was: what the pieces around the change hold shows that nothing flowed into them.
    if (was.has_syntax_error || now.has_syntax_error || was.resource_comments != now.resource_comments)
        return std::nullopt;

    const std::size_t window_end = context_end.offset >= old_text.size() ? SIZE_MAX : context_end.index + 1;
    const std::size_t middle_end = end.offset >= old_text.size() ? SIZE_MAX : end.index + 1;
    const RecordRange was_messages = messages_of(was.entries);
    const RecordRange now_messages = messages_of(now.entries);
    const std::array<std::array<RecordRange, 3>, 2> ranges{{
        {records_in_lines(entries, messages, context_start.index + 1, window_end), was_messages, now_messages},
        {records_in_lines(entries, terms, context_start.index + 1, window_end),
         {was_messages.end, was.entries.size()},
         {now_messages.end, now.entries.size()}},
    }};
    for (const auto& [kept, parsed_before, parsed_now] : ranges) {
        if (parsed_before.size() != kept.size() || parsed_now.size() != kept.size())
            return std::nullopt;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            const ParsedEntryRecord& record = entries[kept.begin + i];
            const ParsedEntryRecord& edited = now.entries[parsed_now.begin + i];
            const bool in_middle = *record.line > start.index && *record.line < middle_end;
            if (was.entries[parsed_before.begin + i] != record ||
                (in_middle ? edited.key != record.key : edited != record))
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
        if (std::optional<ParsedDiskBundle> spliced = parse_by_splice(*kept, text, &changed))
            return {std::move(*spliced), std::move(changed), std::move(kept->stored)};
    }
    return {parse_disk_file(format, locale, path, text)};
}

void keep_parse(KeptParse parse) {
    std::string key = kept_key(parse.format, parse.locale, parse.path);
    kept_parses().keep(std::move(key), std::move(parse));
}

} // namespace tarvelin
