#include "base/files.h"
#include "base/text.h"
#include "base/utf8.h"
#include "core/emitters/names.h"
#include "core/importers/placeholders.h"
#include "core/importers/readers.h"
#include "core/parser/fluent.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The readers of the line-oriented formats: Fluent, Java properties, Windows RC scripts and Mozilla DTD files.

namespace tarvelin {
namespace {

constexpr std::string_view kPropertiesBlank = " \t\f";

std::string_view skip_properties_blank(std::string_view text) {
    const auto first = text.find_first_not_of(kPropertiesBlank);
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

bool is_properties_comment(std::string_view line) {
    line = skip_properties_blank(line);
    return line.starts_with('#') || line.starts_with('!');
}

/// One logical line of a properties file and the number of the physical line it starts on.
struct PropertiesLine {
    std::string text;
    std::size_t number;
};

/// The logical lines of a properties file: a line ending in an odd number of backslashes goes on in the next one.
std::vector<PropertiesLine> properties_lines(std::string_view text) {
    std::vector<PropertiesLine> lines;
    std::string buffer;
    bool continued = false;
    std::size_t number = 0;
    std::size_t first = 0;
    for (std::string_view line : split(text, '\n')) {
        ++number;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // Only the line just added is counted: the backslashes before it were even once its predecessor's last was
        // dropped, and counting them again at every line of a long run made reading it quadratic.
        const std::size_t added = buffer.size();
        if (continued) {
            buffer += skip_properties_blank(line);
        } else {
            buffer = line;
            first = number;
        }
        if (continued || !is_properties_comment(buffer)) {
            const std::string_view tail = std::string_view(buffer).substr(continued ? added : 0);
            const auto last = tail.find_last_not_of('\\');
            const std::size_t backslashes = tail.size() - (last == std::string::npos ? 0 : last + 1);
            if (backslashes % 2 == 1) {
                buffer.pop_back();
                continued = true;
                continue;
            }
        }
        lines.push_back({std::move(buffer), first});
        buffer.clear();
        continued = false;
    }
    if (continued)
        lines.push_back({std::move(buffer), first});
    return lines;
}

/// The end of a properties key: the first blank, ':' or '=' that no backslash escapes.
std::size_t properties_key_end(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\')
            ++i;
        else if (contains(kPropertiesBlank, line[i]) || line[i] == ':' || line[i] == '=')
            return i;
    }
    return line.size();
}

/// Reads `&#NNN;` and `&#xHH;` at the start of `text`; none for anything else.
std::optional<std::pair<char32_t, std::size_t>> read_character_reference(std::string_view text) {
    if (!text.starts_with("&#"))
        return std::nullopt;
    const auto end = text.find(';');
    if (end == std::string_view::npos || end < 3)
        return std::nullopt;
    std::string_view digits = text.substr(2, end - 2);
    int base = 10;
    if (digits.starts_with('x') || digits.starts_with('X')) {
        digits.remove_prefix(1);
        base = 16;
    }
    if (digits.empty() || digits.size() > 8 || digits.starts_with('+') || digits.starts_with('-'))
        return std::nullopt;
    const auto code = parse_number<std::uint32_t>(digits, base);
    if (!code || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF) || *code == 0)
        return std::nullopt;
    return std::pair(static_cast<char32_t>(*code), end + 1);
}

/// The value of a DTD entity: the five named references and numeric ones decoded, "&amp;" last.
std::string decode_dtd_value(std::string_view value) {
    std::string text(value);
    for (const auto& [from, to] :
         {std::pair<std::string_view, std::string_view>{"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}})
        text = replace_all(text, from, to);
    std::string decoded;
    for (std::size_t i = 0; i < text.size();) {
        if (auto reference = read_character_reference(std::string_view(text).substr(i))) {
            append_utf8(decoded, reference->first);
            i += reference->second;
        } else {
            decoded += text[i++];
        }
    }
    return replace_all(decoded, "&amp;", "&");
}

/// The index after the closing quote of the RC string that opens at `open`, and its text.
std::string read_rc_string(std::string_view line, std::size_t open) {
    std::string value;
    for (std::size_t i = open + 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\\') {
            if (i + 1 >= line.size()) {
                value += c;
                break;
            }
            const char e = line[++i];
            value += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
        } else if (c == '"') {
            if (i + 1 < line.size() && line[i + 1] == '"') {
                value += '"';
                ++i;
            } else {
                break;
            }
        } else {
            value += c;
        }
    }
    return value;
}

/// The identifier before an RC string: trimmed, without trailing commas and without a wide-string `L` prefix.
std::string_view rc_identifier(std::string_view before) {
    std::string_view id = trim(before);
    if (id.ends_with('L') &&
        (id.size() == 1 || is_whitespace(static_cast<unsigned char>(id[id.size() - 2])) || id[id.size() - 2] == ','))
        id.remove_suffix(1);
    id = trim(id);
    while (id.ends_with(','))
        id.remove_suffix(1);
    return trim(id);
}

bool is_rc_word(std::string_view line, std::string_view word) {
    return equals_ignoring_ascii_case(line, word);
}

/// The resource type of a statement such as `IDR_MAIN MENU` or `1 VERSIONINFO`; empty for any other line.
std::string_view rc_statement_type(const std::vector<std::string_view>& words) {
    if (words.size() < 2 || words[1].size() < 2 ||
        !std::ranges::all_of(words[1], [](char c) { return is_ascii_upper(static_cast<unsigned char>(c)); }))
        return {};
    return words[1];
}

/// The file of an `#include "resource.h"` line, when it names one in the script's folder or below it; empty otherwise.
std::string_view rc_included_header(std::string_view line) {
    if (!line.starts_with("#include"))
        return {};
    const std::string_view rest = trim(line.substr(8));
    if (rest.size() < 3 || !rest.starts_with('"') || rest.find('"', 1) != rest.size() - 1)
        return {};
    const std::string_view name = rest.substr(1, rest.size() - 2);
    if (name.starts_with('/') || name.starts_with('\\') || contains(name, "..") || contains(name, ':'))
        return {};
    return name;
}

/// A string id's number as a header defines it: decimal or hexadecimal, in the 16 bits an id has.
std::optional<std::uint32_t> rc_number(std::string_view text) {
    std::optional<std::uint32_t> number = text.starts_with("0x") || text.starts_with("0X")
                                              ? parse_number<std::uint32_t>(text.substr(2), 16)
                                              : parse_number<std::uint32_t>(text);
    if (number && *number > 0xFFFF)
        return std::nullopt;
    return number;
}

/// By name, the numbers that the `#define NAME NUMBER` lines of the headers a script includes give.
StringMap<std::uint32_t> rc_header_numbers(const Path& folder, const std::vector<std::string>& headers) {
    StringMap<std::uint32_t> numbers;
    for (const std::string& header : headers) {
        // A header that cannot be read leaves its names unnumbered, which the build numbers itself.
        const Result<std::string> text = read_text_file_within(folder, folder / replace_all(header, "\\", "/"));
        if (!text)
            continue;
        for (const std::string_view line : split(*text, '\n')) {
            const std::vector<std::string_view> words = split_whitespace(line);
            if (words.size() < 3 || words[0] != "#define")
                continue;
            if (const std::optional<std::uint32_t> number = rc_number(words[2]))
                numbers.try_emplace(std::string(words[1]), *number);
        }
    }
    return numbers;
}

} // namespace

std::string unescape_properties(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c != '\\' || i + 1 >= text.size()) {
            result += c;
            ++i;
            continue;
        }
        const char e = text[i + 1];
        if (e == 'u') {
            if (auto escape = read_unicode_escape(text.substr(i))) {
                append_utf8(result, escape->code);
                i += escape->length;
            } else {
                const std::size_t taken = std::min<std::size_t>(6, text.size() - i);
                result += text.substr(i, taken);
                i += taken;
            }
            continue;
        }
        result += e == 'f' ? '\f' : e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
        i += 2;
    }
    return result;
}

