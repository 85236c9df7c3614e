#include "core/parser/entry_extent.h"

#include "base/text.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

/// The first `size` bytes of the text when they are a name followed by `=`.
inline std::optional<std::string_view> name_before_equals(std::string_view text, std::size_t size) {
    if (size == 0 || !trim_start(text.substr(size)).starts_with('='))
        return std::nullopt;
    return text.substr(0, size);
}

/// The name in `name =` at the start of the text. A template, so that the test of each character is inlined.
template <class IsAllowed>
std::optional<std::string_view> assigned_name(std::string_view text, IsAllowed is_allowed) {
    return name_before_equals(text, std::ranges::find_if_not(text, is_allowed) - text.begin());
}

/// How many bytes at the start of the text are letters, digits, '-', '_' or '.', which keys are made of. Every line of
/// every `.mf2` file passes through here, so this looks at sixteen bytes at a time where the processor allows.
std::size_t key_length(std::string_view text) {
    std::size_t at = 0;
#if defined(__SSE2__)
    const auto in_range = [](__m128i bytes, char low, char high) {
        return _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(static_cast<char>(low - 1))),
                             _mm_cmplt_epi8(bytes, _mm_set1_epi8(static_cast<char>(high + 1))));
    };
    for (; at + sizeof(__m128i) <= text.size(); at += sizeof(__m128i)) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        // Setting the case bit folds capitals onto small letters and nothing else onto them; bytes outside ASCII stay
        // negative and so outside every range.
        const __m128i letters = in_range(_mm_or_si128(block, _mm_set1_epi8(0x20)), 'a', 'z');
        const __m128i marks = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('-')), _mm_cmpeq_epi8(block, _mm_set1_epi8('_'))),
            _mm_cmpeq_epi8(block, _mm_set1_epi8('.')));
        const __m128i allowed = _mm_or_si128(_mm_or_si128(letters, in_range(block, '0', '9')), marks);
        if (const auto others = ~static_cast<unsigned>(_mm_movemask_epi8(allowed)) & 0xFFFF)
            return at + std::countr_zero(others);
    }
#endif
    while (at < text.size() && (is_name_char(text[at]) || text[at] == '.'))
        ++at;
    return at;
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
    const std::optional<TopLevelKey> found = parse_top_level_assignment(line);
    return found ? std::optional(found->key) : std::nullopt;
}

std::optional<TopLevelKey> parse_top_level_assignment(std::string_view line) {
    if (!may_start_top_level_key(line))
        return std::nullopt;
    const std::size_t size = key_length(line);
    const std::string_view rest = trim_start(line.substr(size));
    if (!rest.starts_with('='))
        return std::nullopt;
    return TopLevelKey{line.substr(0, size), line.size() - rest.size() + 1};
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
