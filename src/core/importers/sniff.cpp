/*
 * Tells which localization format a text is in from the text itself, and notes the locales that
 * the text names. The scan calls the functions that take a text and a path through the record of
 * the file's extension; a plain JSON text goes to sniff_json instead. That one parses the text
 * once, wraps it in a JsonDocumentClues and puts it to the JSON rules in their set order, where
 * the first rule that accepts decides. Several rules share one walk over the strings, whose clues
 * the document keeps. An empty result means "not this format", while a result marked as guessed
 * may still be changed by the scan after it has seen neighbouring files.
 */
#include "core/importers/sniff.h"

#include "base/csv.h"
#include "base/text.h"
#include "base/utf8.h"
#include "core/config/toml_reader.h"
#include "core/importers/locale_inference.h"
#include "core/importers/reader.h"
#include "core/importers/readers.h"
#include "core/importers/yaml_subset.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace tarvelin {
namespace {

constexpr std::array<std::string_view, 6> kPluralSuffixes = {"zero", "one", "two", "few", "many", "other"};

// extract_xml_attr tests the byte before a match with this, so a colon, dash or dot also counts as
// part of a longer name: "xml:language=" is no match for "language".
bool is_attribute_char(char c) {
    return is_ascii_alnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.';
}

/// The local name of the document's first element, past a byte-order mark, the declaration, comments, processing
/// instructions and a document type; empty when the text begins otherwise.
std::string_view xml_root_name(std::string_view text) {
    // The mark is not among the blanks skipped below, so leaving it in would make the text seem to
    // begin with something other than a tag.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    while (true) {
        const std::size_t start = text.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos || text[start] != '<')
            return {};
        text.remove_prefix(start);
        // Stays empty for an element's start tag, which ends the loop. The comment test has to
        // come before the "<!" one, because "<!--" begins with both and a comment may hold a ">"
        // long before its "-->".
        std::string_view end_mark;
        if (text.starts_with("<?"))
            end_mark = "?>";
        else if (text.starts_with("<!--"))
            end_mark = "-->";
        else if (text.starts_with("<!"))
            // A document type with an internal subset holds '>' inside its brackets.
            end_mark = contains(text.substr(0, text.find('>')), '[') ? "]>" : ">";
        if (end_mark.empty())
            break;
        // A declaration, comment or document type that is never closed leaves no root to name.
        const std::size_t end = text.find(end_mark);
        if (end == std::string_view::npos)
            return {};
        text.remove_prefix(end + end_mark.size());
    }
    text.remove_prefix(1);
    // A name that runs to the end of the text finds no delimiter; the minimum then turns npos into
    // the text's length.
    const std::size_t length = std::min(text.find_first_of(" \t\r\n/>"), text.size());
    const std::string_view name = text.substr(0, length);
    // A namespace prefix is dropped, so "<x:resources>" gives "resources".
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Names are compared after lower-casing, so an entry with a capital letter would never match.
// These files are full of strings and would otherwise pass for TOML catalogues.
constexpr std::array<std::string_view, 11> kToolingToml = {
    "fly.toml",     "cargo.toml",   "taplo.toml",    "clippy.toml",   "config.toml",    "poetry.toml",
    "rustfmt.toml", "netlify.toml", "wrangler.toml", "tarvelin.toml", "pyproject.toml",
};

// Adds what one text shows to the clues of the whole document. Flags are set and never cleared, so
// a single telling string is enough and the order of the strings does not matter.
void inspect_text(std::string_view text, JsonClues& clues) {
    clues.any_text = true;
    if (contains(text, "{$") || text.starts_with(".input") || text.starts_with(".match"))
        clues.mf2 = true;
    const bool mustache = has_mustache_placeholder(text);
    clues.mustache |= mustache;
    clues.formatter |= mustache && has_i18next_formatter(text);
    // The text ", number" also stands in an i18next placeholder such as "{{count, number}}", so it
    // counts for ICU only where the text has no mustache placeholder. The plural and select forms
    // count either way.
    if (contains(text, ", plural,") || contains(text, ", select,") || (!mustache && contains(text, ", number")))
        clues.icu = true;
    // Vue writes its forms as "car | cars" and as "{0} cars|{0} car" alike.
    clues.vue |= contains(text, '|');
    clues.laravel |= has_laravel_syntax(text);
}