Result<ReaderOutcome> import_fluent_ftl(ReaderContext& context) {
    LocaleResource* resource = context.loader_locale();
    if (!resource)
        return ReaderOutcome{};
    ParsedSourceFile parsed = parse_ftl(context.text(), context.path(), resource->locale.tag());
    for (const std::string& comment : parsed.resource_comments)
        if (auto cleaned = clean_comment(comment))
            resource->resource_comments.push_back(std::move(*cleaned));
    for (auto term = parsed.terms.begin(); term != parsed.terms.end(); ++term)
        resource->terms[term->first] = std::move(term.value());
    for (auto message = parsed.messages.begin(); message != parsed.messages.end(); ++message)
        context.store_message(*resource, std::move(message.value()));
    // An entry the parser could not read is absent: say so rather than lose it unseen.
    for (CompilerDiagnostic& diagnostic : parsed.diagnostics) {
        if (diagnostic.code != WarningCode::SyntaxError)
            continue;
        diagnostic.severity = Severity::Warning;
        context.diagnostics().push_back(std::move(diagnostic));
    }
    return ReaderOutcome{};
}

Result<ReaderOutcome> import_java_properties(ReaderContext& context) {
    LocaleResource* resource = context.loader_locale();
    if (!resource)
        return ReaderOutcome{};
    std::vector<std::string> pending;
    for (const auto& [logical, number] : properties_lines(context.text())) {
        const std::string_view line = skip_properties_blank(logical);
        if (is_blank(line)) {
            pending.clear();
            continue;
        }
        if (line.starts_with('#') || line.starts_with('!')) {
            if (auto comment = clean_comment(line.substr(1)))
                pending.push_back(std::move(*comment));
            continue;
        }
        std::optional<std::string> comment;
        if (!pending.empty())
            comment = join(pending, "\n");
        pending.clear();
        const std::size_t key_end = properties_key_end(line);
        std::string_view rest = skip_properties_blank(line.substr(key_end));
        if (rest.starts_with(':') || rest.starts_with('='))
            rest = skip_properties_blank(rest.substr(1));
        std::string key = unescape_properties(line.substr(0, key_end));
        if (key.empty()) {
            if (!rest.empty())
                context.warn_skipped({}, "has no key", number);
            continue;
        }
        const std::string text = unescape_properties(rest);
        const std::size_t warned = context.diagnostics().size();
        bool kept = false;
        Pattern value = context.parse_icu_v1(key, text, {.keep_every_choice = true}, &kept);
        // A message without arguments is shown as it stands, by `getString`, and never meets MessageFormat: its
        // apostrophes and braces are text. One kept as written is that text too, which the build writes back so.
        if (!has_placeholder(value) && !kept) {
            context.diagnostics().resize(warned);
            value = Pattern{};
            append_text(value, text);
        }
        context.insert_imported_message(*resource, std::move(key), std::move(value), std::move(comment));
    }
    return ReaderOutcome{};
}

