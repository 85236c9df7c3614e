/*
 * Turns translation files, JSON in several dialects and `.mf2`, into messages of a locale resource
 * that the reader context hands out. Each reader first gets its root value and its locale, in an
 * order that varies, and stops with an outcome but no messages when the locale pointer is null. It
 * then walks the keys, parses each text into a Pattern with its dialect's parser, and inserts the
 * result through the context. Some readers flatten nested objects into dotted keys first, while
 * the ARB, go-i18n and resjson ones take top-level members as they are. A value that cannot become
 * a message costs a warning on the context, whereas an unreadable JSON root fails the whole
 * reader.
 */
#include "core/importers/json_formats.h"

#include "base/text.h"
#include "core/importers/placeholders.h"
#include "core/parser/mf2.h"
#include "core/parser/mf2_lowering.h"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace tarvelin {
namespace {

// The order matters: go-i18n variants come out in it, whatever order the file has. No category is
// the ending of another, so a key matches one suffix at most.
constexpr std::array<std::string_view, 6> kPluralCategories = {"zero", "one", "two", "few", "many", "other"};

using Entries = std::vector<std::pair<std::string, std::string>>;

/// A select over NUMBER(`variable`) with one variant per (category, pattern), "other" the default.
Pattern plural_select(std::string_view variable, std::vector<std::pair<std::string, Pattern>> forms) {
    // The selector is a call around the variable, not the bare variable, so variants are chosen by
    // plural category.
    Select plural{FunctionCall{"NUMBER", {Variable{std::string(variable)}}}};
    for (auto& [category, pattern] : forms)
        plural.variants.push_back({VariantKey::identifier(category), category == "other", std::move(pattern)});
    return Pattern{{std::move(plural)}};
}

/// Runs the common first steps: the root object and the loader's locale. None when there is nothing to read.
Result<std::pair<JsonObject, LocaleResource*>> object_and_locale(ReaderContext& context) {
    // Parsing comes first, so malformed JSON is an error even where the loader has no locale to
    // give.
    TRY_ASSIGN(JsonObject root, parse_json_object(context));
    // The pointer may be null, and callers must test it before they insert anything.
    return std::pair{std::move(root), context.loader_locale()};
}

// Cuts a plural suffix off a key: "item_one" gives "item" and "one". A key that is nothing but a
// suffix, such as "_one", is not split, as its base would be empty.
std::optional<std::pair<std::string, std::string>> split_i18next_plural_key(std::string_view key) {
    for (const std::string_view category : kPluralCategories) {
        const std::string suffix = "_" + std::string(category);
        if (key.size() > suffix.size() && key.ends_with(suffix))
            return std::pair{std::string(key.substr(0, key.size() - suffix.size())), std::string(category)};
    }
    return std::nullopt;
}

// The whole reader for formats in which one string makes one message. `parse` gets the key and the
// text and returns the Pattern.
template <class Parse>
Result<ReaderOutcome> import_flattened(ReaderContext& context, const Parse& parse) {
    TRY_ASSIGN(auto read, object_and_locale(context));
    auto& [root, resource] = read;
    if (!resource)
        return ReaderOutcome{};
    for (auto& [key, text] : flatten_json_strings(context, root, true)) {
        // This needs its own statement: `parse` reads the key, which the next one moves away.
        Pattern pattern = parse(key, text);
        context.insert_imported_message(*resource, std::move(key), std::move(pattern), std::nullopt);
    }
    return ReaderOutcome{};
}

// A member that is missing and one that is not a string both give nullopt, so a caller cannot tell
// them apart.
std::optional<std::string> string_member(const JsonObject& object, std::string_view key) {
    const Json* value = object.if_contains(key);
    return value && value->is_string() ? std::optional<std::string>(value->get_string()) : std::nullopt;
}

/// A go-i18n message: a string, or an object of plural forms, "translation" and "description".
std::optional<std::pair<Pattern, std::optional<std::string>>> parse_go_i18n_value(const Json& value) {
    if (value.is_string())
        return std::pair{parse_mustache_pattern(value.get_string(), MustacheDialect::GoTemplate),
                         std::optional<std::string>()};
    if (!value.is_object())
        return std::nullopt;
    // Taken before the forms, since it goes with whichever shape the object turns out to have.
    std::optional<std::string> comment = clean_comment(json_string(value, "description"));
    std::vector<std::pair<std::string, Pattern>> forms;
    for (const std::string_view category : kPluralCategories)
        if (const auto text = json_string(value, category))
            forms.emplace_back(category, parse_mustache_pattern(*text, MustacheDialect::GoTemplate));
    // A lone "other" has nothing to select between, so {"other": "Hello"} becomes a plain message.
    // A lone "one" still becomes a select.
    if (forms.size() == 1 && forms.front().first == "other")
        return std::pair{std::move(forms.front().second), std::move(comment)};
    if (!forms.empty())
        return std::pair{plural_select("Count", std::move(forms)), std::move(comment)};
    // Reached when the object has no plural form at all, so forms win over a "translation" beside
    // them.
    if (const auto text = json_string(value, "translation"))
        return std::pair{parse_mustache_pattern(*text, MustacheDialect::GoTemplate), std::move(comment)};
    return std::nullopt;
}

/// Splits at " | " outside `{'…'}` literals.
std::vector<std::string_view> split_vue_forms(std::string_view text) {
    std::vector<std::string_view> forms;
    std::size_t start = 0;
    // The positions asked of it only grow, because `i` never moves back.
    ForwardFind literal_ends(text, "'}");
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i).starts_with("{'")) {
            // A literal that is never closed counts as ordinary text, and bars after it still
            // split.
            if (const std::size_t close = literal_ends.from(i + 2); close != std::string_view::npos) {
                // `close` is at the quote and this puts `i` on the brace, so the loop's own
                // increment lands just past the literal.
                i = close + 1;
                continue;
            }
        }
        if (text.substr(i).starts_with(" | ")) {
            forms.push_back(text.substr(start, i - start));
            start = i + 3;
            // Skips the rest of the separator, the loop adding the third step. In "a | b" the
            // match is at 1, `start` becomes 4 and `i` goes on at 4.
            i += 2;
        }
    }
    // The text after the last separator is a form too, so there is always at least one, even for
    // an empty text.
    forms.push_back(text.substr(start));
    return forms;
}

