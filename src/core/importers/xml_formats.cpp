// The readers of XML formats: Android and Compose resources, Qt Linguist, XLIFF, RESX and RESW, WiX and WPF XAML.

#include "core/importers/xml_formats.h"

#include "base/text.h"
#include "base/utf8.h"
#include "base/xml_reader.h"
#include "core/importers/json_formats.h"
#include "core/importers/locale_cache.h"
#include "core/importers/locale_inference.h"
#include "core/importers/marked_placeholders.h"
#include "core/importers/placeholders.h"
#include "core/parser/line_index.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <utility>

namespace tarvelin {
namespace {

std::optional<std::string> attr_value(pugi::xml_node element, const char* name) {
    const pugi::xml_attribute attribute = element.attribute(name);
    return attribute ? std::optional<std::string>(attribute.value()) : std::nullopt;
}

std::string_view local_name(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool is_element(pugi::xml_node node, std::string_view name) {
    return node.type() == pugi::node_element && std::string_view(node.name()) == name;
}

bool is_local_element(pugi::xml_node node, std::string_view name) {
    return node.type() == pugi::node_element && local_name(node.name()) == name;
}

/// Whether the element was written `<name/>` rather than `<name></name>`, which the document tree cannot tell.
bool written_self_closing(pugi::xml_node element, std::string_view text) {
    const auto offset = element.offset_debug();
    if (offset < 0)
        return false;
    char quote = 0;
    for (auto i = static_cast<std::size_t>(offset); i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i > 0 && text[i - 1] == '/';
        }
    }
    return false;
}

/// Reports elements that hold text but name no key, by their line; the lines are counted only when one is reported.
class KeylessElements {
public:
    KeylessElements(ReaderContext& context, std::string_view text) : context_(context), text_(text) {}

    void report(pugi::xml_node element, std::string_view attribute) {
        std::optional<std::size_t> line;
        if (const auto offset = element.offset_debug(); offset >= 0) {
            if (!lines_)
                lines_.emplace(text_);
            line = lines_->byte_offset_to_line_col(static_cast<std::size_t>(offset)).line;
        }
        context_.warn_skipped({}, fmt::format("is a <{}> without \"{}\"", element.name(), attribute), line);
    }

private:
    ReaderContext& context_;
    std::string_view text_;
    std::optional<LineIndex> lines_;
};

/// Keeps the last comment that cleans to something, until a message takes it.
struct PendingComment {
    void see(pugi::xml_node comment) {
        if (auto cleaned = clean_comment(std::string_view(comment.value())))
            text = std::move(cleaned);
    }
    std::optional<std::string> take() { return std::exchange(text, std::nullopt); }

