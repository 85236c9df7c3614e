/*
 * Reads a gettext catalogue line by line into entries, keeping the one being read as parser state.
 * `parse` sorts the lines: comments go to `comment`, keywords to `keyword_of`, and a bare quoted
 * string is appended to whatever field the last keyword opened. `end_entry` is the single place
 * where an entry is stored or discarded and the state reset. It runs at blank lines, at obsolete
 * lines, at the end of the text, and when a comment or keyword shows that the next entry has
 * begun.
 */
#include "core/importers/po_catalog.h"

#include "base/text.h"

#include <fmt/format.h>

#include <charconv>

namespace tarvelin {
namespace {

enum class Field { None, Context, Id, IdPlural, Str, StrPlural };

/// The unescaped text of the quoted string at the start of `text`, and what follows it.
Result<std::pair<std::string, std::string_view>, std::string> read_po_string(std::string_view text) {
    if (!text.starts_with('"'))
        return fail(std::string("expected a quoted string"));
    std::string value;
    std::size_t i = 1;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"')
            return std::pair(std::move(value), text.substr(i + 1));
        // A backslash with nothing after it is taken literally, and the string then fails as
        // unterminated.
        if (c != '\\' || i + 1 >= text.size()) {
            value += c;
            ++i;
            continue;
        }
        const char e = text[i + 1];
        i += 2;
        switch (e) {
        case 'n': value += '\n'; break;
        case 't': value += '\t'; break;
        case 'r': value += '\r'; break;
        case 'a': value += '\a'; break;
        case 'b': value += '\b'; break;
        case 'f': value += '\f'; break;
        case 'v': value += '\v'; break;
        // Takes at most two hex digits and yields one byte, so "\x41B" is "AB". With no digit
        // after it, the "\x" is kept as written.
        case 'x': {
            unsigned code = 0;
            const auto [end, error] =
                std::from_chars(text.data() + i, text.data() + std::min(i + 2, text.size()), code, 16);
            if (error != std::errc()) {
                value += "\\x";
                break;
            }
            value += static_cast<char>(code);
            i = static_cast<std::size_t>(end - text.data());
            break;
        }
        default:
            // Up to three octal digits: "\101" is 64 + 1 = 65, "A". The mask keeps the low byte of
            // larger values, so "\777" (511) becomes 255.
            if (e >= '0' && e <= '7') {
                unsigned code = static_cast<unsigned>(e - '0');
                for (int digits = 1; digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++digits)
                    code = code * 8 + static_cast<unsigned>(text[i++] - '0');
                value += static_cast<char>(code & 0xFF);
            } else {
                // Covers the escaped quote and backslash; an unknown escape merely loses its
                // backslash.
                value += e;
            }
        }
    }
    return fail(std::string("unterminated string"));
}

class PoParser {
public:
    // Moves the catalogue out at the end, so a parser serves for one text.
    Result<PoCatalog, std::string> parse(std::string_view text) {
        const auto lines = split_lines(text);
        for (std::size_t number = 1; number <= lines.size(); ++number) {
            std::string_view line = trim(lines[number - 1]);
            line_ = number;
            if (line.empty()) {
                end_entry();
                continue;
            }
            if (line.starts_with("#~")) {
                // An obsolete entry: it ends the one before and is not imported.
                end_entry();
                // Set after `end_entry`, which clears it. It lets the next comment or keyword
                // start from a clean state.
                obsolete_ = true;
                continue;
            }
            if (line.starts_with('#')) {
                comment(line);
                continue;
            }
            if (line.starts_with('"')) {
                if (field_ == Field::None)
                    return fail(fmt::format("line {}: a string outside of any field", number));
                auto read = read_po_string(line);
                if (!read)
                    return fail(fmt::format("line {}: {}", number, read.error()));
                target() += read->first;
                continue;
            }
            auto keyword = keyword_of(line);
            if (!keyword)
                return fail(fmt::format("line {}: {}", number, keyword.error()));
        }
        // The last entry need not be followed by a blank line.
        end_entry();
        return std::move(catalog_);
    }

private:
    // A comment after a field belongs to the next entry, while comments in a row gather in the
    // same one. Kinds not matched below, such as "#:" references, leave no text. Flags add up over
    // several "#," lines.
    void comment(std::string_view line) {
        if (field_ != Field::None || obsolete_)
            end_entry();
        // Blank comment lines survive between texts but not before the first: "# a", "#", "# b"
        // give "a", an empty line and "b".
        const auto append = [](std::string& to, std::string_view text) {
            if (!to.empty())
                to += '\n';
            to += text;
        };
        if (line.starts_with("#."))
            append(entry_.extracted_comment, trim(line.substr(2)));
        else if (line.starts_with("#,"))
            for (const std::string_view flag : split(line.substr(2), ','))
                entry_.fuzzy |= trim(flag) == "fuzzy";
        else if (line.size() == 1 || line[1] == ' ' || line[1] == '\t')
            append(entry_.translator_comment, trim(line.substr(1)));
        has_content_ = true;
    }