/// `{name}` placeholders, with each `{'…'}` literal taken as its text.
Pattern parse_vue_form(std::string_view text) {
    Pattern pattern;
    // Each round takes the text before the next literal, then the literal. "a{'@'}b" has `open` 1
    // and `close` 4: "a" is parsed, "@" is appended raw, and "b" is left for the next round.
    while (!text.empty()) {
        std::size_t open = text.find("{'");
        std::size_t close = open == std::string_view::npos ? open : text.find("'}", open + 2);
        // With no complete literal left, the whole remainder is parsed as one piece, and `open` at
        // the end stops the loop below.
        if (close == std::string_view::npos)
            open = text.size();
        for (PatternElement& element : parse_brace_pattern(text.substr(0, open)).elements) {
            if (const Text* literal = std::get_if<Text>(&element))
                append_text(pattern, literal->text);
            else
                pattern.elements.push_back(std::move(element));
        }
        if (open == text.size())
            break;
        // The inside of a literal never reaches the brace parser, so braces in it stay text.
        append_text(pattern, text.substr(open + 2, close - open - 2));
        text.remove_prefix(close + 2);
    }
    return pattern;
}

} // namespace

// For formats whose root must be an object. An array or a bare value at the top is an error here,
// not a warning.
Result<JsonObject> parse_json_object(ReaderContext& context) {
    TRY_ASSIGN(Json root, parse_import_json(context));
    if (!root.is_object())
        return fail(TarvelinError::json("the top level is not an object"));
    return std::move(root.get_object());
}

void warn_not_text(ReaderContext& context, std::string_view key, const Json& value) {
    // Null says that there is no text yet (an untranslated ARB entry): nothing is lost.
    if (value.is_null())
        return;
    // The callers have dealt with strings and null is gone by now, so what the tests below do not
    // match is an object.
    std::string_view kind = "an object";
    if (value.is_array())
        kind = "an array";
    else if (value.is_bool())
        kind = "a boolean";
    else if (value.is_number())
        kind = "a number";
    context.warn_skipped(key, fmt::format("holds {} rather than text", kind));
}

// Gives key and text pairs, nested names joined by dots. Leaves that are not strings are left out,
// with a warning unless they are null.
Entries flatten_json_strings(ReaderContext& context, const JsonObject& root, bool skip_locale_keys) {
    Entries entries;
    // "$comment" is dropped in any case, names such as "@@locale" only if the caller asks for it.
    const auto skip = [&](std::string_view name) {
        return name == "$comment" || (skip_locale_keys && name.starts_with("@@"));
    };
    for (JsonLeaf& leaf : flatten_json_object(root, '.', skip)) {
        if (leaf.value->is_string())
            entries.emplace_back(std::move(leaf.key), std::string(leaf.value->get_string()));
        else
            warn_not_text(context, leaf.key, *leaf.value);
    }
    return entries;
}