    std::optional<std::string> text;
};

// Android.

/// Outside double quotes the resource compiler reads every run of white space as one blank.
/// A string's text as the resource compiler stores it. For Android: every double quote that no backslash escapes,
/// written, as a reference or in a CDATA section, opens or closes a quoted run and is dropped; outside such runs white
/// space collapses to one space, and none is kept at either end; a backslash escapes the next character, and one
/// before a character it has no meaning for is dropped. Compose keeps the text as it is but for the escapes.
std::string unescape_android_string(std::string_view text, bool compose) {
    std::string out;
    out.reserve(text.size());
    bool quoted = false;
    bool space = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
        if (!compose && c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!compose && blank && !quoted) {
            space = true;
            continue;
        }
        if (std::exchange(space, false) && !out.empty())
            out += ' ';
        if (c != '\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const char next = text[++i];
        switch (next) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'u':
            if (const std::size_t read = append_hex_escape(out, text.substr(i + 1), 4, "\\u"))
                i += read;
            else
                out += "\\u";
            break;
        default:
            if (compose && !contains("\"'?@\\", next))
                out += '\\';
            out += next;
            break;
        }
    }
    return out;
}

bool has_icu_keywords(std::string_view text) {
    return contains(text, '{') &&
           (contains(text, ", plural,") || contains(text, ", select,") || contains(text, ", number"));
}

/// Compose texts hold Compose's own arguments alone. An Android text is ICU MessageFormat unless it holds a printf
/// conversion, so that the "%" of "50% off {item}" or of a string marked `formatted="false"` stays text.
Pattern parse_android_value(ReaderContext& context, pugi::xml_node element, std::string_view key,
                            std::string_view raw) {
    const bool compose = context.format() == TargetFormat::ComposeResources;
    const std::string text = unescape_android_string(raw, compose);
    if (compose)
        return parse_compose_pattern(text);
    const bool formatted = std::string_view(element.attribute("formatted").value()) != "false";
    const bool icu = has_icu_keywords(text);
    if (formatted && !icu && contains(text, '%')) {
        if (Pattern printf = parse_printf_pattern(text); has_placeholder(printf))
            return printf;
    }
    // Android itself gives braces and apostrophes no meaning: only the studio's own ICU-style files, and texts that
    // are ICU messages, use them as ICU MessageFormat does.
    if (!icu && !is_studio_output(context.text())) {
        Pattern literal;
        append_text(literal, text);
        return literal;
    }
    return context.parse_icu_v1(key, text);
}

// Qt Linguist.

struct QtMessage {
    std::string key;
    std::string disambiguation;
    std::optional<std::string> comment;
    std::string source;
    std::string translation;
    std::vector<std::string> forms;
    bool numerus = false;
    bool obsolete = false;
    /// Keyed by its `id` rather than by context and source text.
    bool has_id = false;
    /// The context's name, trimmed.
    std::string context;
};

QtMessage read_qt_message(pugi::xml_node message, std::string_view context_name) {
    QtMessage read;
    read.numerus = std::string_view(message.attribute("numerus").value()) == "yes";
    std::vector<std::string> comments;
    for (pugi::xml_node child : message.children()) {
        const std::string_view name = child.name();
        if (name == "source") {
            read.source = xml_inner_text(child);
        } else if (name == "translation") {
            const std::string_view type = child.attribute("type").value();
            read.obsolete = type == "obsolete" || type == "vanished";
            for (pugi::xml_node part : child.children()) {
                if (is_element(part, "numerusform"))
                    read.forms.push_back(xml_inner_text(part));
                else if (part.type() == pugi::node_pcdata || part.type() == pugi::node_cdata)
                    read.translation += part.value();
            }
        } else if (name == "comment" || name == "extracomment") {
            const std::string text = xml_inner_text(child);
            if (name == "comment")
                read.disambiguation = trim(text);
            if (auto cleaned = clean_comment(std::string_view(text)))
                comments.push_back(std::move(*cleaned));
        }
    }
    if (!comments.empty())
        read.comment = join(comments, "\n");
    const std::optional<std::string> id = attr_value(message, "id");
    if (id && !is_blank(*id)) {
        read.key = *id;
        read.has_id = true;
    } else {
        const std::string_view source = trim(read.source);
        const std::string_view name = trim(context_name);
        read.key = name.empty() ? std::string(source) : fmt::format("{}.{}", name, source);
        read.context = std::string(name);
    }
    if (id && !is_blank(*id))
        read.disambiguation.clear(); // an id is unique by itself
    return read;
}

/// The variable of Qt's argument "%1" or "%01": "arg1".
std::string qt_argument_name(std::string_view digits) {
    if (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    return "arg" + std::string(digits);
}

/// `%1` to `%99`, and "%n" in a numerus message: `tr()` replaces it only when given a count, which only a numerus
/// message is, so elsewhere it is text.
Pattern parse_qt_placeholders(std::string_view text, bool numerus) {
    Pattern pattern;
    std::size_t literal_start = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        // "%L1" and "%Ln" ask for the number in the locale's own digits and grouping: a number call.
        const bool localized = text[i + 1] == 'L';
        const std::size_t start = localized ? i + 2 : i + 1;
        if (start >= text.size())
            continue;
        const char next = text[start];
        std::size_t end = start;
        if (next == 'n') {
            if (!numerus)
                continue;
            end = start + 1;
        } else {
            // Qt reads two digits at most: "%1100" is the argument 11 and "%01100" the argument 1, each before text.
            while (end < text.size() && end < start + 2 && is_ascii_digit(static_cast<unsigned char>(text[end])))
                ++end;
            if (end == start)
                continue;
        }
        append_text(pattern, text.substr(literal_start, i - literal_start));
        if (next == 'n')
            pattern.elements.emplace_back(FunctionCall{"NUMBER", {Variable{"n"}}});
        else if (localized)
            pattern.elements.emplace_back(
                FunctionCall{"NUMBER", {Variable{qt_argument_name(text.substr(start, end - start))}}});
        else
            pattern.elements.emplace_back(Variable{qt_argument_name(text.substr(start, end - start))});
        literal_start = end;
        i = end - 1;
    }
    if (literal_start < text.size())
        append_text(pattern, text.substr(literal_start));
    return pattern;
}

// XLIFF.

/// The native code a placeholder stands for: its content, or in XLIFF 2 the unit's `data` that it refers to.
std::string placeholder_code(pugi::xml_node placeholder) {
    if (placeholder.first_child())
        return xml_inner_text(placeholder);
    const std::string_view reference = placeholder.attribute("dataRef").value();
    pugi::xml_node unit = placeholder.parent();
    while (unit && !is_element(unit, "unit"))
        unit = unit.parent();
    if (reference.empty() || !unit)
        return {};
    for (pugi::xml_node data : unit.child("originalData").children("data"))
        if (data.attribute("id").value() == reference)
            return xml_inner_text(data);
    return {};
}

/// The text of a `source` or `target`, with each empty `<x/>` or `<ph/>` marked as a placeholder named by its id.
std::string xliff_content(pugi::xml_node element) {
    std::string text;
    walk_xml(element, [&](pugi::xml_node node) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            text += node.value();
            return false;
        }
        if (node.type() != pugi::node_element)
            return false;
        const std::string_view name = local_name(node.name());
        if (name != "x" && name != "ph")
            return true;
        // The studio writes a variable's own name as the placeholder's equivalent text.
        for (const char* attribute : {"equiv-text", "equiv", "disp"}) {
            const std::string_view equiv = node.attribute(attribute).value();
            if (equiv.starts_with("{$") && equiv.ends_with('}') && equiv.size() > 3) {
                const bool number = placeholder_code(node).starts_with("{NUMBER(");
                text += mark_placeholder(equiv.substr(2, equiv.size() - 3), number);
                return false;
            }
        }
        if (node.first_child())
            return true;
        const char* id = node.attribute("id").value();
        text += mark_placeholder(*id ? id : "ph");
        return false;
    });
    return text;
}

