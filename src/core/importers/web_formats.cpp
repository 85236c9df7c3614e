// The readers of Chrome extension messages, React Intl, Angular Translate, TOML, go-i18n TOML and Nette NEON.

#include "base/text.h"
#include "core/config/toml_reader.h"
#include "core/importers/json_formats.h"
#include "core/importers/php_yaml.h"
#include "core/importers/placeholders.h"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace tarvelin {
namespace {

/// The root object and the loader's locale; a root of another kind reads as nothing.
Result<std::pair<Json, LocaleResource*>> json_and_locale(ReaderContext& context) {
    // A parse failure goes back to the caller here, so the pair is only built from a root that was
    // read.
    TRY_ASSIGN(Json root, parse_import_json(context));
    // Null stands both for a root that is no object and for a loader without a locale. Callers
    // have to test the resource before they call `root.get_object()`, since a non-null resource is
    // their only proof that the root is an object.
    LocaleResource* resource = root.is_object() ? context.loader_locale() : nullptr;
    return std::pair{std::move(root), resource};
}

/// `$NAME$` placeholders, named in lower case; "$$" is a dollar sign.
Pattern parse_chrome_message(std::string_view text) {
    Pattern pattern;
    std::string literal;
    // The loop header does not advance `i`: each path through the body moves it on by itself, by
    // two for "$$", past the closing dollar sign for a placeholder, and by one otherwise.
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '$' && i + 1 < text.size()) {
            if (text[i + 1] == '$') {
                literal += '$';
                i += 2;
                continue;
            }
            // An opening sign is tried against the very next one. In "costs $5 and $NAME$" the
            // first candidate is "5 and ", whose blanks make it invalid, so only that one dollar
            // sign becomes text and the scan still finds `$NAME$` later.
            const std::size_t close = text.find('$', i + 1);
            const std::string_view name =
                close == std::string_view::npos ? std::string_view() : text.substr(i + 1, close - i - 1);
            // The test for an empty name matters: `all_of` is true for an empty range, and with no
            // closing sign `close + 1` would wrap to 0 and start the scan over without end.
            const bool valid = !name.empty() && std::ranges::all_of(name, [](char c) {
                return is_ascii_alnum(static_cast<unsigned char>(c)) || c == '_';
            });
            if (valid) {
                // The text gathered so far has to go in ahead of the variable, or the elements
                // would lose their order.
                append_text(pattern, literal);
                literal.clear();
                pattern.elements.emplace_back(Variable{ascii_lower(name)});
                i = close + 1;
                continue;
            }
        }
        literal += text[i++];
    }
    append_text(pattern, literal);
    return pattern;
}

/// Members whose object carries a string `field`, with their cleaned "description".
template <class Read>
Result<ReaderOutcome> import_described_members(ReaderContext& context, std::string_view field, const Read& read) {
    TRY_ASSIGN(auto parsed, json_and_locale(context));
    auto& [root, resource] = parsed;
    if (!resource)
        return ReaderOutcome{};
    for (const auto& member : root.get_object()) {
        // "_comment" is the record in which the studio's own Chrome output keeps its header.
        if (member.key() == "$comment" || member.key() == "_comment")
            continue;
        // A member without the text is reported and passed over, so one bad entry does not stop
        // the rest of the import.
        const auto text = json_string(member.value(), field);
        if (!text) {
            context.warn_skipped(member.key(), fmt::format("has no text \"{}\"", field));
            continue;
        }
        context.insert_imported_message(*resource, std::string(member.key()), read(member.key(), *text),
                                        clean_comment(json_string(member.value(), "description")));
    }
    return ReaderOutcome{};
}

/// Reports a TOML value of a kind that the reader takes no text from.
void warn_toml_not_text(ReaderContext& context, std::string_view key, const toml::node& value) {
    std::string_view kind = "a value";
    if (value.is_array())
        kind = "an array";
    else if (value.is_boolean())
        kind = "a boolean";
    else if (value.is_number())
        kind = "a number";
    else if (value.is_date() || value.is_time() || value.is_date_time())
        kind = "a date or time";
    else if (value.is_table())
        kind = "a table";
    // toml++ counts lines from 1 and gives 0 for a node without a position, which is then reported
    // without a line.
    const auto line = value.source().begin.line;
    context.warn_skipped(key, fmt::format("holds {} rather than text", kind),
                         line > 0 ? std::optional<std::size_t>(line) : std::nullopt);
}