// Two forms are read as one and other, three as zero, one and other: "no cars | one car | many
// cars" gives a select on "count". Any other number of forms leaves the text a single message with
// its bars in it.
Pattern parse_vue_pattern(std::string_view text) {
    const std::vector<std::string_view> forms = split_vue_forms(text);
    if (forms.size() != 2 && forms.size() != 3)
        return parse_vue_form(text);
    constexpr std::string_view kTwo[] = {"one", "other"};
    constexpr std::string_view kThree[] = {"zero", "one", "other"};
    std::vector<std::pair<std::string, Pattern>> variants;
    // Forms are trimmed one by one, so extra blanks around a bar do not end up in the message.
    for (std::size_t i = 0; i < forms.size(); ++i)
        variants.emplace_back(forms.size() == 2 ? kTwo[i] : kThree[i], parse_vue_form(trim(forms[i])));
    return plural_select("count", std::move(variants));
}

/// An i18next text, each formatter that the model cannot keep named: a placeholder whose formatters are kept as its
/// text, as are several applied one after another in MessageFormat 2 sources, which cannot write a call of a call;
/// and a formatter that MessageFormat 2 sources would take for a function of their own, since the ".mf2" file writes
/// the call as that function, which a build then writes by its own name. A value whose name no variable has is
/// recorded, for the import's target to pass by that name again.
Pattern parse_i18next_text(ReaderContext& context, std::string_view key, std::string_view text) {
    const bool mf2 = context.source_format() == SourceFormat::Mf2;
    // Filled by the parser with what it could not carry over, and reported below.
    MustacheLosses losses;
    Pattern pattern = parse_mustache_pattern(text, MustacheDialect::Plain,
                                             mf2 ? FormatterChains::AsText : FormatterChains::Nested, &losses);
    // The import's i18next target passes the value by its own name again.
    for (const auto& [written, variable] : losses.renamed)
        context.set_file_variable(key, variable, written);
    for (const std::string& placeholder : losses.kept_as_text)
        context.warn(WarningCode::LossyFunctionCall,
                     fmt::format("the i18next placeholder '{}' of '{}' is kept in the sources as text, which i18next "
                                 "builds write back as it is and other builds show as it stands",
                                 placeholder, key),
                     key);
    // The remaining check concerns function names in MessageFormat 2 sources, so other source
    // formats are done here.
    if (!mf2)
        return pattern;
    // A stack of patterns still to visit, starting with the whole message, so that formatters
    // inside select variants are found too. The pointers stay valid because `pattern` is not
    // changed during the walk.
    std::vector<const Pattern*> patterns{&pattern};
    while (!patterns.empty()) {
        // This refers to the pattern itself, not to the stack's slot, so the pop and the pushes
        // below do not disturb it.
        const Pattern& each = *patterns.back();
        patterns.pop_back();
        for (const PatternElement& element : each.elements) {
            if (const auto* select = element.get_if<Select>())
                for (const SelectVariant& variant : select->variants)
                    patterns.push_back(&variant.value);
            const auto* call = element.get_if<FunctionCall>();
            // A name that is already its own canonical form keeps its meaning in the sources and
            // needs no warning.
            if (!call || canonical_function_name(call->name) == call->name)
                continue;
            context.warn(WarningCode::LossyFunctionCall,
                         fmt::format("the i18next formatter '{}' of '{}' is MessageFormat 2's :{} in the sources, "
                                     "which i18next builds write as '{}'",
                                     call->name, key, call->name, ascii_lower(canonical_function_name(call->name))),
                         key);
        }
    }
    return pattern;
}