struct XliffUnit {
    std::string source;
    std::string target;
    std::vector<std::string> notes;
    /// The `state` of its `<target>` (version 1.2) or `<segment>` (version 2), as written.
    std::string state;
};

/// Whether a target in this state is a draft that nobody confirmed, which the tools that read XLIFF do not ship:
/// 1.2's "new", "needs-…" and "needs-review-…" states, and 2's "initial".
bool is_draft_state(std::string_view state) {
    return state == "new" || state == "initial" || state.starts_with("needs-");
}

XliffUnit read_xliff_unit(pugi::xml_node unit) {
    XliffUnit read;
    walk_xml(unit, [&](pugi::xml_node node) {
        if (node.type() != pugi::node_element)
            return false;
        const std::string_view name = node.name();
        // Alternative translations and matches are suggestions, never the unit's own text.
        if (name == "alt-trans" || name == "seg-source" || local_name(name) == "matches")
            return false;
        if (name == "source")
            read.source += xliff_content(node);
        else if (name == "target") {
            read.target += xliff_content(node);
            if (const auto state = attr_value(node, "state"))
                read.state = *state;
        } else if (name == "segment") {
            if (const auto state = attr_value(node, "state"))
                read.state = *state;
            return true;
        } else if (name == "note") {
            if (auto note = clean_comment(std::string_view(xml_inner_text(node))))
                read.notes.push_back(std::move(*note));
        } else
            return true;
        return false;
    });
    return read;
}

/// A unit's text. The studio writes every placeholder as an XLIFF placeholder, so that its text is text alone;
/// other tools may leave their own syntax in it.
Pattern parse_xliff_value(ReaderContext& context, std::string_view key, std::string_view text, bool own) {
    Pattern pattern;
    const bool printf = !has_icu_keywords(text) && contains(text, '%');
    if (context.format() == TargetFormat::AppleXcloc && (own || printf))
        pattern = context.parse_apple_printf(key, text); // as in the catalogs it comes from
    else if (own)
        pattern.elements.emplace_back(Text{std::string(text)});
    else if (printf)
        pattern = parse_printf_pattern(text);
    else if (contains(text, '{'))
        pattern = context.parse_icu_v1(key, text);
    else
        pattern.elements.emplace_back(Text{std::string(text)});
    expand_marked_placeholders(pattern);
    return pattern;
}