/// The base of a key such as "files_other", if its suffix is a plural category.
std::optional<std::string_view> plural_base(std::string_view key) {
    // The last underscore splits the key: "new_files_other" has the base "new_files". A bare
    // "other" has no underscore and so no base, while "_other" has an empty base, which still
    // counts as one.
    const auto underscore = key.rfind('_');
    if (underscore == std::string_view::npos ||
        std::ranges::find(kPluralSuffixes, key.substr(underscore + 1)) == kPluralSuffixes.end())
        return std::nullopt;
    return key.substr(0, underscore);
}

/// Whether the member is one of an i18next plural's forms: those come in groups of one base ("files_one",
/// "files_other") whose texts hold a "{{…}}" placeholder. "select_one" and "select_many" alone are ordinary keys.
/// A group has such a form exactly when one of its own members is one, so no member needs to see its siblings.
bool is_plural_form_with_placeholder(std::string_view key, const Json& value) {
    // An object or a number under such a key does not count; nor does a text without "{{".
    const auto* text = value.if_string();
    return text && plural_base(key) && contains(*text, "{{");
}

/// The clues of every string below `root`, walked without recursion.
JsonClues inspect_json_clues(const JsonObject& root) {
    JsonClues clues;
    // Each entry pairs an object with whether it is the root, which is how an object directly
    // below the root is told from deeper ones.
    std::vector<std::pair<const JsonObject*, bool>> stack{{&root, true}};
    while (!stack.empty()) {
        // Copied out, not referenced: the pop that follows, and the later pushes, would leave a
        // reference into the stack dangling.
        const auto [object, top] = stack.back();
        stack.pop_back();
        for (const auto& member : *object) {
            const std::string_view key = member.key();
            // Passes over the whole member, so texts inside a "$comment" object give no clues
            // either.
            if (key == "$comment")
                continue;
            clues.plural_suffix |= is_plural_form_with_placeholder(key, member.value());
            if (const JsonObject* child = member.value().if_object()) {
                // Set as soon as a root member is an object, even an empty one. Deeper objects add
                // nothing, since one at the root must already have led to them.
                clues.nested |= top;
                stack.emplace_back(child, false);
            } else if (const auto* text = member.value().if_string()) {
                inspect_text(*text, clues);
            }
        }
    }
    return clues;
}

bool is_comment_key(std::string_view key) {
    return key == "$comment" || key == "_comment";
}

bool has_string_member(const Json& value, std::string_view key) {
    return json_string(value, key).has_value();
}

/// Whether some entry is an object with a string `key`.
bool some_entry_has(const JsonObject& root, std::string_view key) {
    // Guards the "every entry" test of is_described_messages, which on its own would also hold for
    // an empty object.
    return std::ranges::any_of(
        root, [&](const auto& member) { return member.key() != "$comment" && has_string_member(member.value(), key); });
}

/// Whether every entry is an object with a string `field` and nothing but `field`, "description" and `extra`: the
/// Chrome and React Intl readers take those members alone, and would lose any other text.
bool is_described_messages(const JsonObject& root, std::string_view field, std::string_view extra) {
    return some_entry_has(root, field) && std::ranges::all_of(root, [&](const auto& member) {
               if (is_comment_key(member.key()))
                   return true;
               const JsonObject* entry = member.value().if_object();
               // One plain string among the messages is enough to refuse the file, since the
               // reader would lose it.
               if (!entry || !has_string_member(member.value(), field))
                   return false;
               // With the field "message" and the extra "placeholders", an entry {"message": "Hi",
               // "placeholders": {}} fits, while {"message": "Hi", "title": "Hello"} does not,
               // because "title" may be a text of its own.
               return std::ranges::all_of(*entry, [&](const auto& part) {
                   return part.key() == field || part.key() == "description" || part.key() == extra;
               });
           });
}

