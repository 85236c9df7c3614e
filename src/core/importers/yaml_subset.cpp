#include "core/importers/yaml_subset.h"

#include "base/text.h"
#include "base/utf8.h"
#include "core/importers/reader.h"

#include <algorithm>
#include <span>
#include <utility>

namespace tarvelin {
namespace {

struct ReaderRules {
    bool keep_empty_keys;
    bool comment_goes_below_parent;
    bool read_aliases_as_text;
    bool form_feed_separates;
};

constexpr ReaderRules kFlatRules{false, true, false, false};
constexpr ReaderRules kMappingRules{true, false, true, true};

std::size_t indentation_of(std::string_view line) {
    return static_cast<std::size_t>(std::ranges::find_if(line, [](char c) { return c != ' '; }) - line.begin());
}

/// Where the quoted part opened at `open` ends (the closing quote), or npos. `resume`, when given, holds where an
/// earlier scan of the same part stopped and is moved to where this one stops, so that a part gathered line by line
/// is scanned once; it lies past the end when the text ends in a backslash that escapes what follows.
std::size_t closing_quote(std::string_view text, std::size_t open, std::size_t* resume = nullptr) {
    const char quote = text[open];
    std::size_t i = resume ? std::max(*resume, open + 1) : open + 1;
    for (; i < text.size(); ++i) {
        if (quote == '"' && text[i] == '\\') {
            ++i;
            continue;
        }
        if (text[i] != quote)
            continue;
        if (quote == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
            ++i;
            continue;
        }
        return i;
    }
    if (resume)
        *resume = i;
    return std::string_view::npos;
}

std::size_t find_separator(std::string_view line, const ReaderRules& rules) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"' || line[i] == '\'') {
            const std::size_t close = closing_quote(line, i);
            if (close == std::string_view::npos)
                return close;
            i = close;
            continue;
        }
        if (line[i] != ':')
            continue;
        const char next = i + 1 < line.size() ? line[i + 1] : ' ';
        if (next == ' ' || next == '\t' || (rules.form_feed_separates && next == '\f'))
            return i;
    }
    return std::string_view::npos;
}

/// A plain scalar ends where " #" starts a comment.
std::string_view cut_plain_comment(std::string_view value) {
    for (std::size_t i = 0; i < value.size(); ++i)
        if (value[i] == '#' && (i == 0 || value[i - 1] == ' ' || value[i - 1] == '\t'))
            return trim(value.substr(0, i));
    return value;
}

/// The value without a leading anchor ("&name").
std::string_view strip_anchor(std::string_view value) {
    if (!value.starts_with('&'))
        return value;
    const auto end = std::ranges::find_if(value, [](char c) { return c == ' ' || c == '\t'; });
    return trim(value.substr(static_cast<std::size_t>(end - value.begin())));
}

void append_double_quoted_escape(std::string& out, std::string_view rest, std::size_t& i) {
    // `rest[i]` is the character after the backslash.
    const char c = rest[i];
    const auto hex = [&](std::size_t digits) {
        const std::size_t read = append_hex_escape(out, rest.substr(i + 1), digits, "\\u");
        if (read == 0)
            out += c;
        i += read;
    };
    switch (c) {
    case 'n': out += '\n'; break;
    case 't': out += '\t'; break;
    case 'r': out += '\r'; break;
    case '0': out += '\0'; break;
    case 'a': out += '\a'; break;
    case 'b': out += '\b'; break;
    case 'e': out += '\x1B'; break;
    case 'f': out += '\f'; break;
    case 'v': out += '\v'; break;
    case 'N': append_utf8(out, 0x85); break;
    case '_': append_utf8(out, 0xA0); break;
    case 'L': append_utf8(out, 0x2028); break;
    case 'P': append_utf8(out, 0x2029); break;
    case 'x': hex(2); break;
    case 'u': hex(4); break;
    case 'U': hex(8); break;
    default: out += c; break;
    }
}