bool is_unit(pugi::xml_node node) {
    return is_element(node, "trans-unit") || is_element(node, "unit");
}

/// The name a group or unit has besides its id: "resname" in XLIFF 1.2, "name" in 2.x.
std::optional<std::string> xliff_name(pugi::xml_node node) {
    auto name = attr_value(node, "resname");
    return name ? name : attr_value(node, "name");
}

/// The key of a unit or plural group of a file of one domain of several, which names the domain with the key, and for
/// any other file the unit's own. Each domain is built into its own file again, where the app asks by the unit's id.
std::string key_in_domain(ReaderContext& context, std::string_view domain, std::string key) {
    if (domain.empty())
        return key;
    std::string prefixed = fmt::format("{}{}", domain, key);
    context.set_file_key(prefixed, std::move(key));
    return prefixed;
}

/// The studio writes a plural as a group named by the message, of one unit per form, named by its category and
/// identified by the group's id, a full stop and the category; a select likewise, its group naming the variable that
/// it chooses by. Such a group is read back as one message; any other group is left to its units.
bool read_plural_group(ReaderContext& context, LocaleCache& locales, pugi::xml_node group, bool own,
                       std::string_view domain, const std::optional<std::string>& source_language,
                       const std::optional<std::string>& target_language) {
    auto key = xliff_name(group);
    const auto id = attr_value(group, "id");
    if (!key || !id)
        return false;
    // A select's group names the variable it chooses by.
    std::optional<std::string> selector;
    for (const auto& [attribute, prefix] : {std::pair{"restype", "x-select-"}, std::pair{"type", "tarvelin:select-"}})
        if (const auto marker = attr_value(group, attribute))
            if (const auto name = strip_prefix(*marker, prefix); name && !name->empty())
                selector = std::string(*name);
    std::vector<std::pair<std::string, XliffUnit>> forms;
    std::vector<std::string> notes;
    for (pugi::xml_node child : group.children()) {
        if (is_element(child, "note") || is_local_element(child, "notes")) {
            if (auto note = clean_comment(std::string_view(xml_inner_text(child))))
                notes.push_back(std::move(*note));
            continue;
        }
        if (child.type() != pugi::node_element)
            continue;
        auto category = xliff_name(child);
        // A repeated category has its id made unique with "_2", "_3" …
        const auto unit_id = attr_value(child, "id");
        const auto suffix = unit_id && category ? strip_prefix(*unit_id, *id + "." + *category) : std::nullopt;
        const bool unique_suffix =
            suffix && (suffix->empty() || (suffix->size() > 1 && suffix->front() == '_' &&
                                           std::ranges::all_of(suffix->substr(1), [](char c) {
                                               return is_ascii_digit(static_cast<unsigned char>(c));
                                           })));
        const bool is_form =
            is_unit(child) && unique_suffix &&
            ((selector && !category->empty()) || VariantKey::identifier(*category).is_cldr_plural_keyword() ||
             (!category->empty() &&
              std::ranges::all_of(*category, [](char c) { return is_ascii_digit(static_cast<unsigned char>(c)); })));
        if (!is_form)
            return false;
        forms.emplace_back(std::move(*category), read_xliff_unit(child));
    }
    if (forms.empty())
        return false;
    key = key_in_domain(context, domain, std::move(*key));
    std::optional<std::string> comment;
    if (!notes.empty())
        comment = join(notes, "\n");
    // A translation's document shapes the source forms after the translation's own; the source document's stand.
    const bool source_document = !target_language || target_language == source_language;
    const auto add = [&](const std::optional<std::string>& language, std::string XliffUnit::*text) {
        std::vector<SelectVariant> variants;
        std::optional<std::string> counted;
        for (const auto& [category, unit] : forms) {
            if ((unit.*text).empty())
                continue;
            Pattern value = parse_xliff_value(context, *key, unit.*text, own);
            for (const PatternElement& element : value.elements)
                if (const auto* call = element.get_if<FunctionCall>(); call && !counted)
                    if (const auto name = primary_var_name(*call))
                        counted = std::string(*name);
            const bool number = is_ascii_digit(static_cast<unsigned char>(category.front()));
            variants.push_back({number ? VariantKey::number(category) : VariantKey::identifier(category),
                                category == "other", std::move(value)});
        }
        if (!language || variants.empty())
            return;
        LocaleResource* resource = locales.get(*language);
        const bool source_copy = text == &XliffUnit::source && !source_document;
        if (!resource || (source_copy && resource->messages.contains(*key)))
            return;
        Select plural = selector ? make_plural_select(Variable{*selector}, std::move(variants))
                                 : make_plural_select(FunctionCall{"NUMBER", {Variable{counted.value_or("count")}}},
                                                      std::move(variants));
        // Of two forms keyed "other", the later is the catch-all.
        bool default_seen = false;
        for (auto variant = plural.variants.rbegin(); variant != plural.variants.rend(); ++variant)
            variant->is_default = variant->is_default && !std::exchange(default_seen, true);
        context.insert_imported_message(*resource, *key, Pattern{{std::move(plural)}}, comment);
    };
    context.set_quiet_replace(source_document);
    add(source_language, &XliffUnit::source);
    context.set_quiet_replace(false);
    add(target_language, &XliffUnit::target);
    return true;
}

