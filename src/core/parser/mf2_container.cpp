#include "core/parser/mf2_container.h"

#include "base/byte_search.h"
#include "base/text.h"
#include "base/utf8.h"
#include "core/parser/entry_extent.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace tarvelin {
namespace {

/// The column at which `tail`, the end of `line`, starts.
std::size_t column_of(std::string_view tail, std::string_view line) {
    return char_count(line.substr(0, line.size() - tail.size())) + 1;
}

/// The segment of `text`, the end of `line`, once it is appended to a body that is `start` bytes long.
BodySegment segment_of(std::size_t start, std::string_view text, std::string_view line, std::size_t line_number) {
    return {start, start + text.size(), line_number, line, line.size() - text.size()};
}

std::size_t common_indentation(SourceLines lines) {
    std::size_t common = std::string_view::npos;
    for (const std::string_view line : lines) {
        if (!is_blank(line))
            common = std::min(common, line.find_first_not_of(" \t"));
    }
    return common;
}

/// `lines` are the entry line and its continuation lines; the value starts at `value_offset` in the first.
void assemble_entry_body(RawContainerEntry& entry, SourceLines lines, std::size_t value_offset) {
    const std::string_view first = trim_start(lines[0].substr(value_offset));
    // One line is its own body, which needs no copy: copying the bodies of a large file's entries was a tenth of
    // reading it. Its one segment takes the place of the last entry's, without a call to grow the list.
    if (lines.size() == 1) {
        entry.body = first;
        entry.segments.resize(1);
        entry.segments.front() = segment_of(0, first, lines[0], entry.line);
        return;
    }

    entry.segments.clear();
    std::string& body = entry.joined;
    body.clear();
    // `text` ends `line`.
    const auto append = [&](std::string_view text, std::string_view line, std::size_t line_number) {
        if (!body.empty())
            body += '\n';
        entry.segments.push_back(segment_of(body.size(), text, line, line_number));
        body += text;
    };

    if (!first.empty())
        append(first, lines[0], entry.line);

    const std::size_t indentation = common_indentation(lines.subspan(1));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (!is_blank(lines[i]))
            append(lines[i].substr(indentation), lines[i], entry.line + i);
        else if (!body.empty())
            append("", {}, entry.line + i);
    }
    entry.body = body;
}

/// Adds what follows a comment marker to the comment being collected.
void append_comment_line(std::optional<std::string>& comment, std::string_view text) {
    if (comment)
        *comment += '\n';
    else
        comment.emplace();
    *comment += strip_prefix(text, " ").value_or(text);
}

/// The key of a line that starts an entry, and where its value starts.
std::optional<TopLevelKey> entry_key(std::string_view line) {
    const auto key = parse_top_level_assignment(line);
    return key && !key->key.ends_with('.') ? key : std::nullopt;
}

} // namespace

LineColumn RawContainerEntry::position_of(std::size_t body_offset) const {
    body_offset = std::min(body_offset, body.size());
    // The segments cover the body, each ending where a line feed or the body's end follows.
    const BodySegment& segment = *std::ranges::lower_bound(segments, body_offset, {}, &BodySegment::end);
    const std::string_view before = body.substr(segment.start, body_offset - segment.start);
    return {segment.line,
            column_of(segment.source_line.substr(segment.source_offset), segment.source_line) + char_count(before)};
}

Mf2ContainerReader::Mf2ContainerReader(std::string_view text) {
    // The lines as `split_lines` gives them, in room of a power of two lines, which the next file of about as many
    // takes once this one frees it (`allocate_table`).
    lines_.reserve(std::bit_ceil(count_byte(text, '\n') + 1));
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t feed = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, feed - start);
        if (feed < text.size() && line.ends_with('\r'))
            line.remove_suffix(1);
        lines_.push_back(line);
        start = feed + 1;
    }
}

std::size_t Mf2ContainerReader::upper_entry_count() const {
    // Continuation lines are indented and comments start with '#': only the first line of an entry, or a line that is
    // no entry at all, can start with a key's first character.
    return std::ranges::count_if(lines_, may_start_top_level_key);
}

RawContainerEntry* Mf2ContainerReader::next_entry() {
    while (next_line_ < lines_.size()) {
        if (const auto key = entry_key(lines_[next_line_])) {
            read_entry(*key, next_line_);
            return &entry_;
        }
        next_line_ = read_line(next_line_);
    }
    close_resource_comment();
    return nullptr;
}

std::size_t Mf2ContainerReader::read_line(std::size_t index) {
    const std::string_view line = lines_[index];
    if (line.starts_with("##")) {
        entry_comment_.reset();
        if (const auto text = strip_prefix(line, "###"))
            append_comment_line(resource_comment_, *text);
        return index + 1;
    }

    close_resource_comment();
    if (const auto text = strip_prefix(line, "#")) {
        append_comment_line(entry_comment_, *text);
        return index + 1;
    }

    entry_comment_.reset();
    if (!is_blank(line))
        container_.unparseable_lines.push_back({trim(line), {index + 1, column_of(trim_start(line), line)}});
    return index + 1;
}

void Mf2ContainerReader::read_entry(const TopLevelKey& key, std::size_t index) {
    close_resource_comment();
    // Most entries are one line, followed by the next entry or a comment: a line that starts with a visible ASCII
    // character is neither blank nor indented, and so ends the block.
    const bool next_starts_visibly = index + 1 < lines_.size() && !lines_[index + 1].empty() &&
                                     lines_[index + 1].front() > ' ' && lines_[index + 1].front() < 0x7F;
    next_line_ = next_starts_visibly ? index + 1 : find_mf2_block_end(lines_, index);
    entry_.key = key.key;
    // Swapped, which needs no optional in between.
    entry_.comment.swap(entry_comment_);
    entry_comment_.reset();
    entry_.line = index + 1;
    assemble_entry_body(entry_, SourceLines(lines_).subspan(index, next_line_ - index), key.value_offset);
}

void Mf2ContainerReader::close_resource_comment() {
    if (resource_comment_)
        container_.resource_comments.push_back(*std::exchange(resource_comment_, std::nullopt));
}

} // namespace tarvelin
