#include "core/parser/entry_extent.h"

#include "base/text.h"

#include <algorithm>

namespace tarvelin {
namespace {

bool is_indented(std::string_view line) {
    return line.starts_with(' ') || line.starts_with('\t');
}

bool is_entry_comment(std::string_view line) {
    return line.starts_with('#') && !line.starts_with("##");
}

bool is_name_char(char c) {
    return is_ascii_alnum(c) || c == '-' || c == '_';
}

/// The name in `name =` at the start of the text. A template, so that the test of each character is inlined: every
/// line of every source file passes through here.
template <class IsAllowed>
std::optional<std::string_view> assigned_name(std::string_view text, IsAllowed is_allowed) {
    const std::string_view name(text.begin(), std::ranges::find_if_not(text, is_allowed));
    if (name.empty() || !trim_start(text.substr(name.size())).starts_with('='))
        return std::nullopt;
    return name;
}

/// The key of a line that starts a message or a term.
std::optional<std::string_view> parse_fluent_key(std::string_view line) {
    return line.starts_with('-') ? assigned_name(line, is_name_char) : parse_top_level_key(line);
}

std::optional<std::string_view> parse_fluent_attr_name(std::string_view line) {
    const auto after_dot = strip_prefix(trim_start(line), ".");
    return after_dot ? assigned_name(*after_dot, is_name_char) : std::nullopt;
}

/// Follows the placeables of a Fluent entry from line to line.
class OpenPlaceables {
public:
    bool any() const { return !open_.empty(); }

    void read(std::string_view line) {
        bool in_literal = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (in_literal) {
                in_literal = c != '"';
                i += c == '\\' ? 1 : 0;
            } else if (c == '{') {
                open_.push_back(Holds::Expression);
            } else if (c == '}' && any()) {
                open_.pop_back();
            } else if (any() && open_.back() == Holds::Expression) {
                // A quote in the text of a message or a variant is only a quote.
                in_literal = c == '"';
                if (line.substr(i).starts_with("->"))
                    open_.back() = Holds::Variants;
            }
        }
    }

private:
    enum class Holds { Expression, Variants };

    std::vector<Holds> open_;
};

/// Whether a line that is not blank belongs to the Fluent entry above it.
bool continues_fluent_entry(std::string_view line, const OpenPlaceables& placeables) {
    // The start of the next entry ends this one whatever is open, so that a missing brace cannot swallow the file.
    if (placeables.any())
        return !line.starts_with('#') && !parse_fluent_key(line);
    // Placeables and attributes need no indentation.
    return is_indented(line) || line.starts_with('{') || parse_fluent_attr_name(line);
}

/// Extends an entry, given its first line, over its value and attributes; returns the index after its last line.
std::size_t find_fluent_block_end(SourceLines lines, EntryExtent& entry) {
    OpenPlaceables placeables;
    placeables.read(lines[entry.value_lines.begin]);
    LineRange* current = &entry.value_lines;
    for (std::size_t i = current->end; i < lines.size(); ++i) {
        if (is_blank(lines[i]))
            continue;
        if (!continues_fluent_entry(lines[i], placeables))
            break;
        if (const auto name = parse_fluent_attr_name(lines[i]); name && !placeables.any())
            current = &entry.attributes.emplace_back(AttributeExtent{*name, {i, i}}).lines;
        current->end = i + 1;
        placeables.read(lines[i]);
    }
    return current->end;
}

} // namespace

std::vector<EntryExtent> find_entry_extents(SourceLines lines, SourceFormat format) {
    const bool is_fluent = format == SourceFormat::Fluent;
    std::vector<EntryExtent> entries;
    for (std::size_t i = 0; i < lines.size();) {
        const auto key = is_fluent ? parse_fluent_key(lines[i]) : parse_top_level_key(lines[i]);
        if (!key) {
            ++i;
            continue;
        }
        EntryExtent& entry = entries.emplace_back(EntryExtent{{i, i + 1}, {i, i + 1}, *key, {}});
        while (entry.lines.begin > 0 && is_entry_comment(lines[entry.lines.begin - 1]))
            --entry.lines.begin;
        if (is_fluent)
            entry.lines.end = find_fluent_block_end(lines, entry);
        else
            entry.lines.end = entry.value_lines.end = find_mf2_block_end(lines, i);
        i = entry.lines.end;
    }
    return entries;
}

bool may_start_top_level_key(std::string_view line) {
    return !line.empty() && (is_ascii_alpha(line.front()) || line.front() == '_');
}

std::optional<std::string_view> parse_top_level_key(std::string_view line) {
    if (!may_start_top_level_key(line))
        return std::nullopt;
    return assigned_name(line, [](char c) { return is_name_char(c) || c == '.'; });
}

std::size_t find_mf2_block_end(SourceLines lines, std::size_t entry_line) {
    std::size_t end = entry_line + 1;
    for (std::size_t i = end; i < lines.size(); ++i) {
        if (is_blank(lines[i]))
            continue;
        if (!is_indented(lines[i]))
            break;
        end = i + 1;
    }
    return end;
}

} // namespace tarvelin