/// go-i18n's reader takes strings and objects of plural forms: nothing else may hold text.
bool is_go_i18n_messages(const JsonObject& root) {
    // Together with "rightDelim", which is tested separately below, these are the members that an
    // entry may have.
    static constexpr std::array<std::string_view, 11> kFields = {
        "zero", "one", "two", "few", "many", "other", "description", "hash", "id", "translation", "leftDelim",
    };
    // Set from inside the test below. That test stops at the first misfit, so the flag may then be
    // incomplete, but the result is false in that case anyway. It must be read only after the test
    // has run.
    bool has_forms = false;
    const bool all_fit = std::ranges::all_of(root, [&](const auto& member) {
        if (member.key() == "$comment" || member.value().is_string())
            return true;
        const JsonObject* entry = member.value().if_object();
        if (!entry)
            return false;
        // A file of plain strings fits as well, but without one object that has a "one" or "other"
        // form nothing points to go-i18n, and the later rules get their turn.
        has_forms |= entry->contains("other") || entry->contains("one");
        // A field must be a string too, so an object nested one level deeper refuses the file.
        return std::ranges::all_of(*entry, [](const auto& field) {
            return field.value().is_string() &&
                   (std::ranges::find(kFields, std::string_view(field.key())) != kFields.end() ||
                    field.key() == "rightDelim");
        });
    });
    return has_forms && all_fit;
}

/// The locale of a PO header within its first 40 lines.
std::optional<std::string> po_header_language(std::string_view text) {
    std::size_t count = 0;
    for (std::string_view line : split(text, '\n')) {
        if (++count > 40)
            break;
        line = trim(line);
        // The prefix is 10 characters with its opening quote, which is where the value is cut
        // below. The colon right after the word keeps "Language-Team:" out.
        if (line.size() <= 9 || !line.starts_with("\"Language:"))
            continue;
        // The line "Language: de\n", quoted as in the file, leaves a blank, de, a backslash, an n
        // and the closing quote. The quote goes first, because the written-out \n is at the end
        // only after that, and trimming then gives "de".
        std::string_view value = line.substr(10);
        while (value.ends_with('"'))
            value.remove_suffix(1);
        while (value.ends_with("\\n"))
            value.remove_suffix(2);
        value = trim(value);
        // An empty value does not end the search; the remaining lines within the limit are still
        // looked at.
        if (!value.empty())
            return std::string(value);
    }
    return std::nullopt;
}

std::optional<SniffResult> when(bool found, TargetFormat format) {
    return found ? std::optional(SniffResult{.format = format}) : std::nullopt;
}

/// Whether the document is an object of texts whose clues pass `test`.
template <typename Test>
std::optional<SniffResult> by_clues(const JsonDocumentClues& document, TargetFormat format, Test test) {
    // There are no clues when the root is not an object. Asking for some text keeps an empty
    // object, or one of numbers alone, from passing any test.
    const JsonClues* clues = document.clues();
    return when(clues && clues->any_text && test(*clues), format);
}

// Puts the source language first in the list, then the languages of each entry's localizations in
// order of first appearance. Members of an unexpected type are passed over instead of failing the
// file.
SniffResult xcstrings_of(const Json& json) {
    SniffResult result{.format = TargetFormat::AppleXcstrings};
    if (auto source = json_string(json, "sourceLanguage")) {
        result.locales.emplace_back(*source);
        result.declared_source_locale = std::string(*source);
    }
    if (const Json* strings = json_member(json, "strings"); strings && strings->is_object())
        for (const auto& entry : strings->get_object())
            if (const Json* localizations = json_member(entry.value(), "localizations");
                localizations && localizations->is_object())
                for (const auto& localization : localizations->get_object()) {
                    std::string locale(localization.key());
                    // The same languages come back in entry after entry, and the source language
                    // may be among them, so each is kept once.
                    if (std::ranges::find(result.locales, locale) == result.locales.end())
                        result.locales.push_back(std::move(locale));
                }
    return result;
}

