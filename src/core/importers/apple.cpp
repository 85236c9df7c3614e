// The readers of Apple's formats: .strings with their .stringsdict companions, property lists, String Catalogs and
// Xcode localization bundles.

#include "base/files.h"
#include "base/json.h"
#include "base/text.h"
#include "base/utf8.h"
#include "base/xml_reader.h"
#include "core/importers/file_text.h"
#include "core/importers/locale_cache.h"
#include "core/importers/locale_inference.h"
#include "core/importers/marked_placeholders.h"
#include "core/importers/placeholders.h"
#include "core/importers/readers.h"
#include "core/importers/xml_formats.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

namespace tarvelin {
namespace {

// A .stringsdict variable's forms are gathered in this order, whatever order the file has. The
// list is also the filter that keeps a variable's other settings from being taken for forms.
constexpr std::array<std::string_view, 6> kPluralCategories = {"zero", "one", "two", "few", "many", "other"};

// .strings files.

struct StringsEntry {
    std::string key;
    std::string value;
    std::optional<std::string> comment;
    // The line, counted from 1, of the key's opening quote; the value may start further down.
    std::size_t line;
    /// A key without `= "value"`: only reported.
    bool malformed = false;
};

/// Reads the literal whose opening quote is at `i`; leaves `i` past its closing quote.
std::string read_quoted_strings_literal(std::string_view text, std::size_t& i, std::size_t& line) {
    if (i < text.size() && text[i] == '"')
        ++i;
    std::string value;
    // A literal without a closing quote runs to the end of the text and is returned as far as it
    // goes.
    while (i < text.size() && text[i] != '"') {
        const char c = text[i];
        // A backslash that is the very last character has nothing to escape and is kept as it
        // stands.
        if (c != '\\' || i + 1 == text.size()) {
            // Raw line breaks inside a literal count towards the line number; the two characters
            // of an escaped `\n` do not.
            line += c == '\n' ? 1 : 0;
            value += c;
            ++i;
            continue;
        }
        const char next = text[i + 1];
        i += 2;
        switch (next) {
        case 'n': value += '\n'; break;
        case 'r': value += '\r'; break;
        case 't': value += '\t'; break;
        case 'U':
        case 'u': {
            // `\U00E9`, and a surrogate pair as two such escapes.
            const std::string prefix{'\\', next};
            // The escape's letter is already behind `i`, so the digits start at `i`. A result of 0
            // means that no escape was read: the letter is then kept and the text after it is read
            // as ordinary characters.
            if (const std::size_t read = append_hex_escape(value, text.substr(i), 4, prefix)) {
                i += read;
                break;
            }
            value += next;
            break;
        }
        // Other escaped characters stand for themselves, so `\"` gives a quote and `\\` one
        // backslash. A real line break after a backslash still has to be counted.
        default:
            line += next == '\n' ? 1 : 0;
            value += next;
            break;
        }
    }
    if (i < text.size())
        ++i;
    return value;
}

// Scans by the first character at hand: a quote starts an entry, a comment is held for the next
// key, and other characters are skipped. Stray text therefore never stops the reading, and a
// broken entry costs no more than itself.
std::vector<StringsEntry> parse_dot_strings(std::string_view text) {
    std::vector<StringsEntry> entries;
    // The comment waiting for its key. Whichever entry comes next takes or drops it, so it cannot
    // reach a later one.
    std::optional<std::string> pending;
    std::size_t line = 1;
    std::size_t i = 0;
    const auto skip_space = [&] {
        while (i < text.size()) {
            // Decoded as UTF-8 rather than tested by bytes, so that white space of several bytes
            // is passed over whole.
            const Utf8Char c = first_char(text.substr(i));
            if (!is_whitespace(c.code))
                return;
            line += c.code == '\n' ? 1 : 0;
            i += c.size;
        }
    };
    while (i < text.size()) {
        skip_space();
        if (i >= text.size())
            break;
        const std::string_view rest = text.substr(i);
        if (rest.front() == '"') {
            // Kept before the literal is read, since a key that spans lines moves `line` on.
            const std::size_t key_line = line;
            std::string key = read_quoted_strings_literal(text, i, line);
            skip_space();
            if (i < text.size() && text[i] == '=') {
                ++i;
                skip_space();
                if (i < text.size() && text[i] == '"') {
                    std::string value = read_quoted_strings_literal(text, i, line);
                    skip_space();
                    // The semicolon is optional: without it the entry is still taken and the scan
                    // goes on from the same place.
                    if (i < text.size() && text[i] == ';')
                        ++i;
                    entries.push_back(
                        {std::move(key), std::move(value), std::exchange(pending, std::nullopt), key_line});
                    continue;
                }
            }
            // Reached when '=' or the quoted value after it is missing. `i` stays where the value
            // was expected, so in `"a" "b" = "c";` the key `a` is reported and `b` is then read as
            // a normal entry.
            entries.push_back({.key = std::move(key), .value = {}, .comment = {}, .line = key_line, .malformed = true});
            pending.reset();
        } else if (rest.starts_with("//")) {
            // `end` stays on the line break rather than past it, so that `skip_space` counts the
            // line.
            const std::size_t end = std::min(text.find('\n', i), text.size());
            // Line comments in a row add up, joined by line breaks, whereas a block comment below
            // replaces what was waiting.
            if (auto comment = clean_comment(text.substr(i + 2, end - i - 2)))
                pending = pending ? *pending + "\n" + *comment : std::move(*comment);
            i = end;
        } else if (rest.starts_with("/*")) {
            const std::size_t close = text.find("*/", i + 2);
            const std::size_t end = close == std::string_view::npos ? text.size() : close;
            const std::string_view body = text.substr(i + 2, end - i - 2);
            // The scan jumps over the whole comment, so its line breaks are counted here or later
            // entries would report too low a line.
            line += static_cast<std::size_t>(std::ranges::count(body, '\n'));
            if (auto comment = clean_comment(body))
                pending = std::move(comment);
            // A block comment that is never closed takes up the rest of the text.
            i = close == std::string_view::npos ? text.size() : close + 2;
        } else {
            // Steps over a whole UTF-8 character, so that the next round does not start in the
            // middle of one. White space never gets here, so no line is missed.
            i += first_char(rest).size;
        }
    }
    return entries;
}

// Property lists, read as XML documents.

using PlistEntries = std::vector<std::pair<std::string, pugi::xml_node>>;

/// The value inside the `plist` element, or the `Plist` error.
Result<pugi::xml_node> plist_root(const pugi::xml_document& document) {
    const pugi::xml_node plist = document.document_element();
    if (std::string_view(plist.name()) != "plist")
        return fail(TarvelinError::plist("the document is not a property list"));
    // Comments and text between the tags are nodes too; the value is the first child that is an
    // element.
    for (pugi::xml_node child : plist.children())
        if (child.type() == pugi::node_element)
            return child;
    return fail(TarvelinError::plist("the property list holds no value"));
}

Result<pugi::xml_document> parse_plist(std::string_view text) {
    auto document = parse_xml(text);
    // An XML error is passed on as a property-list error with the same text, so callers meet one
    // kind of failure.
    if (!document)
        return fail(TarvelinError::plist(document.error().text()));
    return std::move(*document);
}

bool is_plist(pugi::xml_node node, std::string_view kind) {
    return node.type() == pugi::node_element && std::string_view(node.name()) == kind;
}

/// The entries of a `dict` element in order; empty for any other value.
PlistEntries dict_entries(pugi::xml_node dict) {
    PlistEntries entries;
    if (!is_plist(dict, "dict"))
        return entries;
    // The key waiting for its value. Of two keys in a row the later one counts, and a value with
    // no key before it is left out.
    std::optional<std::string> key;
    for (pugi::xml_node child : dict.children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (is_plist(child, "key"))
            key = xml_inner_text(child);
        else if (key)
            entries.emplace_back(std::move(*std::exchange(key, std::nullopt)), child);
    }
    return entries;
}

std::optional<std::string> plist_string(pugi::xml_node value) {
    return is_plist(value, "string") ? std::optional(xml_inner_text(value)) : std::nullopt;
}

/// The comment written before each key, by key text.
StringMap<std::string> scan_xml_plist_comments(const pugi::xml_document& document) {
    StringMap<std::string> comments;
    std::optional<std::string> pending;
    // The callback's result says whether to go into a node: a key's text has already been read, so
    // the walk need not enter it. Keys of nested dictionaries are met as well, and since comments
    // are stored by key text alone, a later commented key of the same text replaces the earlier
    // comment.
    walk_xml(document, [&](pugi::xml_node node) {
        if (node.type() == pugi::node_comment) {
            // The nearest comment wins, but one that cleans to nothing leaves an earlier one
            // waiting.
            if (auto comment = clean_comment(std::string_view(node.value())))
                pending = std::move(comment);
        } else if (is_plist(node, "key")) {
            if (pending)
                comments[xml_inner_text(node)] = std::move(*std::exchange(pending, std::nullopt));
            return false;
        }
        return node.type() == pugi::node_element;
    });
    return comments;
}

// Plural formats that name their variables inside a format text: `%#@files@`.

struct FormatVariable {
    // Offsets into the format text, from the '%' up to but not including `end`, which lies just
    // past the closing '@'.
    std::size_t begin;
    std::size_t end;
    std::string name;
};

/// The `%#@name@` and `%1$#@name@` references of a format text, in order.
std::vector<FormatVariable> format_variables(std::string_view format) {
    std::vector<FormatVariable> found;
    // In "%1$#@files@ left" the digits and '$' are skipped up to offset 3, the closing '@' is
    // found at 10, and the result is begin 0, end 11, name "files".
    for (std::size_t at = format.find('%'); at != std::string_view::npos; at = format.find('%', at + 1)) {
        std::size_t i = at + 1;
        while (i < format.size() && (is_ascii_digit(static_cast<unsigned char>(format[i])) || format[i] == '$'))
            ++i;
        if (!format.substr(i).starts_with("#@"))
            continue;
        const std::size_t close = format.find('@', i + 2);
        // No '@' follows, so no later reference can exist either and the search may stop.
        if (close == std::string_view::npos)
            break;
        found.push_back({at, close + 1, std::string(format.substr(i + 2, close - i - 2))});
        // The search goes on behind the closing '@', so a '%' within the name is not taken for
        // another reference.
        at = close;
    }
    return found;
}

/// The printf text of one of a message's forms, whose conversions join those its other forms gave: a form that
/// leaves an argument out ("an article") says nothing of its conversion.
Pattern parse_form(std::string_view text, std::vector<std::string>& conversions) {
    std::vector<std::string> own;
    Pattern value = parse_printf_with_conversions(text, own);
    // The list grows to the longest form seen and never shrinks, so positions found by earlier
    // forms survive a shorter one.
    conversions.resize(std::max(conversions.size(), own.size()));
    // The first form to give a conversion for a position settles it; later forms fill the gaps.
    // After "a file" and "%d files", position 0 holds what the second form gave.
    for (std::size_t i = 0; i < own.size(); ++i)
        if (conversions[i].empty())
            conversions[i] = std::move(own[i]);
    return value;
}

/// A plural spliced into its format text. `forms(name)` gives a variable's forms by category, as raw text; the
/// first variable selects, later ones show their "other" form.
struct SplicedPlural {
    // Empty when the selecting variable has no forms; callers must check it before use.
    std::optional<Select> select;
    // The variables shown by a single form, in the order of the text, for the callers to warn
    // about.
    std::vector<std::string> unselected;
    /// The conversion each argument of the forms is written with, by position, as `parse_form` gathers them.
    std::vector<std::string> conversions{};
};

/// The 1-based position that a numbered conversion at the start of `text` ("%2$#@files@") names; 1 for none.
std::size_t numbered_position(std::string_view text) {
    // In "%2$#@files@" the '$' is at offset 2, so the one character after '%' is read and gives 2.
    // A position of 0 counts as none, since positions start at 1.
    const std::size_t dollar = text.find('$');
    const auto number =
        dollar == std::string_view::npos ? std::nullopt : parse_number<std::size_t>(text.substr(1, dollar - 1));
    return number && *number > 0 ? *number : 1;
}

template <class Forms>
SplicedPlural splice_plural(std::optional<std::string_view> format, std::string_view first, const Forms& forms) {
    const std::vector<std::pair<std::string, std::string>> first_forms = forms(first);
    if (first_forms.empty())
        return {};
    // The arguments as the app's formatter takes them: the format text's in turn, each variable's one of them, and a
    // form's from its variable's own on. Each text numbered so, the spliced texts keep every argument at its place,
    // also where a form leaves its count out ("a file in %@").
    std::string prefix;
    std::string suffix;
    std::vector<std::string> unselected;
    std::size_t position = 1;
    // `next` is the lambda's own copy, so numbering one text cannot shift where the following one
    // starts.
    const auto numbered_from = [](std::string_view text, std::size_t next) {
        return number_printf_arguments(text, next);
    };
    if (format) {
        std::size_t next = 1;
        // The format text is numbered before its references are looked up, so that each offset
        // belongs to the numbered text and each reference carries its position.
        const std::string numbered = number_printf_arguments(*format, next);
        const std::vector<FormatVariable> variables = format_variables(numbered);
        const auto selecting = std::ranges::find(variables, first, &FormatVariable::name);
        // If the format text never names the selecting variable, prefix and suffix stay empty, the
        // position stays 1 and the forms alone make up the message.
        if (selecting != variables.end()) {
            position = numbered_position(std::string_view(numbered).substr(selecting->begin));
            // Text is added to the prefix until the selecting reference is met, and to the suffix
            // from there on. With `files` selecting, "%1$@: %2$#@files@ left" gives the prefix
            // "%1$@: ", the suffix " left" and position 2.
            std::string* side = &prefix;
            std::size_t from = 0;
            for (const FormatVariable& variable : variables) {
                *side += numbered.substr(from, variable.begin - from);
                from = variable.end;
                // Compared by address, not by name: a second reference to the same variable does
                // not split the text again but is written out like any other.
                if (&variable == &*selecting) {
                    side = &suffix;
                    continue;
                }
                const auto other = forms(variable.name);
                const auto shown =
                    std::ranges::find(other, std::string("other"), &std::pair<std::string, std::string>::first);
                // Without an "other" form the last one given stands in, and a variable without
                // forms adds nothing to the text.
                const std::string text = shown != other.end() ? shown->second
                                         : other.empty()      ? ""
                                                              : other.back().second;
                *side += numbered_from(text, numbered_position(std::string_view(numbered).substr(variable.begin)));
                unselected.push_back(variable.name);
            }
            *side += numbered.substr(from);
        }
    }
    std::vector<SelectVariant> variants;
    std::vector<std::string> conversions;
    // The name the parsed text gives the counted argument, for instance "arg2" for position 2.
    const std::string counted = fmt::format("arg{}", position);
    for (const auto& [category, text] : first_forms) {
        // Prefix and suffix are numbered already, so only the form needs it, starting at the
        // variable's own position. The whole sentence is parsed for each category, which makes
        // every variant complete by itself.
        Pattern value = parse_form(prefix + numbered_from(text, position) + suffix, conversions);
        expand_marked_placeholders(value);
        // The forms show the number the plural selects on by its name.
        rename_variable(value, counted, std::string(first));
        // The "other" form is the default variant. The value is moved away here, so the renaming
        // has to come first.
        variants.push_back({VariantKey::identifier(category), category == "other", std::move(value)});
    }
    // Selects on the same name that `rename_variable` gave the number in the variants; the two
    // must stay in step.
    Select plural = make_plural_select(FunctionCall{"NUMBER", {Variable{std::string(first)}}}, std::move(variants));
    return {std::move(plural), std::move(unselected), std::move(conversions)};
}

/// Reports a property-list value of another kind than the one the reader takes text from.
void warn_plist_kind(ReaderContext& context, std::string_view key, pugi::xml_node value, std::string_view expected) {
    context.warn_skipped(key, fmt::format("holds <{}> rather than {}", value.name(), expected));
}

void warn_unselected(ReaderContext& context, std::string_view key, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        context.warn(WarningCode::NestedSelector,
                     fmt::format("'{}' selects on more than one variable; the plural of '{}' shows only its other form",
                                 key, name),
                     key);
}

// A document that cannot be parsed is an error, while an entry that cannot be used is reported and
// skipped, so the rest of the file is still read.
Result<> import_stringsdict_into(ReaderContext& context, std::string_view text, LocaleResource& resource) {
    TRY_ASSIGN(const pugi::xml_document document, parse_plist(text));
    TRY_ASSIGN(const pugi::xml_node root, plist_root(document));
    const StringMap<std::string> comments = scan_xml_plist_comments(document);
    for (const auto& [key, value] : dict_entries(root)) {
        if (!is_plist(value, "dict")) {
            warn_plist_kind(context, key, value, "a plural rule");
            continue;
        }
        const PlistEntries message = dict_entries(value);
        std::optional<std::string> format;
        StringMap<std::vector<std::pair<std::string, std::string>>> variables;
        // The variable that selects is the first dictionary in file order, not the first one the
        // format text mentions.
        std::optional<std::string> first;
        for (const auto& [name, node] : message) {
            if (name == "NSStringLocalizedFormatKey") {
                format = plist_string(node);
                continue;
            }
            // Anything else that is not a dictionary cannot be a variable and is passed over
            // without a warning.
            if (!is_plist(node, "dict"))
                continue;
            // Creates the variable even if no form is found below. It may then become `first`, and
            // the empty result of `splice_plural` leads to the warning further down.
            auto& forms = variables[name];
            const PlistEntries entries = dict_entries(node);
            // The outer loop runs over the categories, which gives the forms their fixed order and
            // drops entries such as the variable's number type.
            for (const std::string_view category : kPluralCategories)
                for (const auto& [entry, form] : entries)
                    if (entry == category)
                        if (auto text = plist_string(form))
                            forms.emplace_back(category, std::move(*text));
            if (!first)
                first = name;
        }
        if (!first) {
            context.warn_skipped(key, "has no plural variable");
            continue;
        }
        // A name in the format text that has no dictionary gets an empty list, so it is spliced in
        // as nothing.
        SplicedPlural plural = splice_plural(format, *first, [&](std::string_view name) {
            const auto* forms = find_value(variables, name);
            return forms ? *forms : std::vector<std::pair<std::string, std::string>>();
        });
        if (!plural.select) {
            context.warn_skipped(key, "has no plural form");
            continue;
        }
        warn_unselected(context, key, plural.unselected);
        // Has to run before the select is moved into the message below.
        key_zero_as_exact_number(*plural.select, resource.locale);
        const std::string* comment = find_value(comments, key);
        context.set_conversions(key, plural.conversions);
        context.insert_imported_message(resource, key, Pattern{{std::move(*plural.select)}},
                                        comment ? std::optional(*comment) : std::nullopt);
    }
    return {};
}

// String Catalogs.

std::optional<std::string> string_unit_value(const Json& holder) {
    // A missing unit and a unit without a value both come back as no text; callers treat them
    // alike.
    const Json* unit = json_member(holder, "stringUnit");
    const auto value = unit ? json_string(*unit, "value") : std::nullopt;
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

/// The plural forms of a catalog's `variations`, as (category, raw text).
std::vector<std::pair<std::string, std::string>> catalog_plural_forms(const Json& holder) {
    std::vector<std::pair<std::string, std::string>> forms;
    const Json* variations = json_member(holder, "variations");
    const Json* plural = variations ? json_member(*variations, "plural") : nullptr;
    if (!plural || !plural->is_object())
        return forms;
    // Forms keep the order of the catalog, and one without a string unit of its own is left out.
    for (const auto& member : plural->get_object())
        if (auto text = string_unit_value(member.value()))
            forms.emplace_back(std::string(member.key()), std::move(*text));
    return forms;
}

std::optional<std::string> first_number_variable(const Pattern& pattern) {
    // Looks at the top level of the pattern and does not descend into selects. A call without a
    // variable name is passed over.
    for (const PatternElement& element : pattern.elements)
        if (const auto* call = element.get_if<FunctionCall>(); call && call->name == "NUMBER")
            if (const auto name = primary_var_name(*call))
                return std::string(*name);
    return std::nullopt;
}

/// A localization's value: its plural variations, else its text with any substitution's plural in place.
std::optional<Pattern> catalog_value(ReaderContext& context, std::string_view key, const Json& localization) {
    // Plural variations come first: when they hold a form, the localization's own string unit and
    // substitutions are not looked at.
    if (auto forms = catalog_plural_forms(localization); !forms.empty()) {
        std::vector<SelectVariant> variants;
        std::vector<std::string> conversions;
        for (auto& [category, text] : forms)
            variants.push_back({VariantKey::identifier(category), category == "other", parse_form(text, conversions)});
        context.set_conversions(key, conversions);
        // The plural selects on the number its forms show, which need not be the first argument ("%@: %lld files").
        std::string counted = "arg1";
        // The first form that shows a number settles the variable, since a form such as "one file"
        // may show none. For "%@: %lld files" this is the second argument; "arg1" remains if no
        // form shows a number.
        for (const SelectVariant& variant : variants)
            if (const auto number = first_number_variable(variant.value)) {
                counted = *number;
                break;
            }
        return Pattern{{make_plural_select(FunctionCall{"NUMBER", {Variable{counted}}}, std::move(variants))}};
    }
    const std::optional<std::string> text = string_unit_value(localization);
    if (!text)
        return std::nullopt;
    const Json* substitutions = json_member(localization, "substitutions");
    const std::vector<FormatVariable> referenced = format_variables(*text);
    // Without both a reference in the text and an object of substitutions there is nothing to
    // splice, so the text is read as plain printf.
    if (!substitutions || !substitutions->is_object() || referenced.empty())
        return context.parse_apple_printf(key, *text);

    // A substitution's forms write its own argument as "%arg".
    const auto forms = [&](std::string_view name) {
        std::vector<std::pair<std::string, std::string>> found;
        const Json* substitution = json_member(*substitutions, name);
        if (!substitution)
            return found;
        const auto specifier = json_string(*substitution, "formatSpecifier");
        const Json* number = json_member(*substitution, "argNum");
        // With argNum 2 and the specifier "lld", the form "%arg files" becomes "%2$lld files".
        // Without either, the argument is written "%d" and gets its number while splicing.
        const std::string argument =
            fmt::format("%{}{}", number && number->is_int64() ? fmt::format("{}$", number->get_int64()) : "",
                        specifier ? *specifier : "d");
        for (auto& [category, form] : catalog_plural_forms(*substitution))
            found.emplace_back(category, replace_all(form, "%arg", argument));
        return found;
    };
    // Here the first reference in the text selects, unlike in a .stringsdict, where the order of
    // the dictionaries decides.
    SplicedPlural plural = splice_plural(*text, referenced.front().name, forms);
    // The selecting substitution is missing or has no plural forms, so the text is read as it
    // stands.
    if (!plural.select)
        return context.parse_apple_printf(key, *text);
    warn_unselected(context, key, plural.unselected);
    context.set_conversions(key, plural.conversions);
    return Pattern{{std::move(*plural.select)}};
}

} // namespace

Result<ReaderOutcome> import_apple_strings(ReaderContext& context) {
    LocaleResource* resource = context.loader_locale();
    if (!resource)
        return ReaderOutcome{};
    // A .stringsdict may also be imported by itself. It then goes through the same reader as a
    // companion, but its errors are returned and its replacements are not quiet.
    if (equals_ignoring_ascii_case(extension_of(context.path()), "stringsdict")) {
        TRY(import_stringsdict_into(context, context.text(), *resource));
        return ReaderOutcome{};
    }
    for (StringsEntry& entry : parse_dot_strings(context.text())) {
        if (entry.malformed)
            context.warn_skipped(entry.key, "has no quoted value after '='", entry.line);
        else {
            // Parsed in a statement of its own because it still needs the key, which the next call
            // moves away.
            Pattern value = context.parse_apple_printf(entry.key, entry.value);
            context.insert_imported_message(*resource, std::move(entry.key), std::move(value), std::move(entry.comment),
                                            entry.line);
        }
    }

    // The plurals of a .strings file live beside it; what they hold replaces the plain texts quietly.
    Path companion = context.path();
    // `Localizable.strings` leads to `Localizable.stringsdict` in the same folder.
    companion.replace_extension("stringsdict");
    if (!is_file(companion))
        return ReaderOutcome{};
    if (auto text = read_import_text(companion)) {
        // The companion is read after the plain texts so that its plurals are the ones to remain.
        // Both settings belong to the shared context and are put back afterwards, or they would
        // also apply to what is read next.
        context.set_quiet_replace(true);
        context.set_part(companion.filename().string());
        (void)import_stringsdict_into(context, strip_byte_order_mark(*text), *context.loader_locale());
        context.set_part({});
        context.set_quiet_replace(false);
    }
    return ReaderOutcome{};
}

Result<ReaderOutcome> import_apple_plist(ReaderContext& context) {
    // Parsed before the locale is asked for, so a broken file is an error even when there is no
    // locale to fill.
    TRY_ASSIGN(const pugi::xml_document document, parse_plist(context.text()));
    TRY_ASSIGN(const pugi::xml_node root, plist_root(document));
    LocaleResource* resource = context.loader_locale();
    if (!resource)
        return ReaderOutcome{};
    const StringMap<std::string> comments = scan_xml_plist_comments(document);
    for (const auto& [key, value] : dict_entries(root)) {
        // Only strings at the top level become messages; nested dictionaries, arrays and numbers
        // are reported by their element name.
        if (const auto text = plist_string(value)) {
            const std::string* comment = find_value(comments, key);
            context.insert_imported_message(*resource, key, context.parse_apple_printf(key, *text),
                                            comment ? std::optional(*comment) : std::nullopt);
        } else {
            warn_plist_kind(context, key, value, "text");
        }
    }
    return ReaderOutcome{};
}

Result<ReaderOutcome> import_apple_xcstrings(ReaderContext& context) {
    TRY_ASSIGN(const Json root, parse_import_json(context));
    ReaderOutcome outcome;
    // Noted before the strings are looked at, so a catalog without any still declares its source
    // locale.
    if (const auto source = json_string(root, "sourceLanguage"))
        outcome.declared_source_locale = std::string(*source);
    const Json* strings = json_member(root, "strings");
    if (!strings || !strings->is_object())
        return outcome;
    const std::string file = display_path(context.path());
    LocaleCache locales(context);
    for (const auto& member : strings->get_object()) {
        const std::string key(member.key());
        const auto raw_comment = json_string(member.value(), "comment");
        const std::optional<std::string> comment =
            raw_comment ? std::optional<std::string>(*raw_comment) : std::nullopt;
        // Becomes true once a text in the declared source locale has been accepted. Otherwise the
        // key itself is parsed as the source message after the loop, unless the source locale
        // already holds that key.
        bool source_given = false;
        if (const Json* localizations = json_member(member.value(), "localizations");
            localizations && localizations->is_object()) {
            for (const auto& localization : localizations->get_object()) {
                // Worked out before the locale is looked up, so a localization without text
                // neither asks for its locale nor warns about the locale's name.
                std::optional<Pattern> value = catalog_value(context, key, localization.value());
                if (!value) {
                    // Without a string unit a localization holds no text, unless by device or other variations.
                    if (json_member(localization.value(), "variations"))
                        context.warn_skipped(key, fmt::format("varies in '{}' by other than plural forms",
                                                              std::string_view(localization.key())));
                    continue;
                }
                LocaleResource* resource = locales.get(localization.key());
                if (!resource) {
                    // An invalid locale costs this one localization; the key's other languages are
                    // still read.
                    context.diagnostics().push_back(
                        CompilerDiagnostic::warning(WarningCode::SyntaxError,
                                                    fmt::format("skipping invalid locale '{}' in {}",
                                                                std::string_view(localization.key()), file))
                            .with_span({.file = file}));
                    continue;
                }
                source_given |= outcome.declared_source_locale && localization.key() == *outcome.declared_source_locale;
                // The plural is adjusted here because `catalog_value` does not know the locale.
                for (PatternElement& element : value->elements)
                    if (auto* plural = element.get_if<Select>())
                        key_zero_as_exact_number(*plural, resource->locale);
                context.insert_imported_message(*resource, key, std::move(*value), comment);
            }
        }
        // A catalog key is its own source text, also when only translations are written down.
        if (!source_given && outcome.declared_source_locale)
            if (LocaleResource* source = locales.get(*outcome.declared_source_locale))
                if (!source->messages.contains(key))
                    context.insert_imported_message(*source, key, context.parse_apple_printf(key, key), comment);
    }
    return outcome;
}

Result<ReaderOutcome> import_apple_xcloc(ReaderContext& context) {
    const Path& bundle = context.path();
    ReaderOutcome outcome;
    // The file is optional: if it is absent, unreadable, not JSON or has no region, the source
    // locale stays open and the documents below may supply it.
    if (const Path contents = bundle / "contents.json"; is_file(contents))
        if (auto text = read_text_file(contents))
            if (auto json = parse_json(strip_byte_order_mark(*text)))
                if (const auto region = json_string(*json, "developmentRegion"))
                    outcome.declared_source_locale = std::string(*region);

    std::vector<Path> documents;
    std::error_code error;
    // Uses the error-code forms of the directory calls, so a file-system failure ends the loop
    // instead of throwing.
    for (auto it = std::filesystem::recursive_directory_iterator(
             bundle, std::filesystem::directory_options::skip_permission_denied, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::string extension = ascii_lower(extension_of(it->path()));
        if ((extension == "xliff" || extension == "xlf") && it->is_regular_file(error))
            documents.push_back(it->path());
    }
    // Directory order is unspecified. Sorting makes the import repeatable, which matters because
    // the first document to declare a source locale decides it.
    std::ranges::sort(documents);
    for (const Path& document : documents) {
        // A document that cannot be read or parsed fails the whole bundle, unlike the optional
        // contents.json.
        TRY_ASSIGN(const std::string text, read_import_text(document));
        // The path within the bundle serves to infer the locale and, as a prefix such as
        // "Localized Contents/de.xliff: ", tells the documents apart.
        const Path below = document.lexically_relative(bundle);
        TRY_ASSIGN(const ReaderOutcome read,
                   read_xliff(context, strip_byte_order_mark(text), infer_locale_from_path(document, below),
                              below.generic_string() + ": "));
        // The region from contents.json comes first; a document's own declaration fills the gap
        // and is not replaced by later ones.
        if (!outcome.declared_source_locale)
            outcome.declared_source_locale = read.declared_source_locale;
    }
    return outcome;
}

} // namespace tarvelin