struct FlowLines {
    /// The scalar's text from its opening quote, lines folded into one.
    std::string text;
    /// The index of the last line used.
    std::size_t last_line;
};

/// Folds the lines of a quoted scalar that does not close on its first line: a single line break reads as a
/// blank, each empty line as a line feed, and a backslash at the end of a double-quoted line joins the lines. None
/// when the scalar never closes.
std::optional<FlowLines> fold_quoted_lines(std::string_view first, const std::vector<std::string_view>& lines,
                                           std::size_t index) {
    std::string text(trim_end(first));
    // Each line is scanned for the closing quote once, as it is appended: a quote that never closes is common in a
    // truncated file, and scanning all text gathered so far at every line took time quadratic in the lines after it.
    std::size_t scanned = 0;
    closing_quote(text, 0, &scanned);
    std::size_t pending_breaks = 0;
    for (std::size_t next = index + 1; next < lines.size(); ++next) {
        const std::string_view line = trim(lines[next]);
        if (line.empty()) {
            ++pending_breaks;
            continue;
        }
        if (scanned > text.size()) {
            // A double-quoted line that ends in an escaping backslash: the lines join without a blank.
            text.pop_back();
            scanned = text.size();
        } else if (pending_breaks == 0) {
            text += ' ';
        } else {
            text.append(pending_breaks, '\n');
        }
        pending_breaks = 0;
        text += line;
        if (closing_quote(text, 0, &scanned) != std::string_view::npos)
            return FlowLines{std::move(text), next};
    }
    return std::nullopt;
}

enum class Chomping { Clip, Strip, Keep };

struct BlockHeader {
    bool literal;
    Chomping chomping = Chomping::Clip;
    std::size_t explicit_indent = 0;
};

std::optional<BlockHeader> block_header(std::string_view value) {
    if (value.empty() || (value.front() != '|' && value.front() != '>'))
        return std::nullopt;
    BlockHeader header{value.front() == '|'};
    for (const char c : value.substr(1)) {
        if (c == '-')
            header.chomping = Chomping::Strip;
        else if (c == '+')
            header.chomping = Chomping::Keep;
        else if (c >= '1' && c <= '9')
            header.explicit_indent = static_cast<std::size_t>(c - '0');
        else
            return std::nullopt;
    }
    return header;
}

/// Joins the lines of a folded block: a line break between two lines of the block's own indentation reads as a
/// blank, each empty line between them as a line feed; around deeper indented lines the breaks stay.
std::string fold_block_lines(const std::vector<std::string_view>& lines) {
    std::string text;
    std::optional<std::size_t> previous;
    std::size_t blanks = 0;
    const auto indented = [](std::string_view line) { return line.starts_with(' ') || line.starts_with('\t'); };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) {
            ++blanks;
            continue;
        }
        if (!previous)
            text.append(blanks, '\n');
        else if (!indented(lines[*previous]) && !indented(lines[i]))
            text.append(blanks == 0 ? std::string(" ") : std::string(blanks, '\n'));
        else
            text.append(blanks + 1, '\n');
        text += lines[i];
        previous = i;
        blanks = 0;
    }
    return text;
}

/// Reads the lines of a block scalar below the key line at `index`, which is indented by `key_indent`.
/// Advances `index` to the last line taken.
std::string read_block_scalar(const BlockHeader& header, const std::vector<std::string_view>& lines, std::size_t& index,
                              std::size_t key_indent) {
    std::vector<std::string_view> taken;
    std::size_t block_indent = header.explicit_indent ? key_indent + header.explicit_indent : 0;
    std::size_t next = index + 1;
    for (; next < lines.size(); ++next) {
        const std::string_view line = lines[next];
        if (is_blank(line)) {
            taken.emplace_back();
            continue;
        }
        const std::size_t indent = indentation_of(line);
        if (indent <= key_indent)
            break;
        if (block_indent == 0)
            block_indent = indent;
        taken.push_back(indent >= block_indent ? line.substr(block_indent) : trim_start(line));
    }
    // Trailing blank lines belong to the chomping, not to the content.
    std::size_t trailing = 0;
    while (trailing < taken.size() && taken[taken.size() - 1 - trailing].empty())
        ++trailing;
    index = next - 1 - trailing;
    if (header.chomping == Chomping::Keep)
        index = next - 1;
    taken.resize(taken.size() - trailing);

    std::string text = header.literal ? join(taken, "\n") : fold_block_lines(taken);
    if (text.empty())
        return text;
    if (header.chomping == Chomping::Clip)
        text += '\n';
    else if (header.chomping == Chomping::Keep)
        text.append(trailing + 1, '\n');
    return text;
}