/// A locale that a file declares, if it is one; else none, so that the loader's stands.
std::optional<std::string> usable_locale(ReaderContext& context, const std::optional<std::string>& declared) {
    if (declared && !is_blank(*declared) && context.get_or_create_locale(*declared))
        return declared;
    return std::nullopt;
}

} // namespace

Result<ReaderOutcome> import_android_xml(ReaderContext& context) {
    LocaleResource* resource = context.loader_locale();
    if (!resource)
        return ReaderOutcome{};
    TRY_ASSIGN(const pugi::xml_document document, parse_xml(context.text()));
    PendingComment pending;
    KeylessElements keyless(context, context.text());
    // Modules are namespaces: two may hold the same key, which the app reaches through each module's own class, by
    // the name the file gives it.
    const std::string prefix =
        context.format() == TargetFormat::ComposeResources ? compose_key_prefix(context.path()) : std::string();
    const auto keyed = [&](const std::string& name) {
        if (prefix.empty())
            return name;
        context.set_file_key(prefix + name, name);
        return prefix + name;
    };
    walk_xml(document, [&](pugi::xml_node node) {
        if (node.type() == pugi::node_comment) {
            pending.see(node);
            return false;
        }
        if (is_element(node, "string-array")) {
            // Arrays are not imported: their texts are named, not lost unseen.
            if (node.child("item"))
                context.warn_skipped(attr_value(node, "name").value_or(""), "is a string array");
            return false;
        }
        if (is_element(node, "item"))
            return false; // of another array: not imported
        if (is_element(node, "string")) {
            const auto name = attr_value(node, "name");
            if (name) {
                Pattern value = parse_android_value(context, node, *name, xml_inner_text(node));
                context.insert_imported_message(*resource, keyed(*name), std::move(value), pending.take());
            } else {
                keyless.report(node, "name");
            }
            return false;
        }
        if (!is_element(node, "plurals"))
            return true;
        const auto name = attr_value(node, "name");
        std::optional<std::string> comment = pending.take();
        std::vector<SelectVariant> variants;
        walk_xml(node, [&](pugi::xml_node inner) {
            if (inner.type() == pugi::node_comment)
                pending.see(inner);
            if (!is_element(inner, "item"))
                return inner.type() == pugi::node_element;
            if (const auto quantity = attr_value(inner, "quantity"); quantity && name) {
                Pattern form = parse_android_value(context, node, *name, xml_inner_text(inner));
                variants.push_back({VariantKey::identifier(*quantity), *quantity == "other", std::move(form)});
            }
            return false;
        });
        if (name && !variants.empty()) {
            Select plural = make_plural_select(FunctionCall{"NUMBER", {Variable{"count"}}}, std::move(variants));
            name_count_like_selector(plural);
            context.insert_imported_message(*resource, keyed(*name), Pattern{{std::move(plural)}}, std::move(comment));
        } else if (!name && node.child("item")) {
            keyless.report(node, "name");
        }
        return false;
    });
    return ReaderOutcome{};
}