// Walks the tables depth first with a stack of its own instead of recursion, and joins the names
// on the way with full stops: `open = "Open"` under `[menu]` comes out as "menu.open". Values that
// are neither text nor table are reported and left out.
void flatten_toml_table(ReaderContext& context, const toml::table& root,
                        std::vector<std::pair<std::string, std::string>>& out) {
    struct Level {
        const toml::table* table;
        toml::table::const_iterator next;
        std::string prefix;
    };
    std::vector<Level> stack{{&root, root.begin(), {}}};
    while (!stack.empty()) {
        // This reference is valid only until the `push_back` below, which may move the stack's
        // elements. The iterator is therefore advanced and the key built from the prefix before a
        // nested table is pushed.
        Level& level = stack.back();
        if (level.next == level.table->end()) {
            stack.pop_back();
            continue;
        }
        const auto entry = *level.next;
        ++level.next;
        const std::string_view name = entry.first.str();
        std::string key = level.prefix.empty() ? std::string(name) : level.prefix + "." + std::string(name);
        if (const auto* text = entry.second.as_string())
            out.emplace_back(std::move(key), text->get());
        else if (const auto* table = entry.second.as_table())
            stack.push_back({table, table->begin(), std::move(key)});
        else
            warn_toml_not_text(context, key, entry.second);
    }
}

// toml++ keeps no comments in its tree, so this second pass over the raw lines collects them under
// the same dotted keys that `flatten_toml_table` builds. A comment belongs to the key directly
// below it; consecutive comment lines are joined.
StringMap<std::string> scan_toml_comments(std::string_view text) {
    StringMap<std::string> comments;
    std::vector<std::string> pending;
    std::string table;
    for (const std::string_view raw : split_lines(text)) {
        const std::string_view line = trim(raw);
        if (line.empty()) {
            // A blank line cuts the comment off from what follows, so a file header does not end
            // up on the first message.
            pending.clear();
        } else if (line.size() > 1 && line.front() == '[' && line.back() == ']' && line[1] != '[') {
            pending.clear();
            // The brackets go first and then the blanks: "[ menu ]" gives "menu", the form that
            // the parsed table's name has.
            table = std::string(trim(line.substr(1, line.size() - 2)));
        } else if (line.starts_with('#')) {
            if (auto comment = clean_comment(line.substr(1)))
                pending.push_back(std::move(*comment));
        } else if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
            // The first equals sign ends the key, so in `a = "x=y"` the key is "a".
            std::string_view key = trim(line.substr(0, equals));
            // The parser gives keys without their quotes, so they are dropped here for the lookup
            // to match. The size test keeps a key of a single quote character from being cut below
            // zero length.
            while (key.size() >= 2 &&
                   ((key.front() == '"' && key.back() == '"') || (key.front() == '\'' && key.back() == '\'')))
                key = key.substr(1, key.size() - 2);
            if (!key.empty() && !pending.empty())
                comments[table.empty() ? std::string(key) : table + "." + std::string(key)] = join(pending, "\n");
            // Cleared even when nothing was stored, so that a comment is not carried on to a later
            // key.
            pending.clear();
        }
    }
    return comments;
}

} // namespace

Result<ReaderOutcome> import_chrome_json(ReaderContext& context) {
    return import_described_members(context, "message",
                                    [](std::string_view, std::string_view text) { return parse_chrome_message(text); });
}

Result<ReaderOutcome> import_react_intl_json(ReaderContext& context) {
    // React Intl reads its messages' tags, and an apostrophe before '<' as quoting one.
    return import_described_members(context, "defaultMessage", [&](std::string_view key, std::string_view text) {
        return context.parse_icu_v1(key, text, {.markup = true});
    });
}

Result<ReaderOutcome> import_angular_translate_json(ReaderContext& context) {
    TRY_ASSIGN(auto parsed, json_and_locale(context));
    auto& [root, resource] = parsed;
    if (!resource)
        return ReaderOutcome{};
    // The object may be taken here because a non-null resource implies that the root is one.
    for (auto& [key, text] : flatten_json_strings(context, root.get_object(), false)) {
        Pattern pattern = parse_mustache_pattern(text, MustacheDialect::Angular);
        context.insert_imported_message(*resource, std::move(key), std::move(pattern), std::nullopt);
    }
    return ReaderOutcome{};
}