Result<ReaderOutcome> import_windows_rc(ReaderContext& context) {
    LocaleResource* resource = context.loader_locale();
    if (!resource)
        return ReaderOutcome{};
    // The studio writes placeholders as `{name}`; others write printf's.
    const bool own = is_studio_output(context.text());
    // Only string tables hold messages; a menu's or a dialog's quoted captions, in blocks of their own that may nest,
    // are not keyed and are reported instead.
    std::size_t depth = 0;
    bool table_next = false;
    bool in_table = false;
    std::string_view block_kind;
    std::size_t block_line = 0;
    bool block_has_text = false;
    // A dialog's CAPTION, before its block, is a text of that block.
    bool caption_next = false;
    std::optional<std::string> pending;
    // An id whose string stands on the next line.
    std::optional<std::string> lone_id;
    std::vector<std::string> headers;
    std::vector<std::string> names;
    std::size_t number = 0;
    for (std::string_view raw : split(context.text(), '\n')) {
        ++number;
        if (raw.ends_with('\r'))
            raw.remove_suffix(1);
        const std::string_view line = trim(raw);
        if (line.empty())
            continue;
        if (line == "{" || is_rc_word(line, "BEGIN")) {
            if (depth++ == 0) {
                in_table = std::exchange(table_next, false);
                block_has_text = std::exchange(caption_next, false);
            }
            lone_id.reset();
        } else if (line == "}" || is_rc_word(line, "END")) {
            pending.reset();
            lone_id.reset();
            if (depth > 0 && --depth == 0) {
                if (!in_table && block_has_text)
                    context.warn(WarningCode::SyntaxError,
                                 fmt::format("the texts of the {} block on line {} are not in a STRINGTABLE and "
                                             "were skipped",
                                             block_kind, block_line),
                                 {}, block_line);
                in_table = false;
            }
        } else if (line.starts_with("//")) {
            if (auto comment = clean_comment(line.substr(2)))
                pending = std::move(comment);
        } else if (line.size() > 3 && line.starts_with("/*") && line.ends_with("*/")) {
            if (auto comment = clean_comment(line.substr(2, line.size() - 4)))
                pending = std::move(comment);
        } else if (const std::string_view header = rc_included_header(line); depth == 0 && !header.empty()) {
            headers.emplace_back(header);
        } else if (depth == 0) {
            // The statement that the next block belongs to; its options (a dialog's CAPTION, STYLE and FONT, a
            // table's LANGUAGE) stand on lines of their own before the block.
            const auto words = split_whitespace(line);
            if (is_rc_word(words.front(), "STRINGTABLE")) {
                table_next = true;
                caption_next = false;
            } else if (const std::string_view type = rc_statement_type(words); !type.empty()) {
                table_next = false;
                caption_next = false;
                block_kind = type;
                block_line = number;
            } else if (is_rc_word(words.front(), "CAPTION") && contains(line, '"')) {
                caption_next = !table_next;
            }
        } else if (!in_table || depth > 1) {
            block_has_text |= contains(line, '"');
        } else {
            const std::size_t quote = line.find('"');
            if (quote == std::string_view::npos) {
                const std::string_view id = rc_identifier(line);
                if (!id.empty() && !id.starts_with('#') && split_whitespace(id).size() == 1)
                    lone_id = std::string(id);
                else
                    lone_id.reset();
                continue;
            }
            std::string id(rc_identifier(line.substr(0, quote)));
            if (id.empty() && lone_id)
                id = *lone_id;
            lone_id.reset();
            if (id.empty()) {
                context.warn_skipped({}, "has no identifier", number);
                continue;
            }
            const std::string text = read_rc_string(line, quote);
            // The app asks by the name as it stands, which the build keeps rather than derives from the key.
            if (is_c_identifier(id)) {
                context.set_file_key(id, id);
                names.push_back(id);
            } else if (const std::optional<std::uint32_t> numbered = rc_number(id)) {
                // A string keyed by its number is asked for by that number, whatever name the build gives it.
                context.set_number(id, *numbered);
            }
            context.insert_imported_message(*resource, std::move(id),
                                            own ? parse_brace_pattern(text) : parse_printf_pattern(text),
                                            std::exchange(pending, std::nullopt), number);
        }
    }
    if (!headers.empty()) {
        const StringMap<std::uint32_t> numbers = rc_header_numbers(context.path().parent_path(), headers);
        for (const std::string& name : names)
            if (const std::uint32_t* defined = find_value(numbers, name))
                context.set_number(name, *defined);
    }
    return ReaderOutcome{};
}

