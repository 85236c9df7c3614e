/*
 * Builds TOML text by appending to one string, choosing for each value the most readable quoting
 * that can hold it. Every header and key line passes through `header` or `line`, which keep the
 * layout uniform. A key belongs to the last header written before it, so top-level keys must come
 * before the first table, and the fields of a table straight after its header.
 */
#include "core/config/toml_writer.h"

#include "base/json_string.h"
#include "base/text.h"

#include <fmt/format.h>

#include <algorithm>

namespace tarvelin {
namespace {

bool must_be_escaped(char c) {
    // Without the cast, bytes of non-ASCII UTF-8 would be negative where `char` is signed and pass
    // for control characters. A carriage return does count as one.
    return (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') || c == '\x7F';
}

} // namespace

std::string toml_basic_string(std::string_view text) {
    // TOML's escapes are JSON's, except that it forbids a raw DEL too.
    std::string quoted;
    append_json_string(quoted, text);
    return replace_all(quoted, "\x7F", "\\u007f");
}

std::string toml_string(std::string_view text) {
    if (std::ranges::any_of(text, must_be_escaped))
        return toml_basic_string(text);
    // The order of these tests sets the preference: `plain` becomes `"plain"`, `C:\dir` becomes
    // `'C:\dir'`, and a text with both kinds of quote falls through to the multi-line forms.
    if (text.find_first_of("\"\\\n") == text.npos)
        return fmt::format("\"{}\"", text);
    if (text.find_first_of("'\n") == text.npos)
        return fmt::format("'{}'", text);

    // Readers drop a line break that follows the opening quotes.
    const std::string_view first_break = contains(text, '\n') ? "\n" : "";
    // A text without three quotes in a row ends in two at most, and TOML allows those right before
    // the closing fence.
    if (!contains(text, '\\') && !contains(text, R"(""")"))
        return fmt::format(R"("""{}{}""")", first_break, text);
    if (!contains(text, "'''"))
        return fmt::format("'''{}{}'''", first_break, text);
    return toml_basic_string(text);
}

std::string toml_key(std::string_view key) {
    const auto is_bare = [](char c) { return is_ascii_alnum(c) || c == '_' || c == '-'; };
    // An empty key cannot be bare, and `a.b` has to be quoted or its dot would make a nested key.
    return !key.empty() && std::ranges::all_of(key, is_bare) ? std::string(key) : toml_basic_string(key);
}

void TomlWriter::table(std::string_view key) {
    header('[' + toml_key(key) + ']');
}

void TomlWriter::array_table(std::string_view key) {
    header("[[" + toml_key(key) + "]]");
}

void TomlWriter::table_in(std::string_view parent, std::string_view key) {
    header('[' + toml_key(parent) + '.' + toml_key(key) + ']');
}

void TomlWriter::table_in(std::string_view parent, std::string_view key, std::string_view name) {
    header('[' + toml_key(parent) + '.' + toml_key(key) + '.' + toml_key(name) + ']');
}

void TomlWriter::string(std::string_view key, std::string_view value) {
    line(key, toml_string(value));
}

void TomlWriter::integer(std::string_view key, std::int64_t value) {
    line(key, std::to_string(value));
}

void TomlWriter::boolean(std::string_view key, bool value) {
    line(key, value ? "true" : "false");
}

void TomlWriter::strings(std::string_view key, const std::vector<std::string>& items) {
    const bool stacked = items.size() > 1;
    // No items give `[]` and one gives `["a"]`. In the stacked form each item ends in a comma, the
    // last too, which TOML permits in arrays.
    std::string array = stacked ? "[\n" : "[";
    for (const std::string& item : items)
        array += stacked ? "    " + toml_string(item) + ",\n" : toml_string(item);
    line(key, array + ']');
}

void TomlWriter::header(const std::string& bracketed) {
    if (!text_.empty())
        text_ += '\n';
    text_ += bracketed + '\n';
}

void TomlWriter::line(std::string_view key, std::string_view value) {
    text_.append(toml_key(key)).append(" = ").append(value) += '\n';
}

} // namespace tarvelin