// Plural forms are separate keys here, so the reader needs several passes: collect the keys, group
// the suffixed ones by base, decide which groups are plurals, then insert in file order.
Result<ReaderOutcome> import_i18next_json(ReaderContext& context) {
    TRY_ASSIGN(auto read, object_and_locale(context));
    auto& [root, resource] = read;
    if (!resource)
        return ReaderOutcome{};
    const Entries entries = flatten_json_strings(context, root, true);

    // Must be complete before grouping starts, since the plain key may come after its suffixed
    // ones.
    StringSet keys;
    for (const auto& entry : entries)
        keys.insert(entry.first);
    OrderedMap<std::string, std::vector<std::pair<std::string, std::string>>> groups;
    // The keys to be folded into a plural. It starts with every candidate and loses those whose
    // group turns out not to be one.
    StringSet form_keys;
    for (const auto& [key, text] : entries) {
        auto split = split_i18next_plural_key(key);
        // A base that is itself a key ("gender" beside "gender_other") makes the suffixed keys ordinary ones.
        if (!split || keys.contains(split->first))
            continue;
        groups[split->first].emplace_back(split->second, text);
        form_keys.insert(key);
    }
    StringSet plural_bases;
    for (const auto& [base, forms] : groups) {
        // Two forms make a plural, as does a lone "other". A lone "step_one" is more likely a
        // name, so it goes back to being an ordinary key.
        if (forms.size() >= 2 || forms.front().first == "other")
            plural_bases.insert(base);
        else
            form_keys.erase(base + "_" + forms.front().first);
    }

    // Bases already inserted. The first form met places the message, and the later ones are
    // skipped.
    StringSet emitted;
    for (const auto& [key, text] : entries) {
        if (!form_keys.contains(key)) {
            context.insert_imported_message(*resource, key, parse_i18next_text(context, key, text), std::nullopt);
            continue;
        }
        // The split cannot fail: `form_keys` holds only keys that were split above.
        const std::string base = split_i18next_plural_key(key)->first;
        if (!plural_bases.contains(base) || !emitted.insert(base).second)
            continue;
        std::vector<std::pair<std::string, Pattern>> forms;
        // Each form is parsed under the base key, so warnings and recorded variables belong to the
        // message that exists in the project.
        for (const auto& [category, form] : groups.at(base))
            forms.emplace_back(category, parse_i18next_text(context, base, form));
        context.insert_imported_message(*resource, base, plural_select("count", std::move(forms)), std::nullopt);
    }
    return ReaderOutcome{};
}

Result<ReaderOutcome> import_vue_i18n_json(ReaderContext& context) {
    return import_flattened(context, [](std::string_view, std::string_view text) { return parse_vue_pattern(text); });
}

Result<ReaderOutcome> import_icu_v1_json(ReaderContext& context) {
    return import_flattened(
        context, [&](std::string_view key, std::string_view text) { return context.parse_icu_v1(key, text); });
}

// Differs from the plain ICU reader in the markup option alone.
Result<ReaderOutcome> import_next_intl_json(ReaderContext& context) {
    return import_flattened(context, [&](std::string_view key, std::string_view text) {
        return context.parse_icu_v1(key, text, {.markup = true});
    });
}

// Reads two containers: a `.mf2` resource, and a JSON object whose values are MessageFormat 2
// texts. The file extension decides, in any letter case.
Result<ReaderOutcome> import_mf2(ReaderContext& context) {
    LocaleResource* resource = context.loader_locale();
    if (!resource)
        return ReaderOutcome{};
    const std::string tag = resource->locale.tag();
    if (equals_ignoring_ascii_case(extension_of(context.path()), "mf2")) {
        ParsedSourceFile parsed = parse_mf2_resource(context.text(), context.path(), tag);
        for (std::string& comment : parsed.resource_comments)
            resource->resource_comments.push_back(std::move(comment));
        // The parser has already built whole messages, so they are stored as they are rather than
        // assembled from key and pattern.
        for (auto message = parsed.messages.begin(); message != parsed.messages.end(); ++message)
            context.store_message(*resource, std::move(message.value()));
        // Every diagnostic becomes a syntax warning, whatever it was before, so a broken message
        // does not fail the import of the others.
        for (CompilerDiagnostic& diagnostic : parsed.diagnostics) {
            diagnostic.severity = Severity::Warning;
            diagnostic.code = WarningCode::SyntaxError;
            context.diagnostics().push_back(std::move(diagnostic));
        }
        return ReaderOutcome{};
    }
    TRY_ASSIGN(const JsonObject root, parse_json_object(context));
    for (auto& [key, text] : flatten_json_strings(context, root, true)) {
        // Each value is one message, read as it stands: its blanks and line breaks are its own.
        mf2::ParseResult parsed = mf2::parse_message(text);
        // Stays empty when the parser reports any error, even if it also returned a message.
        std::optional<Pattern> value;
        if (parsed.message && parsed.errors.empty())
            value = lower_mf2_message(std::move(*parsed.message), text.size());
        // A text that did not pass as MessageFormat 2 is read as ICU instead. That branch copies
        // the key, because the same call also hands it to the parser.
        if (value)
            context.insert_imported_message(*resource, std::move(key), std::move(*value), std::nullopt);
        else
            context.insert_imported_message(*resource, key, context.parse_icu_v1(key, text), std::nullopt);
    }
    return ReaderOutcome{};
}