// A missing "@@locale" leaves the list empty, and the scan then uses the locale that the path
// names, if there is one.
SniffResult arb_of(const Json& json) {
    SniffResult result{.format = TargetFormat::FlutterArb};
    if (auto locale = json_string(json, "@@locale"))
        result.locales.emplace_back(*locale);
    return result;
}

/// The records with a JSON rule, in the order in which they are asked. They are those with a place among them, which
/// is told without comparing function addresses, so that every build takes it as a constant.
constexpr auto kJsonRules = [] {
    // A place of zero marks a record without a JSON rule. A record with a place must also have its
    // sniff_json function set, since sniff_json calls it without a check.
    constexpr auto has_place = [](const FormatRecord& record) { return record.scan.json_order > 0; };
    // Counted at compile time because the array's size depends on it; the loop below uses the same
    // test, so it fills each slot exactly.
    constexpr std::size_t count = static_cast<std::size_t>(std::ranges::count_if(kFormatRecords, has_place));
    std::array<const FormatRecord*, count> rules{};
    std::size_t next = 0;
    for (const FormatRecord& record : kFormatRecords)
        if (has_place(record))
            rules[next++] = &record;
    // The order decides between rules that accept the same document. Two records with an equal
    // place would come in no promised order.
    std::ranges::sort(rules, {}, [](const FormatRecord* record) { return record->scan.json_order; });
    return rules;
}();

} // namespace

// The walk runs on the first call and its result is kept, so a document that an earlier rule
// settles by its members alone is never walked. The pointer refers into this object and must not
// outlive it. It is null when the root is not an object, for instance an array.
const JsonClues* JsonDocumentClues::clues() const {
    const JsonObject* object = root();
    if (!object)
        return nullptr;
    if (!clues_)
        clues_ = inspect_json_clues(*object);
    return &*clues_;
}

// Searches the raw text, not one element, so the first whole-name match anywhere wins. Only a
// double-quoted value with no blanks around the equals sign is matched. A blank value ends the
// search with no result, and entities in the value stay as written.
std::optional<std::string> extract_xml_attr(std::string_view text, std::string_view name) {
    const std::string needle = std::string(name) + "=\"";
    for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) {
        // A whole name only: `sourcelanguage="en"` is no `language`.
        if (at > 0 && is_attribute_char(text[at - 1]))
            continue;
        const std::size_t start = at + needle.size();
        const std::size_t end = text.find('"', start);
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view value = trim(text.substr(start, end - start));
        if (value.empty())
            return std::nullopt;
        return std::string(value);
    }
    return std::nullopt;
}

namespace {

/// Whether the text between some "{{" and the "}}" after it, holding no brace, passes `test`.
template <class Test>
bool any_mustache_inner(std::string_view text, const Test& test) {
    ForwardFind closes(text, "}}");
    for (std::size_t open = text.find("{{"); open != std::string_view::npos;) {
        const std::size_t close = closes.from(open + 2);
        // With no "}}" after this opening, no later one can be closed either.
        if (close == std::string_view::npos)
            return false;
        const std::string_view inner = text.substr(open + 2, close - open - 2);
        // Only a "{{" after the inner text's last brace can open a text without one: each byte is looked at once.
        if (const std::size_t brace = inner.rfind('{'); brace != std::string_view::npos) {
            open = text.find("{{", open + 2 + brace - (brace > 0 ? 1 : 0));
            continue;
        }
        // An empty "{{}}" is not a placeholder, nor is one with a single closing brace inside it.
        if (!inner.empty() && !contains(inner, '}') && test(inner))
            return true;
        open = text.find("{{", close + 2);
    }
    return false;
}

} // namespace

bool has_mustache_placeholder(std::string_view text) {
    return any_mustache_inner(text, [](std::string_view) { return true; });
}