/// The lines that continue a plain scalar: indented deeper than its key, folded as for quoted scalars.
std::string fold_plain_lines(std::string_view first, const std::vector<std::string_view>& lines, std::size_t& index,
                             std::size_t key_indent) {
    std::string text(first);
    std::size_t pending_breaks = 0;
    for (std::size_t next = index + 1; next < lines.size(); ++next) {
        const std::string_view raw = lines[next];
        if (is_blank(raw)) {
            ++pending_breaks;
            continue;
        }
        const std::string_view line = trim(raw);
        if (indentation_of(raw) <= key_indent || line.starts_with('#'))
            break;
        const std::string_view content = cut_plain_comment(line);
        if (pending_breaks == 0)
            text += ' ';
        else
            text.append(pending_breaks, '\n');
        pending_breaks = 0;
        text += content;
        index = next;
        if (content.size() != line.size())
            break;
    }
    return text;
}

/// The line below `index` that holds the value of the key there, if the key's value starts on it.
std::optional<std::size_t> scalar_below(const std::vector<std::string_view>& lines, std::size_t index,
                                        std::size_t key_indent, const ReaderRules& rules) {
    std::size_t next = index + 1;
    while (next < lines.size() && is_blank(lines[next]))
        ++next;
    if (next == lines.size() || indentation_of(lines[next]) <= key_indent)
        return std::nullopt;
    const std::string_view line = trim(lines[next]);
    if (line.starts_with('#') || line.starts_with("- ") || line == "-" ||
        find_separator(line, rules) != std::string_view::npos)
        return std::nullopt;
    return next;
}

struct Parent {
    std::string key;
    std::size_t indent;
};

std::string dotted_key(std::span<const Parent> parents, std::string_view key) {
    std::string dotted;
    for (const Parent& parent : parents) {
        dotted += parent.key;
        dotted += '.';
    }
    dotted += key;
    return dotted;
}