Result<ReaderOutcome> import_qt_ts(ReaderContext& context) {
    TRY_ASSIGN(const pugi::xml_document document, parse_xml(context.text()));
    std::optional<std::string> locale = context.locale();
    std::optional<std::string> source_locale;
    std::vector<QtMessage> messages;
    std::string context_name;
    walk_xml(document, [&](pugi::xml_node node) {
        if (node.type() != pugi::node_element)
            return false;
        const std::string_view name = node.name();
        if (name == "TS") {
            if (auto declared = usable_locale(context, attr_value(node, "language")))
                locale = std::move(declared);
            // Named only: the locale is created when texts go into it, so that files stay apart where they can.
            if (auto declared = attr_value(node, "sourcelanguage"); declared && canonical_locale(*declared))
                source_locale = std::move(declared);
        } else if (name == "context") {
            context_name.clear();
        } else if (name == "name") {
            context_name += xml_inner_text(node);
            return false;
        } else if (name == "message") {
            messages.push_back(read_qt_message(node, context_name));
            return false;
        }
        return true;
    });
    if (!locale || messages.empty())
        return ReaderOutcome{.locale = locale};

    LocaleResource* resource = context.get_or_create_locale(*locale);
    if (!resource)
        return ReaderOutcome{.locale = locale};
    const LanguageId file_locale = resource->locale;
    // What Qt marks obsolete or vanished no longer stands in the program, and Qt's own tools build nothing of it.
    const std::size_t left_out = std::erase_if(messages, [](const QtMessage& message) { return message.obsolete; });
    if (left_out > 0)
        context.warn(
            WarningCode::BundleValidation,
            fmt::format("{} {} marked obsolete or vanished in '{}' {} no longer in the program and {} left out",
                        left_out, left_out == 1 ? "message" : "messages", display_path(context.path()),
                        left_out == 1 ? "is" : "are", left_out == 1 ? "was" : "were"));
    // Source texts that trim to the same text are still two messages to Qt: the later ones get keys of their own.
    StringMap<std::string> sources_by_key;
    for (QtMessage& message : messages) {
        // Qt tells apart messages by their disambiguating comment, so the key holds it wherever it is given: the
        // same message then has the same key in every file, whichever of its namesakes a file has.
        if (!message.disambiguation.empty())
            message.key = fmt::format("{} ({})", message.key, message.disambiguation);
        const auto [seen, is_new] = sources_by_key.try_emplace(message.key, message.source);
        if (!is_new && seen->second != message.source && !message.has_id) {
            std::string wanted = message.key;
            for (std::size_t n = 2; sources_by_key.contains(message.key); ++n)
                message.key = fmt::format("{}_{}", wanted, n);
            sources_by_key.emplace(message.key, message.source);
            context.warn(WarningCode::BundleValidation,
                         fmt::format("message '{}' differs from another of its context only in the blanks around its "
                                     "source text; it was given the key '{}'",
                                     wanted, message.key),
                         message.key);
        }
        std::optional<Pattern> value;
        if (message.numerus && !message.forms.empty()) {
            std::vector<Pattern> forms;
            for (const std::string& form : message.forms)
                forms.push_back(parse_qt_placeholders(form, true));
            if (auto plural =
                    make_positional_plural(FunctionCall{"NUMBER", {Variable{"n"}}}, std::move(forms), resource->locale))
                value = Pattern{{std::move(*plural)}};
        }
        if (!value)
            value = parse_qt_placeholders(is_blank(message.translation) ? message.source : message.translation,
                                          message.numerus);
        if (!message.context.empty())
            context.set_context(message.key, message.context);
        context.insert_imported_message(*resource, message.key, std::move(*value), message.comment);
    }
    // The source language's texts are each file's `<source>`, unless a file of that language says otherwise.
    if (!source_locale && !context.source_locale().empty())
        source_locale = context.source_locale();
    LocaleResource* source = source_locale ? context.borrowed_source_locale(*source_locale) : nullptr;
    if (!source || source->locale == file_locale)
        return ReaderOutcome{.locale = locale};
    for (QtMessage& message : messages) {
        Pattern text = parse_qt_placeholders(message.source, message.numerus);
        // A numerus message stays one in the source language, where one text serves every count.
        if (message.numerus)
            text = Pattern{{make_plural_select(FunctionCall{"NUMBER", {Variable{"n"}}},
                                               {{.key = VariantKey::identifier("other"), .value = std::move(text)}})}};
        context.insert_imported_message(*source, std::move(message.key), std::move(text), std::move(message.comment));
    }
    return ReaderOutcome{.locale = locale};
}