// The one reader here that may take its locale from the file. The outcome names the tag used, so
// the caller learns which locale the messages went to.
Result<ReaderOutcome> import_flutter_arb(ReaderContext& context) {
    TRY_ASSIGN(const JsonObject root, parse_json_object(context));
    // A declared locale that is empty or no locale at all yields to the one the loader chose.
    std::optional<std::string> tag;
    LocaleResource* resource = nullptr;
    if (const auto declared = string_member(root, "@@locale"); declared && !is_blank(*declared)) {
        resource = context.get_or_create_locale(*declared);
        if (resource)
            tag = std::string(*declared);
    }
    // Also reached when a declared locale was refused, in which case `tag` is still unset.
    if (!resource) {
        tag = context.locale();
        resource = context.loader_locale();
    }
    if (!resource)
        return ReaderOutcome{.locale = tag};
    for (const auto& member : root) {
        const std::string_view key = member.key();
        // One "@" covers both file attributes such as "@@locale" and the metadata of a message,
        // which is looked up from the message's own key below.
        if ((!key.empty() && key.starts_with('@')) || key == "$comment")
            continue;
        if (!member.value().is_string()) {
            warn_not_text(context, key, member.value());
            continue;
        }
        std::optional<std::string> comment;
        // For "greeting" this looks up "@greeting" in the root, so the metadata may stand before
        // or after its message.
        if (const Json* metadata = root.if_contains("@" + std::string(key)))
            if (const auto description = json_string(*metadata, "description"))
                comment = std::string(*description);
        context.insert_imported_message(*resource, std::string(key),
                                        context.parse_icu_v1(key, member.value().get_string()), std::move(comment));
    }
    return ReaderOutcome{.locale = tag};
}

// Accepts both layouts: an array of objects that carry their id, and an object keyed by id. That
// is why it parses the root itself instead of demanding an object.
Result<ReaderOutcome> import_go_i18n_json(ReaderContext& context) {
    TRY_ASSIGN(const Json root, parse_import_json(context));
    LocaleResource* resource = context.loader_locale();
    if (!resource)
        return ReaderOutcome{};
    // The key is moved only in the first branch, so the warnings can still name it.
    const auto insert = [&](std::string key, const Json& value) {
        if (auto read = parse_go_i18n_value(value))
            context.insert_imported_message(*resource, std::move(key), std::move(read->first), std::move(read->second));
        else if (value.is_object())
            context.warn_skipped(key, "has neither a translation nor a plural form");
        else
            warn_not_text(context, key, value);
    };
    if (root.is_array()) {
        for (const Json& item : root.get_array()) {
            const Json* id = json_member(item, "id");
            // The capital spelling is tried only if "id" is absent. An "id" that is a number is
            // not replaced by a string "ID", and the item is skipped.
            if (!id)
                id = json_member(item, "ID");
            if (id && id->is_string())
                insert(std::string(id->get_string()), item);
            else
                context.warn_skipped({}, "has no string \"id\"");
        }
    } else if (root.is_object()) {
        // Dots and nesting have no meaning here: a nested object is one message's value, not a
        // group of keys.
        for (const auto& member : root.get_object())
            if (member.key() != "$comment")
                insert(std::string(member.key()), member.value());
    }
    return ReaderOutcome{};
}

Result<ReaderOutcome> import_windows_resjson(ReaderContext& context) {
    TRY_ASSIGN(auto read, object_and_locale(context));
    auto& [root, resource] = read;
    if (!resource)
        return ReaderOutcome{};
    for (const auto& member : root) {
        const std::string_view key = member.key();
        // Names with a leading underscore are notes about other keys and never messages
        // themselves.
        if ((!key.empty() && key.starts_with('_')) || key == "$comment")
            continue;
        if (!member.value().is_string()) {
            warn_not_text(context, key, member.value());
            continue;
        }
        // The comment of "greeting" is the string at "_greeting.comment", and the message has none
        // if that is missing or not a string.
        context.insert_imported_message(*resource, std::string(key), parse_brace_pattern(member.value().get_string()),
                                        string_member(root, "_" + std::string(key) + ".comment"));
    }
    return ReaderOutcome{};
}

} // namespace tarvelin