Result<ReaderOutcome> import_generic_toml(ReaderContext& context) {
    // The text is parsed before the locale is asked for, so invalid TOML fails the import even
    // where there is no locale to fill.
    auto root = TomlSource{context.text(), context.path()}.parse();
    if (!root) {
        // The first recorded cause is preferred to the error's own text, because the message
        // already names the file.
        const auto& causes = root.error().causes();
        return fail(TarvelinError::invalid_config(fmt::format("invalid TOML {}: {}", display_path(context.path()),
                                                              causes.empty() ? root.error().text() : causes.front())));
    }
    LocaleResource* resource = context.loader_locale();
    if (!resource)
        return ReaderOutcome{};
    const StringMap<std::string> comments = scan_toml_comments(context.text());
    std::vector<std::pair<std::string, std::string>> entries;
    flatten_toml_table(context, *root, entries);
    for (auto& [key, text] : entries) {
        // The pointer refers into `comments`, which outlives the loop. A key without a comment of
        // its own is tried again without its first part: "en.menu.open" looks for "menu.open".
        const std::string* comment = find_value(comments, key);
        if (!comment && contains(key, '.'))
            comment = find_value(comments, std::string_view(key).substr(key.find('.') + 1));
        // Parsed in a statement of its own, since the next call moves `key` away and the order in
        // which arguments are evaluated is not fixed.
        Pattern pattern = context.parse_icu_v1(key, text);
        context.insert_imported_message(*resource, std::move(key), std::move(pattern),
                                        comment ? std::optional(*comment) : std::nullopt);
    }
    return ReaderOutcome{};
}

// Only the root's own entries are messages, each a plain string or a table of plural forms. Nested
// tables are not followed: `[a.b]` is seen as the table "a", which is reported as having no plural
// form unless it also holds one itself.
Result<ReaderOutcome> import_go_i18n_toml(ReaderContext& context) {
    TRY_ASSIGN(const toml::table root, (TomlSource{context.text(), context.path()}.parse()));
    LocaleResource* resource = context.loader_locale();
    if (!resource)
        return ReaderOutcome{};
    // The variants are added in this order, whatever order the file has, so "other" comes last and
    // is the default.
    constexpr std::array<std::string_view, 6> kCategories = {"zero", "one", "two", "few", "many", "other"};
    for (const auto& [name, node] : root) {
        std::string key(name.str());
        if (const auto* text = node.as_string()) {
            context.insert_imported_message(*resource, std::move(key),
                                            parse_mustache_pattern(text->get(), MustacheDialect::GoTemplate),
                                            std::nullopt);
            continue;
        }
        const auto* table = node.as_table();
        if (!table) {
            warn_toml_not_text(context, key, node);
            continue;
        }
        std::optional<std::string> comment;
        // `value<std::string>()` gives nothing for a missing member or one of another type, so
        // such a description is simply absent. The forms below are read the same way.
        if (const auto description = (*table)["description"].value<std::string>())
            comment = *description;
        Select plural{FunctionCall{"NUMBER", {Variable{"Count"}}}};
        for (const std::string_view category : kCategories)
            if (const auto form = (*table)[category].value<std::string>())
                plural.variants.push_back({VariantKey::identifier(std::string(category)), category == "other",
                                           parse_mustache_pattern(*form, MustacheDialect::GoTemplate)});
        if (plural.variants.empty()) {
            context.warn_skipped(key, "has no plural form");
            continue;
        }
        // A message with "other" alone has nothing to choose between and becomes plain text:
        // `other = "Hello"` gives "Hello" without a select. A single form of any other category
        // stays a select. The emptiness check above is what lets `front()` be used.
        Pattern pattern = plural.variants.size() == 1 && plural.variants.front().key.text == "other"
                              ? std::move(plural.variants.front().value)
                              : Pattern{{std::move(plural)}};
        context.insert_imported_message(*resource, std::move(key), std::move(pattern), std::move(comment));
    }
    return ReaderOutcome{};
}

Result<ReaderOutcome> import_nette_neon(ReaderContext& context) {
    // NEON is YAML indented with tabs as well: each leading tab counts as two spaces.
    std::string yaml;
    // Only a starting size: tabs that widen to two blanks can make the result longer.
    yaml.reserve(context.text().size());
    if (!context.text().empty()) {
        for (std::string_view line : split_lines(context.text())) {
            // Stops at the first character that is neither tab nor blank, so tabs inside a value
            // are kept. Mixed indentation adds up: a tab and a blank become three blanks.
            while (line.starts_with('\t') || line.starts_with(' ')) {
                yaml += line.front() == '\t' ? "  " : " ";
                line.remove_prefix(1);
            }
            yaml += line;
            yaml += '\n';
        }
    }
    return import_yaml_text(context, yaml, false);
}

} // namespace tarvelin
