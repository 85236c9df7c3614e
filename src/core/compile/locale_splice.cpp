#include "core/compile/locale_splice.h"

#include "base/files.h"
#include "base/parallel.h"
#include "core/parser/splice_window.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <utility>

namespace tarvelin {
namespace {

template <class Entry>
const std::optional<std::size_t>& line_of(const KeyedEntry<Entry>& entry) {
    return entry.second.span.line;
}

/// The entries that `ranges_by_file` looks through at once, side by side: looked through one after another, a large
/// locale's file held up an edit's load, before which no target can start.
constexpr std::size_t kLookedAtOnce = 16 * 1024;

/// Each file's entries of one kind. Merged in file order with no key in two files, each file's follow the one
/// before's; none where they do not, or where a file's do not start on rising lines.
template <class Map>
std::optional<std::vector<EntryRange>> ranges_by_file(const Map& map, const std::vector<SourceFile>& files) {
    const auto& entries = map.values_container();
    // The entries parsed together share their file's name, which makes telling most of the rest by it a comparison of
    // pointers: found side by side, where the name changes from one entry to the next, and whether each entry starts
    // below the one before it of the same name.
    const auto of = [&](std::size_t at) -> const FileName& { return entries[at].second.span.file; };
    const std::size_t pieces = (entries.size() + kLookedAtOnce - 1) / kLookedAtOnce;
    std::vector<std::vector<std::size_t>> changes(pieces);
    std::vector<char> rising(pieces, 1);
    parallel_for(pieces, [&](std::size_t piece) {
        for (std::size_t i = piece * kLookedAtOnce; i < std::min(entries.size(), (piece + 1) * kLookedAtOnce); ++i) {
            const std::optional<std::size_t>& line = line_of(entries[i]);
            const bool same_file = i > 0 && of(i) == of(i - 1);
            if (i > 0 && !same_file)
                changes[piece].push_back(i);
            const std::size_t above = same_file ? line_of(entries[i - 1]).value_or(0) : 0;
            if (!line || *line <= above)
                rising[piece] = 0;
        }
    });
    if (std::ranges::find(rising, 0) != rising.end())
        return std::nullopt;
    std::vector<std::size_t> ends;
    for (const std::vector<std::size_t>& piece : changes)
        ends.insert(ends.end(), piece.begin(), piece.end());
    ends.push_back(entries.size());
    std::vector<EntryRange> ranges;
    ranges.reserve(files.size());
    std::size_t index = 0;
    auto next_end = ends.begin();
    for (const SourceFile& file : files) {
        const std::size_t begin = index;
        if (index < entries.size() && of(index) && *of(index) == file.path.native())
            index = *next_end++;
        ranges.push_back({begin, index});
    }
    if (index != entries.size())
        return std::nullopt;
    return ranges;
}

/// The entries of `range` that start on the lines [first, last).
template <class Map>
EntryRange lines_in(const Map& map, EntryRange range, std::size_t first, std::size_t last) {
    return entries_on_lines(map.values_container(), range, first, last,
                            [](const auto& entry) { return *line_of(entry); });
}

bool same_attribute_names(const Attributes& one, const Attributes& other) {
    return std::equal(one.begin(), one.end(), other.begin(), other.end(),
                      [](const auto& a, const auto& b) { return a.first == b.first; });
}

bool keeps_keys(const MessageEntry& before, const MessageEntry& after) {
    return before.value.has_value() == after.value.has_value() &&
           same_attribute_names(before.attributes, after.attributes);
}

bool keeps_keys(const TermEntry& before, const TermEntry& after) {
    return same_attribute_names(before.attributes, after.attributes);
}

/// Entries made again, by their indexes in the locale's map.
template <class Entry>
using Replacements = std::vector<std::pair<std::size_t, Entry>>;

/// Adds to `replaced` the entries of the window that the parse of its piece after the edit changes, having checked
/// that the piece before gives the window's entries as the whole parse did and the piece after gives those the splice
/// allows. False where either does not.
template <class Map>
bool replace_in_window(const Map& kept, EntryRange of_file, const SpliceWindow& window, const Map& was, Map& now,
                       Replacements<typename Map::mapped_type>& replaced, bool& same_keys) {
    const EntryRange range = lines_in(kept, of_file, window.first_line, window.end_line);
    if (was.size() != range.size() || now.size() != range.size())
        return false;
    for (std::size_t i = 0; i < range.size(); ++i) {
        const auto& entry = kept.values_container()[range.begin + i].second;
        auto& edited = (now.begin() + static_cast<std::ptrdiff_t>(i)).value();
        const bool same = edited == entry;
        if (was.values_container()[i].second != entry ||
            !window.may_take(*entry.span.line, edited.id == entry.id, same))
            return false;
        if (!same) {
            same_keys = same_keys && keeps_keys(entry, edited);
            replaced.emplace_back(range.begin + i, std::move(edited));
        }
    }
    return true;
}

template <class Map>
void replace(Map& map, Replacements<typename Map::mapped_type>& replaced) {
    for (auto& [index, entry] : replaced)
        (map.begin() + static_cast<std::ptrdiff_t>(index)).value() = std::move(entry);
}

/// Moves the lines of the entries that a parse of `window`'s lifted piece gave to where they are in the file. Only
/// entries are moved: a parse with diagnostics or duplicate keys is never spliced.
template <class Map>
void move_down(Map& map, const SpliceWindow& window) {
    for (auto entry = map.begin(); entry != map.end(); ++entry) {
        if (std::optional<std::size_t>& line = entry.value().span.line)
            *line += window.lines_lifted();
    }
}

ParsedSourceFile parse_window(const SourceParser& parser, const SpliceWindow& window, std::string_view text,
                              bool edited, const SourceFile& file, const std::string& locale) {
    ParsedSourceFile parsed = parser.parse_file(window.lifted_piece(text, edited), file.path, locale);
    move_down(parsed.messages, window);
    move_down(parsed.terms, window);
    return parsed;
}

} // namespace

std::optional<SplicedLocale> splice_locale(ParsedLocale before, std::vector<SourceFile>& sources,
                                           const std::vector<bool>& changed, const SourceParser& parser) {
    LocaleResource& resource = before.resource;
    if (resource.unparsed || !resource.duplicates.empty() || resource.sources.size() != sources.size() ||
        changed.size() != sources.size() || before.validated > before.diagnostics.size())
        return std::nullopt;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (resource.sources[i].path != sources[i].path)
            return std::nullopt;
    }
    const std::optional<std::vector<EntryRange>> messages = ranges_by_file(resource.messages, resource.sources);
    const std::optional<std::vector<EntryRange>> terms = ranges_by_file(resource.terms, resource.sources);
    if (!messages || !terms)
        return std::nullopt;
    const auto file_diagnostics = before.diagnostics.first(before.diagnostics.size() - before.validated);