bool has_i18next_formatter(std::string_view text) {
    // A name, a comma and a formatter's name, as "number" or "currency(USD)".
    return any_mustache_inner(text, [](std::string_view inner) {
        // For "{{price, currency(USD)}}" the parts are "price" and "currency(USD)", which passes.
        // "{{a, 1}}" fails on the digit. The check for an empty second part must precede the look
        // at its first character.
        const auto parts = split_once(inner, ",");
        return parts && !trim(parts->first).empty() && !trim(parts->second).empty() &&
               is_ascii_alpha(static_cast<unsigned char>(trim(parts->second).front()));
    });
}

// Looks into tables at any depth but not into arrays, so strings found only in an array do not
// make the file a catalogue.
bool toml_table_has_strings(const toml::table& table) {
    std::vector<const toml::table*> stack{&table};
    while (!stack.empty()) {
        const toml::table* current = stack.back();
        stack.pop_back();
        for (const auto& [key, value] : *current) {
            if (value.is_string())
                return true;
            if (const auto* child = value.as_table())
                stack.push_back(child);
        }
    }
    return false;
}

std::optional<SniffResult> sniff_xliff(std::string_view text) {
    using enum TargetFormat;
    if (!contains(text, "<xliff"))
        return std::nullopt;
    SniffResult result{.format = XliffV1};
    // The exact versions are tested before the "2." prefix, which would match them too. A text
    // with version 2.0, or with "srcLang" and no 2.x version, is taken as plain version 2, and
    // whatever shows neither stays version 1.
    if (contains(text, "version=\"2.2\""))
        result.format = XliffV22;
    else if (contains(text, "version=\"2.1\""))
        result.format = XliffV21;
    else if (contains(text, "version=\"2.") || contains(text, "srcLang="))
        result.format = XliffV2;
    // The names of XLIFF 2 are tried before those of version 1, whatever format was settled on
    // above.
    auto source = extract_xml_attr(text, "srcLang");
    if (!source)
        source = extract_xml_attr(text, "source-language");
    auto target = extract_xml_attr(text, "trgLang");
    if (!target)
        target = extract_xml_attr(text, "target-language");
    // Copied here because the same value is moved into the declared source locale at the end.
    if (source)
        result.locales.push_back(*source);
    if (target)
        result.locales.push_back(*target);
    result.declared_source_locale = std::move(source);
    return result;
}

// Never refuses a text: without a "Culture" the result just names no locale.
std::optional<SniffResult> sniff_wxl_file(std::string_view text, const Path&) {
    SniffResult result{.format = TargetFormat::WixWxl};
    if (auto culture = extract_xml_attr(text, "Culture"))
        result.locales.push_back(std::move(*culture));
    return result;
}

std::optional<SniffResult> sniff_php_file(std::string_view text, const Path&) {
    return when(contains(text, "<?php") && contains(text, "return") &&
                    (contains(text, "[") || contains(text, "array(")),
                TargetFormat::PhpArray);
}

// The file's extension already names the format, so unlike sniff_arb_json this does not ask for
// "@@locale". A text that does not parse gives no result, and the scan then reports the parser's
// message.
std::optional<SniffResult> sniff_arb_file(std::string_view text, const Path&) {
    const auto json = parse_json(text);
    if (!json)
        return std::nullopt;
    return arb_of(*json);
}

std::optional<SniffResult> sniff_xcstrings_file(std::string_view text, const Path&) {
    const auto json = parse_json(text);
    if (!json)
        return std::nullopt;
    return xcstrings_of(*json);
}

std::optional<SniffResult> sniff_xml_file(std::string_view text, const Path& path) {
    // By the root alone: an Android file nests "<xliff:g>" in its strings, and a XAML one may quote "<resources".
    const std::string_view root = xml_root_name(text);
    if (root == "xliff")
        return sniff_xliff(text);
    if (root == "WixLocalization")
        return sniff_wxl_file(text, path);
    if (root == "ResourceDictionary")
        return SniffResult{.format = TargetFormat::WpfXaml};
    if (root != "resources")
        return std::nullopt;
    // Looks at the whole path, so a folder such as "composeApp" anywhere in it, even above the
    // scanned folder, makes the file a Compose one.
    const bool compose = contains(ascii_lower(to_utf8_lossy(path.string())), "compose");
    return SniffResult{.format = compose ? TargetFormat::ComposeResources : TargetFormat::AndroidXml};
}