Result<ReaderOutcome> read_xliff(ReaderContext& context, std::string_view text, std::optional<std::string> locale,
                                 std::string_view part) {
    TRY_ASSIGN(const pugi::xml_document document, parse_xml(text));
    const bool own = is_studio_output(text);
    std::optional<std::string> source_language;
    std::optional<std::string> target_language = std::move(locale);
    LocaleCache locales(context);
    KeylessElements keyless(context, text);
    std::size_t files = 0;
    std::map<std::string, std::size_t> drafts;
    // A file of one domain of several ("validators.de.xlf" beside "messages.de.xlf") is a namespace of its own.
    const std::string domain = context.several_domains() ? xliff_domain_prefix(context.path()) : std::string();
    const auto take = [](std::optional<std::string>& into, pugi::xml_node node, const char* name) {
        if (auto value = attr_value(node, name))
            into = std::move(value);
    };
    // A target language that names no locale yields to the one the loader chose.
    const auto take_target = [&](pugi::xml_node node, const char* name) {
        if (auto declared = usable_locale(context, attr_value(node, name)))
            target_language = std::move(declared);
    };
    walk_xml(document, [&](pugi::xml_node node) {
        if (node.type() != pugi::node_element)
            return false;
        const std::string_view name = node.name();
        if (name == "xliff") {
            take(source_language, node, "srcLang");
            take_target(node, "trgLang");
        } else if (name == "file") {
            take(source_language, node, "source-language");
            take_target(node, "target-language");
            const char* original = node.attribute("original").value();
            ++files;
            context.set_part(fmt::format("{}{}", part, *original ? original : fmt::format("file {}", files)));
        } else if (name == "group") {
            return !read_plural_group(context, locales, node, own, domain, source_language, target_language);
        } else if (name == "trans-unit" || name == "unit") {
            auto key = attr_value(node, "id");
            if (!key)
                key = attr_value(node, "resname");
            XliffUnit unit = read_xliff_unit(node);
            if (!key) {
                if (!unit.source.empty() || !unit.target.empty())
                    keyless.report(node, "id");
                return false;
            }
            key = key_in_domain(context, domain, std::move(*key));
            std::optional<std::string> comment;
            if (!unit.notes.empty())
                comment = join(unit.notes, "\n");
            const auto add = [&](const std::optional<std::string>& language, const std::string& value,
                                 const std::optional<std::string>& note) {
                if (!language || value.empty())
                    return;
                if (LocaleResource* resource = locales.get(*language))
                    context.insert_imported_message(*resource, *key, parse_xliff_value(context, *key, value, own),
                                                    note);
            };
            context.set_source_copy(target_language && target_language != source_language);
            add(source_language, unit.source, comment);
            context.set_source_copy(false);
            if (!unit.target.empty() && target_language != source_language && is_draft_state(unit.state)) {
                // As a fuzzy catalogue entry: untranslated, showing its source text, the draft in its comment.
                ++drafts[unit.state];
                std::string draft = fmt::format("Draft ({}): {}", unit.state, unit.target);
                add(target_language, unit.source.empty() ? unit.target : unit.source,
                    comment ? *comment + "\n" + draft : draft);
            } else {
                add(target_language, unit.target, comment);
            }
            return false;
        }
        return true;
    });
    context.set_part(std::string(part));
    for (const auto& [state, count] : drafts)
        context.warn(WarningCode::MissingLocaleMessage,
                     fmt::format("{} {} in state '{}' in '{}' imported as untranslated, {} draft kept in {} comment",
                                 count, count == 1 ? "unit" : "units", state, display_path(context.path()),
                                 count == 1 ? "its" : "each", count == 1 ? "the" : "its"));
    return ReaderOutcome{.declared_source_locale = source_language};
}

Result<ReaderOutcome> import_xliff_str(ReaderContext& context) {
    return read_xliff(context, context.text(), context.locale(), {});
}