    Replacements<MessageEntry> new_messages;
    Replacements<TermEntry> new_terms;
    bool same_keys = true;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const std::string_view text_before = resource.sources[i].text;
        const std::string_view text = sources[i].text;
        if (!changed[i] || text_before == text)
            continue;
        const auto starts_entry = [&](std::size_t line) {
            return lines_in(resource.messages, (*messages)[i], line, line + 1).size() > 0 ||
                   lines_in(resource.terms, (*terms)[i], line, line + 1).size() > 0;
        };
        const std::optional<SpliceWindow> window = find_splice_window(text_before, text, starts_entry);
        if (!window)
            return std::nullopt;
        // The file's diagnostics in the window may be the change's to make or mend; one without a line, or without
        // a file, could be anywhere.
        const std::string& path = sources[i].path.native();
        if (std::ranges::any_of(file_diagnostics, [&](const CompilerDiagnostic& diagnostic) {
                return (!diagnostic.file || *diagnostic.file == path) &&
                       (!diagnostic.line || window->holds(*diagnostic.line));
            }))
            return std::nullopt;
        const ParsedSourceFile was =
            parse_window(parser, *window, text_before, false, sources[i], resource.locale.tag());
        ParsedSourceFile now = parse_window(parser, *window, text, true, sources[i], resource.locale.tag());
        // An error may swallow what follows it, so that where it ends depends on more than its own lines. What the
        // pieces around the change hold shows that nothing flowed into them from elsewhere.
        if (!was.diagnostics.empty() || !now.diagnostics.empty() || !was.duplicate_keys.empty() ||
            !now.duplicate_keys.empty() || was.resource_comments != now.resource_comments)
            return std::nullopt;
        if (!replace_in_window(resource.messages, (*messages)[i], *window, was.messages, now.messages, new_messages,
                               same_keys) ||
            !replace_in_window(resource.terms, (*terms)[i], *window, was.terms, now.terms, new_terms, same_keys))
            return std::nullopt;
    }

    std::vector<std::size_t> replaced_messages;
    replaced_messages.reserve(new_messages.size());
    for (const auto& [index, entry] : new_messages)
        replaced_messages.push_back(index);
    std::ranges::sort(replaced_messages);
    const bool replaced_terms = !new_terms.empty();
    replace(resource.messages, new_messages);
    replace(resource.terms, new_terms);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!changed[i])
            sources[i].text = std::move(resource.sources[i].text);
        else
            // About the size of the file's next read, as the sync's after the next keystroke: its pages serve again.
            give_back_read_buffer(std::move(resource.sources[i].text));
    }
    resource.sources = std::move(sources);
    SplicedLocale spliced{.resource = std::move(resource),
                          .diagnostics = {file_diagnostics.begin(), file_diagnostics.end()},
                          .same_keys = same_keys,
                          .replaced_messages = std::move(replaced_messages),
                          .replaced_terms = replaced_terms};
    // The validation reads the texts as well as the keys: it is made again, as cheap as when the locale loads whole.
    std::vector<CompilerDiagnostic> validation = parser.validate_locale(spliced.resource.locale, spliced.resource);
    spliced.validated = validation.size();
    std::ranges::move(validation, std::back_inserter(spliced.diagnostics));
    return spliced;
}

} // namespace tarvelin