std::optional<SniffResult> sniff_xliff_file(std::string_view text, const Path&) {
    return sniff_xliff(text);
}

std::optional<SniffResult> sniff_xaml_file(std::string_view text, const Path&) {
    return when(contains(text, "ResourceDictionary"), TargetFormat::WpfXaml);
}

std::optional<SniffResult> sniff_dtd_file(std::string_view text, const Path&) {
    return when(contains(text, "<!ENTITY"), TargetFormat::MozillaDtd);
}

std::optional<SniffResult> sniff_windows_rc_file(std::string_view text, const Path&) {
    // Upper-cased first because resource script keywords may be written in either case.
    return when(contains(ascii_upper(text), "STRINGTABLE"), TargetFormat::WindowsRc);
}

// Accepts any text, since the extension decides; the header only adds a locale.
std::optional<SniffResult> sniff_po_file(std::string_view text, const Path&) {
    SniffResult result{.format = TargetFormat::GettextPo};
    if (auto language = po_header_language(text))
        result.locales.push_back(std::move(*language));
    return result;
}

std::optional<SniffResult> sniff_qt_ts_file(std::string_view text, const Path&) {
    // TypeScript sources have the same extension, so the tag is required.
    if (!contains(text, "<TS"))
        return std::nullopt;
    // One message with an id is enough to have the whole file read as id-based.
    SniffResult result{.format = contains(text, "<message id=") ? TargetFormat::QtTsId : TargetFormat::QtTsContext};
    if (auto language = extract_xml_attr(text, "language"))
        result.locales.push_back(std::move(*language));
    return result;
}

std::optional<SniffResult> sniff_toml_file(std::string_view text, const Path& path) {
    const std::string name = ascii_lower(path.filename().string());
    // Decided by name before parsing, as these files are valid TOML with strings in them.
    if (std::ranges::find(kToolingToml, name) != kToolingToml.end())
        return std::nullopt;
    auto table = TomlSource{.text = text, .path = path}.parse();
    if (!table)
        return std::nullopt;
    // Only tables directly below the root are looked at: a [files] table with a "one" or "other"
    // key makes the file go-i18n's. Otherwise it is a plain catalogue if it holds a string at any
    // depth.
    for (const auto& [key, value] : *table)
        if (const auto* child = value.as_table(); child && (child->contains("other") || child->contains("one")))
            return SniffResult{.format = TargetFormat::GoI18nToml};
    return when(toml_table_has_strings(*table), TargetFormat::Toml);
}

std::optional<SniffResult> sniff_yaml_file(std::string_view text, const Path&) {
    return sniff_yaml(text);
}

std::optional<SniffResult> sniff_csv_file(std::string_view text, const Path&) {
    return sniff_tabular(text, ',', TargetFormat::Csv);
}

std::optional<SniffResult> sniff_tsv_file(std::string_view text, const Path&) {
    return sniff_tabular(text, '\t', TargetFormat::Tsv);
}

// Reads the header row alone. Its columns must name at least one locale, or the file is taken for
// some other table and refused.
std::optional<SniffResult> sniff_tabular(std::string_view text, char delimiter, TargetFormat format) {
    std::optional<std::string_view> header;
    for (std::string_view line : split(text, '\n')) {
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // The trimmed copy serves only for this test. The header keeps the untrimmed line, whose
        // outer tabs are delimiters in a tab-separated file.
        const std::string_view content = trim(line);
        if (!content.empty() && !content.starts_with('#')) {
            header = line;
            break;
        }
    }
    if (!header)
        return std::nullopt;
    const auto records = parse_csv(*header, delimiter);
    if (records.empty())
        return std::nullopt;
    SniffResult result{.format = format};
    for (const std::string& field : records.front()) {
        const std::string role = ascii_lower(trim(field));
        // These names must be ruled out before the locale test, because "id" is also the code for
        // Indonesian. A column headed "id" is therefore always passed over.
        if (role == "id" || role == "key" || role == "comment" || role == "message_id" || role == "description")
            continue;
        if (auto locale = try_parse_locale_token(field))
            result.locales.push_back(std::move(*locale));
    }
    if (result.locales.empty())
        return std::nullopt;
    return result;
}