Result<ReaderOutcome> import_mozilla_dtd(ReaderContext& context) {
    LocaleResource* resource = context.loader_locale();
    if (!resource)
        return ReaderOutcome{};
    const std::string_view text = context.text();
    // The studio writes placeholders as `{name}`; others write printf's.
    const bool own = is_studio_output(text);
    std::optional<std::string> pending;
    std::size_t at = 0;
    // The line of `counted`, advanced as the declarations are reached.
    std::size_t line = 1;
    std::size_t counted = 0;
    while ((at = text.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("<!--")) {
            const std::size_t end = text.find("-->", at + 4);
            if (end == std::string_view::npos)
                break;
            if (auto comment = clean_comment(text.substr(at + 4, end - at - 4)))
                pending = std::move(comment);
            at = end + 3;
            continue;
        }
        if (!rest.starts_with("<!ENTITY")) {
            ++at;
            continue;
        }
        std::size_t end = at + 8;
        char quote = 0;
        for (; end < text.size(); ++end) {
            const char c = text[end];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        line += static_cast<std::size_t>(std::count(text.begin() + counted, text.begin() + at, '\n'));
        counted = at;
        if (end >= text.size()) {
            const auto words = split_whitespace(text.substr(at + 8));
            context.warn_skipped(words.empty() ? std::string_view() : words.front(), "is not closed", line);
            break;
        }
        const std::string_view declaration = trim(text.substr(at + 8, end - at - 8));
        at = end + 1;
        const std::size_t blank = declaration.find_first_of(" \t\n\f\r");
        if (blank == std::string_view::npos)
            continue;
        const std::string_view name = declaration.substr(0, blank);
        const std::string_view value = trim(declaration.substr(blank));
        if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') || value.back() != value.front()) {
            // Parameter and external entities hold no text of their own.
            const bool external = value.starts_with("SYSTEM") || value.starts_with("PUBLIC");
            if (name != "%" && !external)
                context.warn_skipped(name, "has no quoted value", line);
            continue;
        }
        const std::string decoded = decode_dtd_value(value.substr(1, value.size() - 2));
        context.insert_imported_message(*resource, std::string(name),
                                        own ? parse_brace_pattern(decoded) : parse_printf_pattern(decoded),
                                        std::exchange(pending, std::nullopt));
    }
    return ReaderOutcome{};
}

} // namespace tarvelin
