/*
 * Parses TOML text with toml++ and turns its failures into reports that quote the offending line.
 * A scan for overlong dotted keys runs over the raw text first, because the parser must not be
 * handed such a key. `error_at` formats the failures of both steps, and also serves callers that
 * find a fault in an already parsed value.
 */
#include "core/config/toml_reader.h"

#include "base/text.h"
#include "base/utf8.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

namespace tarvelin {
namespace {

constexpr std::size_t kMaxKeyParts = 32;

/// The offset just past the string or comment that starts at `start`.
std::size_t skip_string_or_comment(std::string_view text, std::size_t start) {
    const char quote = text[start];
    // Stops at the line break, not past it, so that the caller still sees it and starts counting a
    // new key.
    if (quote == '#')
        return std::min(text.find('\n', start), text.size());
    const std::string triple(3, quote);
    const std::string_view delimiter = std::string_view(triple).substr(0, text.substr(start, 3) == triple ? 3 : 1);
    std::size_t at = start + delimiter.size();
    while (at < text.size() && !text.substr(at).starts_with(delimiter))
        at += quote == '"' && text[at] == '\\' ? 2 : 1;
    // Takes the whole run of quotes, which covers the closing delimiter and any quotes just before
    // it that belong to a multi-line string. An unclosed string ends at the end of the text.
    return std::min(text.find_first_not_of(quote, at), text.size());
}

/// toml++ bounds the nesting of values, but recurses without a bound over the tables that `a.b.c…` makes.
std::optional<toml::source_position> find_overlong_key(std::string_view text) {
    std::size_t parts = 1;
    for (std::size_t at = 0; at < text.size();) {
        if (contains("\"'#", text[at])) {
            at = skip_string_or_comment(text, at);
            continue;
        }
        // Parts are counted from the last line break, `=` or comma, so 31 dots make 32 parts and
        // pass, while the 32nd dot is refused. Dots in a number such as `1.5` are counted too, but
        // the count starts again after it.
        if (contains("\n=,", text[at]))
            parts = 1;
        else if (text[at] == '.' && ++parts > kMaxKeyParts)
            return toml::source_position{static_cast<toml::source_index>(split(text.substr(0, at), '\n').size()), 1};
        ++at;
    }
    return std::nullopt;
}

} // namespace

Result<toml::table> TomlSource::parse() const {
    if (const auto position = find_overlong_key(text))
        return fail(error_at({*position, *position, nullptr}, "dotted key has too many parts"));
    try {
        return toml::parse(text);
    } catch (const toml::parse_error& error) {
        return fail(error_at(error.source(), error.description()));
    }
}

TarvelinError TomlSource::error_at(const toml::source_region& region, std::string_view message,
                                   std::string_view key_path) const {
    // A region without a position has line and column 0, which would underflow in the subtractions
    // below.
    const std::size_t line = std::max<std::size_t>(region.begin.line, 1);
    const std::size_t column = std::max<std::size_t>(region.begin.column, 1);
    const std::vector<std::string_view> lines = split_lines(text);
    const std::string_view shown = line <= lines.size() ? lines[line - 1] : "";
    // Only the first line of a region is shown, so one that spans several lines is underlined to
    // the end of that line.
    const std::size_t end_column = region.end.line > line ? char_count(shown) + 1 : region.end.column;

    const std::string gutter(std::to_string(line).size(), ' ');
    std::string report = fmt::format("TOML parse error at line {}, column {}\n", line, column);
    report += fmt::format("{} |\n{} | {}\n", gutter, line, shown);
    // Columns 5 to 8 give four spaces and three carets; a region of no width still gets one caret.
    report += fmt::format("{} | {}{}\n{}", gutter, std::string(column - 1, ' '),
                          std::string(std::max(end_column, column + 1) - column, '^'), message);
    if (!key_path.empty())
        report += fmt::format("\nin `{}`", key_path);
    return TarvelinError::config_parse(path, report);
}

} // namespace tarvelin