std::optional<SniffResult> sniff_yaml(std::string_view text) {
    const std::vector<YamlEntry> entries = read_yaml_leaves(text);
    if (entries.empty())
        return std::nullopt;
    // A flat file has as many roots as keys: views into the entries, looked up in a set sized for them all.
    std::vector<std::string_view> roots;
    std::unordered_set<std::string_view> seen;
    seen.reserve(entries.size());
    bool ruby = false;
    bool vue = false;
    for (const YamlEntry& entry : entries) {
        const std::string_view key = entry.key;
        // The key "en.home.title" has the root "en"; a key without a dot is its own root.
        const std::string_view root = key.substr(0, key.find('.'));
        // The set only answers whether a root is new, while the list keeps the order of first
        // appearance, which becomes the order of the locales.
        if (seen.insert(root).second)
            roots.push_back(root);
        ruby |= contains(entry.value, "%{");
        vue |= contains(entry.value, " | ");
    }
    std::vector<std::string> locales;
    bool all_locales = true;
    // With the roots "en" and "title" and no "%{" in any text, the loop stops at "title" and the
    // file is not Ruby's, although "en" was already collected. With a "%{" both roots are looked
    // at and "en" is kept as its locale.
    for (const std::string_view root : roots) {
        if (auto locale = try_parse_locale_token(root))
            locales.push_back(std::move(*locale));
        else
            all_locales = false;
        // Without Ruby's placeholders only a file of nothing but locale roots is Ruby's; a flat file of texts is not,
        // and its keys need no look-up in the language registry.
        if (!all_locales && !ruby)
            break;
    }
    if (!locales.empty() && (all_locales || ruby))
        return SniffResult{.format = TargetFormat::RubyI18n, .locales = std::move(locales)};
    if (ruby)
        return SniffResult{.format = TargetFormat::RubyI18n};
    // Any YAML with at least one entry ends up here at the latest, and the result is not marked as
    // guessed, so the scan leaves the format alone.
    return SniffResult{.format = vue ? TargetFormat::VueI18nYaml : TargetFormat::Yaml};
}

std::optional<SniffResult> sniff_xcstrings_json(const JsonDocumentClues& document) {
    const JsonObject* root = document.root();
    if (!root || !root->contains("sourceLanguage") || !root->contains("strings"))
        return std::nullopt;
    return xcstrings_of(document.json());
}

std::optional<SniffResult> sniff_arb_json(const JsonDocumentClues& document) {
    const JsonObject* root = document.root();
    if (!root || !root->contains("@@locale"))
        return std::nullopt;
    return arb_of(document.json());
}

std::optional<SniffResult> sniff_resjson_json(const JsonDocumentClues& document) {
    const JsonObject* root = document.root();
    return when(root && std::ranges::any_of(*root,
                                            [](const auto& member) {
                                                // A comment stands beside its text under a key of
                                                // this shape, "_greeting.comment" for "greeting",
                                                // and one such key is enough.
                                                return member.key().starts_with("_") &&
                                                       member.key().ends_with(".comment");
                                            }),
                TargetFormat::WindowsResjson);
}

// These two readers take only their own members: choose them only when they would lose no other text.
std::optional<SniffResult> sniff_chrome_json(const JsonDocumentClues& document) {
    const JsonObject* root = document.root();
    return when(root && is_described_messages(*root, "message", "placeholders"), TargetFormat::ChromeJson);
}