Result<ReaderOutcome> import_resx_or_resw(ReaderContext& context) {
    LocaleResource* resource = context.loader_locale();
    if (!resource)
        return ReaderOutcome{};
    TRY_ASSIGN(const pugi::xml_document document, parse_xml(context.text()));
    KeylessElements keyless(context, context.text());
    walk_xml(document, [&](pugi::xml_node node) {
        if (!is_local_element(node, "data"))
            return node.type() == pugi::node_element;
        const auto name = attr_value(node, "name");
        // Resources of other types (files, images) and the form designer's own entries (">>button.Name") are no
        // translatable text.
        if (node.attribute("type") || node.attribute("mimetype") || (name && name->starts_with(">>")))
            return false;
        if (!name || is_blank(*name)) {
            for (pugi::xml_node child : node.children())
                if (is_local_element(child, "value")) {
                    keyless.report(node, "name");
                    break;
                }
            return false;
        }
        std::optional<std::string> value;
        std::optional<std::string> comment;
        for (pugi::xml_node child : node.children()) {
            if (is_local_element(child, "value") && !written_self_closing(child, context.text()))
                value = xml_inner_text(child);
            else if (is_local_element(child, "comment"))
                comment = clean_comment(std::string_view(xml_inner_text(child)));
        }
        if (value)
            context.insert_imported_message(*resource, *name, context.parse_dotnet(*name, *value), std::move(comment));
        return false;
    });
    return ReaderOutcome{};
}

Result<ReaderOutcome> import_wix_wxl(ReaderContext& context) {
    TRY_ASSIGN(const pugi::xml_document document, parse_xml(context.text()));
    std::optional<std::string> culture = context.locale();
    struct Entry {
        std::string id;
        std::string text;
        std::optional<std::string> comment;
    };
    std::vector<Entry> entries;
    PendingComment pending;
    KeylessElements keyless(context, context.text());
    walk_xml(document, [&](pugi::xml_node node) {
        if (node.type() == pugi::node_comment)
            pending.see(node);
        if (node.type() != pugi::node_element)
            return false;
        if (is_element(node, "WixLocalization")) {
            if (auto declared = usable_locale(context, attr_value(node, "Culture")))
                culture = std::move(declared);
            return true;
        }
        if (!is_element(node, "String"))
            return true;
        if (auto id = attr_value(node, "Id")) {
            std::string text = node.first_child() ? xml_inner_text(node) : node.attribute("Value").value();
            entries.push_back({std::move(*id), std::move(text), pending.take()});
        } else if (node.first_child() || node.attribute("Value")) {
            keyless.report(node, "Id");
        }
        return false;
    });
    LocaleResource* resource = culture ? context.get_or_create_locale(*culture) : nullptr;
    if (resource)
        for (Entry& entry : entries)
            context.insert_imported_message(*resource, entry.id, parse_installer_pattern(entry.text),
                                            std::move(entry.comment));
    return ReaderOutcome{.locale = culture};
}

Result<ReaderOutcome> import_wpf_xaml(ReaderContext& context) {
    LocaleResource* resource = context.loader_locale();
    if (!resource)
        return ReaderOutcome{};
    TRY_ASSIGN(const pugi::xml_document document, parse_xml(context.text()));
    PendingComment pending;
    KeylessElements keyless(context, context.text());
    walk_xml(document, [&](pugi::xml_node node) {
        if (node.type() == pugi::node_comment)
            pending.see(node);
        if (!is_local_element(node, "String"))
            return node.type() == pugi::node_element;
        auto key = attr_value(node, "x:Key");
        if (!key)
            key = attr_value(node, "Key");
        if (written_self_closing(node, context.text()))
            return false;
        if (!key) {
            keyless.report(node, "x:Key");
            return false;
        }
        std::string text = xml_inner_text(node);
        // "{}" escapes a text that begins with a brace.
        if (text.starts_with("{}"))
            text.erase(0, 2);
        // A value that .NET's formatting would refuse is never formatted, so its braces are text: so the writer
        // leaves them in a message without arguments.
        Pattern pattern =
            is_composite_format(text) ? context.parse_dotnet(*key, text) : Pattern{{Text{std::move(text)}}};
        context.insert_imported_message(*resource, std::move(*key), std::move(pattern), pending.take());
        return false;
    });
    return ReaderOutcome{};
}

} // namespace tarvelin