    Result<void, std::string> keyword_of(std::string_view line) {
        // Stopping at a quote as well lets `msgid"x"` be read without a space.
        const std::size_t space = line.find_first_of(" \t\"");
        const std::string_view word = line.substr(0, space);
        std::string_view rest = space == std::string_view::npos ? std::string_view() : trim(line.substr(space));
        Field field = Field::None;
        std::size_t index = 0;
        if (word == "msgctxt") {
            field = Field::Context;
        } else if (word == "msgid") {
            field = Field::Id;
        } else if (word == "msgid_plural") {
            field = Field::IdPlural;
        } else if (word == "msgstr") {
            field = Field::Str;
        } else if (auto inner = strip_prefix(word, "msgstr[")) {
            auto digits = strip_suffix(*inner, "]");
            auto number = digits ? parse_number<std::size_t>(*digits) : std::nullopt;
            // The bound limits how far one index can make `plural_strings` grow.
            if (!number || *number > 100)
                return fail(fmt::format("unknown keyword '{}'", word));
            field = Field::StrPlural;
            index = *number;
        } else {
            return fail(fmt::format("unknown keyword '{}'", word));
        }
        // A context or id after a msgstr starts the next entry.
        if ((field == Field::Context || (field == Field::Id && field_ != Field::Context)) && seen_str_)
            end_entry();
        if (obsolete_)
            end_entry();
        // Zero means not yet set, which works because lines are counted from one. Comments above
        // the keyword do not count.
        if (!entry_.line)
            entry_.line = line_;
        field_ = field;
        has_content_ = true;
        // An empty context must stay distinct from none, and `target` dereferences the optional,
        // so it is created before the string is read.
        if (field == Field::Context)
            entry_.msgctxt.emplace();
        if (field == Field::IdPlural)
            entry_.msgid_plural.emplace();
        if (field == Field::Str || field == Field::StrPlural)
            seen_str_ = true;
        if (field == Field::StrPlural) {
            // Indexes may come out of order or with gaps: `msgstr[2]` first makes three strings,
            // the first two empty.
            if (entry_.plural_strings.size() <= index)
                entry_.plural_strings.resize(index + 1);
            plural_index_ = index;
        }
        auto read = read_po_string(rest);
        if (!read)
            return fail(read.error());
        target() += read->first;
        return {};
    }

    // Where the next string goes. It relies on `keyword_of` having set the field, filled the
    // optional and grown the plural strings; `parse` refuses a string while no field is open.
    std::string& target() {
        switch (field_) {
        case Field::Context: return *entry_.msgctxt;
        case Field::Id: return entry_.msgid;
        case Field::IdPlural: return *entry_.msgid_plural;
        case Field::StrPlural: return entry_.plural_strings[plural_index_];
        case Field::Str:
        case Field::None: break;
        }
        return entry_.msgstr;
    }

    // An entry without any msgstr, such as a lone block of comments, is dropped silently. Only the
    // first entry with an empty id and no context becomes the header; a later one is stored like
    // the others. Calling this again with nothing read does no harm.
    void end_entry() {
        if (has_content_ && !obsolete_ && seen_str_) {
            if (entry_.msgid.empty() && !entry_.msgctxt && !header_seen_) {
                header_seen_ = true;
                catalog_.header = std::move(entry_.msgstr);
                catalog_.header_comment = std::move(entry_.translator_comment);
            } else {
                catalog_.entries.push_back(std::move(entry_));
            }
        }
        entry_ = {};
        field_ = Field::None;
        has_content_ = false;
        seen_str_ = false;
        obsolete_ = false;
    }

    PoCatalog catalog_;
    PoEntry entry_;
    Field field_ = Field::None;
    std::size_t plural_index_ = 0;
    std::size_t line_ = 0;
    bool has_content_ = false;
    bool seen_str_ = false;
    bool obsolete_ = false;
    // Unlike the other flags, this one outlasts the entry.
    bool header_seen_ = false;
};

} // namespace

// The first matching line wins, and only its first colon separates, so "X-Note: a:b" gives "a:b".
// A name with nothing after the colon gives an empty string, not none.
std::optional<std::string> PoCatalog::header_field(std::string_view name) const {
    for (const std::string_view line : split(header, '\n')) {
        const auto colon = line.find(':');
        if (colon != std::string_view::npos && equals_ignoring_ascii_case(trim(line.substr(0, colon)), name))
            return std::string(trim(line.substr(colon + 1)));
    }
    return std::nullopt;
}

Result<PoCatalog, std::string> parse_po_catalog(std::string_view text) {
    return PoParser().parse(text);
}

} // namespace tarvelin