std::optional<SniffResult> sniff_react_intl_json(const JsonDocumentClues& document) {
    const JsonObject* root = document.root();
    return when(root && is_described_messages(*root, "defaultMessage", "id"), TargetFormat::ReactIntlJson);
}

std::optional<SniffResult> sniff_go_i18n_json(const JsonDocumentClues& document) {
    // An array of messages is judged by a single item with an "id" or "ID". Only go-i18n's rule
    // here looks at an array, as the other rules need an object for a root.
    if (const JsonArray* array = document.json().if_array())
        return when(std::ranges::any_of(*array,
                                        [](const Json& item) {
                                            return item.is_object() && (item.get_object().contains("id") ||
                                                                        item.get_object().contains("ID"));
                                        }),
                    TargetFormat::GoI18nJson);
    const JsonObject* root = document.root();
    return when(root && is_go_i18n_messages(*root), TargetFormat::GoI18nJson);
}

std::optional<SniffResult> sniff_mf2_json(const JsonDocumentClues& document) {
    return by_clues(document, TargetFormat::Mf2, [](const JsonClues& clues) { return clues.mf2; });
}

// Shares the ICU clue with sniff_icu_json and differs only in nesting, so the two never accept the
// same document.
std::optional<SniffResult> sniff_next_intl_json(const JsonDocumentClues& document) {
    return by_clues(document, TargetFormat::NextIntl, [](const JsonClues& clues) { return clues.icu && clues.nested; });
}

std::optional<SniffResult> sniff_icu_json(const JsonDocumentClues& document) {
    return by_clues(document, TargetFormat::IcuV1, [](const JsonClues& clues) { return clues.icu && !clues.nested; });
}

// sniff_i18next_json accepts every document that this rule does, so this one matters only when its
// place comes first. Plural suffixes and formatters are i18next's own marks and leave the document
// to that rule.
std::optional<SniffResult> sniff_angular_translate_json(const JsonDocumentClues& document) {
    return by_clues(document, TargetFormat::AngularTranslateJson, [](const JsonClues& clues) {
        return clues.nested && clues.mustache && !clues.plural_suffix && !clues.formatter;
    });
}

std::optional<SniffResult> sniff_i18next_json(const JsonDocumentClues& document) {
    return by_clues(document, TargetFormat::I18next,
                    [](const JsonClues& clues) { return clues.mustache || clues.plural_suffix; });
}

// A nested file is left to the other rules even when its texts look like Laravel's.
std::optional<SniffResult> sniff_laravel_json(const JsonDocumentClues& document) {
    return by_clues(document, TargetFormat::LaravelJson,
                    [](const JsonClues& clues) { return clues.laravel && !clues.nested; });
}

std::optional<SniffResult> sniff_vue_i18n_json(const JsonDocumentClues& document) {
    return by_clues(document, TargetFormat::VueI18nJson, [](const JsonClues& clues) { return clues.vue; });
}

std::optional<SniffResult> sniff_json(std::string_view text) {
    const auto json = parse_json(text);
    if (!json)
        return std::nullopt;
    const JsonDocumentClues document(*json);
    // The first match ends the search, so a rule placed earlier hides the later ones for documents
    // that both accept.
    for (const FormatRecord* record : kJsonRules)
        if (auto found = record->scan.sniff_json(document))
            return found;
    // An array that no rule took has no clues, and an object without a single text has nothing to
    // import; both are refused.
    const JsonClues* clues = document.clues();
    if (!clues || !clues->any_text)
        return std::nullopt;
    // Plain texts fit several formats, so only the nesting chooses: {"hi": "Hello"} gives IcuV1
    // and {"home": {"hi": "Hello"}} gives NextIntl. The mark lets settle_guessed_formats replace
    // the choice with the format that files of the same stem and extension agree on.
    return SniffResult{.format = clues->nested ? TargetFormat::NextIntl : TargetFormat::IcuV1, .guessed = true};
}

} // namespace tarvelin