std::vector<YamlEntry> read_entries(std::string_view text, const ReaderRules& rules,
                                    std::vector<YamlSkipped>* skipped) {
    const auto skip = [&](std::string key, std::string_view why, std::size_t index) {
        if (skipped)
            skipped->push_back({std::move(key), why, index + 1});
    };
    // The indentation of the list being passed over, reported at its first item.
    std::optional<std::size_t> list_indent;
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    const std::vector<std::string_view> lines = split_lines(text);
    std::vector<YamlEntry> entries;
    std::vector<Parent> parents;
    std::optional<std::string> pending_comment;

    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string_view raw = lines[index];
        const std::string_view line = trim(raw);
        if (line.empty() || line == "---" || line == "...")
            continue;
        if (line.starts_with('#')) {
            if (const auto comment = clean_comment(line.substr(1))) {
                if (pending_comment)
                    *pending_comment += '\n';
                else
                    pending_comment.emplace();
                *pending_comment += *comment;
            }
            continue;
        }
        const std::size_t indent = indentation_of(raw);
        const bool list_item = line.starts_with("- ") || line == "-";
        // A list may stand at its key's own indentation, so the key it belongs to is found before that key is left.
        std::optional<std::string> list_key;
        if (list_item) {
            std::size_t owners = parents.size();
            while (owners > 0 && parents[owners - 1].indent > indent)
                --owners;
            if (owners > 0)
                list_key = dotted_key(std::span(parents).first(owners - 1), parents[owners - 1].key);
        }
        while (!parents.empty() && parents.back().indent >= indent)
            parents.pop_back();

        if (!list_item || list_indent != indent)
            list_indent.reset();
        const std::size_t separator = list_item ? std::string_view::npos : find_separator(line, rules);
        if (separator == std::string_view::npos) {
            pending_comment.reset();
            if (list_item && !list_indent) {
                list_indent = indent;
                if (list_key)
                    skip(std::move(*list_key), "is a list", index);
                else
                    skip({}, "is a list item", index);
            } else if (!list_item && !line.starts_with('%')) { // a directive holds no text
                skip({}, "is not a key with a value", index);
            }
            continue;
        }
        const std::string key = unquote_yaml_scalar(line.substr(0, separator));
        if (key.empty() && !rules.keep_empty_keys) {
            pending_comment.reset();
            if (!is_blank(line.substr(separator + 1)))
                skip({}, "has no key", index);
            continue;
        }
        std::string_view value = strip_anchor(trim(line.substr(separator + 1)));
        if (!value.starts_with('"') && !value.starts_with('\''))
            value = cut_plain_comment(value);
        if (value.empty()) {
            // A scalar may start on the next, deeper line: `key:` followed by text that is no key of its own.
            if (const auto next = scalar_below(lines, index, indent, rules)) {
                index = *next;
                value = trim(lines[index]);
                if (!value.starts_with('"') && !value.starts_with('\''))
                    value = cut_plain_comment(value);
            }
        }
        const bool quoted = value.starts_with('"') || value.starts_with('\'');

        if (value.empty()) {
            parents.push_back({key, indent});
            if (!rules.comment_goes_below_parent)
                pending_comment.reset();
            continue;
        }
        if (value.starts_with('*') && !rules.read_aliases_as_text) {
            pending_comment.reset();
            skip(dotted_key(parents, key), "is an alias", index);
            continue;
        }

        YamlEntry entry;
        entry.line = index + 1;
        entry.key = dotted_key(parents, key);
        if (const auto header = block_header(value)) {
            entry.value = read_block_scalar(*header, lines, index, indent);
        } else if (quoted) {
            std::string scalar(value);
            if (closing_quote(value, 0) == std::string_view::npos) {
                std::optional<FlowLines> folded = fold_quoted_lines(value, lines, index);
                if (!folded) {
                    // The lines after it are read as they stand: a truncated file keeps what it holds.
                    pending_comment.reset();
                    skip(std::move(entry.key), "is not closed", entry.line - 1);
                    continue;
                }
                scalar = std::move(folded->text);
                index = folded->last_line;
            }
            const std::size_t close = closing_quote(scalar, 0);
            entry.value = unquote_yaml_scalar(close == std::string::npos ? scalar : scalar.substr(0, close + 1));
        } else {
            entry.value = fold_plain_lines(value, lines, index, indent);
        }
        entry.comment = std::exchange(pending_comment, std::nullopt);
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace

std::string unquote_yaml_scalar(std::string_view text) {
    text = trim(text);
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
        return replace_all(text.substr(1, text.size() - 2), "''", "'");
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return std::string(text);
    const std::string_view inner = text.substr(1, text.size() - 2);
    std::string out;
    out.reserve(inner.size());
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] != '\\' || i + 1 == inner.size()) {
            out += inner[i];
            continue;
        }
        ++i;
        append_double_quoted_escape(out, inner, i);
    }
    return out;
}

std::vector<YamlEntry> read_yaml_leaves(std::string_view text, std::vector<YamlSkipped>* skipped) {
    return read_entries(text, kFlatRules, skipped);
}

std::vector<YamlEntry> read_yaml_mappings(std::string_view text, std::vector<YamlSkipped>* skipped) {
    return read_entries(text, kMappingRules, skipped);
}

} // namespace tarvelin
