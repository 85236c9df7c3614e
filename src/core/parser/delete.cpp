/*
 * Deletes messages by cutting whole lines out of the source text. The extents of the entries are
 * searched for the key, each match becomes a line range, and `apply_line_removals` copies
 * everything outside those ranges. The project-wide function repeats this file by file and adds up
 * the counts.
 */
#include "core/parser/delete.h"

#include "base/files.h"
#include "base/paths.h"
#include "base/text.h"

#include <algorithm>

namespace tarvelin {
namespace {

// A value range never ends with a blank line, so one of two or more lines must hold text. On a
// single line, what follows the first `=` decides: `menu =` has no value, `menu = Open` has one.
bool has_value(const EntryExtent& entry, SourceLines lines) {
    const auto [begin, end] = entry.value_lines;
    return end - begin > 1 || !is_blank(lines[begin].substr(lines[begin].find('=') + 1));
}

std::optional<LineRange> attribute_removal(const EntryExtent& entry, std::string_view name, SourceLines lines) {
    const auto attribute = std::ranges::find(entry.attributes, name, &AttributeExtent::name);
    if (attribute == entry.attributes.end())
        return std::nullopt;
    // A message left with neither value nor attribute would be a syntax error.
    return entry.attributes.size() == 1 && !has_value(entry, lines) ? entry.lines : attribute->lines;
}

} // namespace

MessageRemoval delete_message_from_source(std::string_view text, std::string_view key, SourceFormat format) {
    // In Fluent "menu.title" means attribute `title` of `menu`. In other formats a dot is part of
    // the key, which stays whole.
    const auto id_and_attribute = format == SourceFormat::Fluent ? split_once(key, ".") : std::nullopt;
    const std::string_view id = id_and_attribute ? id_and_attribute->first : key;

    const std::vector<std::string_view> lines = split_lines(text);
    std::vector<LineRange> ranges;
    for (const EntryExtent& entry : find_entry_extents(lines, format)) {
        if (entry.key != id || id.starts_with('-'))
            continue;
        // The loop goes on after a match, so repeated definitions all go, and the ranges come out
        // in file order as `apply_line_removals` needs.
        if (!id_and_attribute)
            ranges.push_back(entry.lines);
        else if (const auto range = attribute_removal(entry, id_and_attribute->second, lines))
            ranges.push_back(*range);
    }
    return {apply_line_removals(text, ranges), ranges.size()};
}

Result<std::size_t> delete_message_from_project_files(std::span<const std::filesystem::path> files,
                                                      std::string_view key, SourceFormat format, const FileReader& read,
                                                      const FileWriter& write) {
    std::size_t removed = 0;
    for (const Path& file : files) {
        if (!is_file(file))
            continue;
        TRY_ASSIGN(const std::string text, read(file));
        const MessageRemoval removal = delete_message_from_source(text, key, format);
        // A file without the key is not rewritten.
        if (removal.removed > 0)
            TRY(write(file, removal.text));
        removed += removal.removed;
    }
    return removed;
}

std::string apply_line_removals(std::string_view text, std::span<const LineRange> ranges) {
    const std::vector<std::string_view> lines = split_lines(text);
    // The lines are views into `text`, so copying from the start of one line to the start of
    // another takes the line endings between them along.
    const auto start_of = [&](std::size_t line) {
        return line < lines.size() ? lines[line].data() : text.data() + text.size();
    };

    std::string kept;
    std::size_t next = 0;
    // Starts true so that a blank line left at the top is dropped.
    bool after_blank = true;
    for (const LineRange& range : ranges) {
        // When a range begins right where the last one stopped, nothing is copied and
        // `after_blank` still describes the last line kept.
        if (range.begin > next) {
            kept.append(start_of(next), start_of(range.begin));
            after_blank = is_blank(lines[range.begin - 1]);
        }
        next = range.end;
        // With lines `a`, blank, `b`, blank, `c` and the range of `b`, the blank before `b` is
        // kept and the one after it skipped, leaving one between `a` and `c`.
        if (after_blank && next < lines.size() && is_blank(lines[next]))
            ++next;
    }
    return kept.append(start_of(next), start_of(lines.size()));
}

} // namespace tarvelin
