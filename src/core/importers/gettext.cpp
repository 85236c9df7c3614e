#include "base/ordered_map.h"
#include "base/text.h"
#include "base/utf8.h"
#include "core/importers/placeholders.h"
#include "core/importers/plural_formula.h"
#include "core/importers/po_catalog.h"
#include "core/importers/readers.h"
#include "core/status/fingerprint.h"
#include "core/status/plural_category.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace tarvelin {
namespace {

std::optional<std::string> po_comment(const PoEntry& entry) {
    const auto extracted = clean_comment(entry.extracted_comment);
    const auto translator = clean_comment(entry.translator_comment);
    if (extracted && translator && *extracted != *translator)
        return *extracted + "\n" + *translator;
    return extracted ? extracted : translator;
}

/// Which form of a plural entry serves which plural category of the catalogue's locale.
struct FormLayout {
    /// Each category that a form serves, and that form's index, in the order zero, one, two, few, many, other; none
    /// when the header gives no rule that reads, and the forms are taken by position.
    std::optional<std::vector<std::pair<std::string_view, std::size_t>>> by_category{};
    /// Forms that no category reaches, which gettext shows for no number a program counts.
    std::vector<std::size_t> unreached{};
};

/// The layout the header's `Plural-Forms` rule gives, each doubt about it reported once for the file.
FormLayout form_layout(ReaderContext& context, const PoCatalog& catalog, const LanguageId& locale) {
    const auto header = catalog.header_field("Plural-Forms");
    if (!header)
        return {};
    const auto formula = PluralFormula::parse(*header);
    if (!formula) {
        context.warn(WarningCode::SyntaxError,
                     fmt::format("the Plural-Forms rule of '{}' could not be read ({}); plural forms were taken in "
                                 "the order of {}'s categories",
                                 display_path(context.path()), formula.error(), locale.tag()));
        return {};
    }
    const PluralFormCategories served = plural_form_categories(*formula, locale);
    FormLayout layout{.by_category = std::vector<std::pair<std::string_view, std::size_t>>{}};
    for (const std::string_view category : plural_categories(locale))
        for (std::size_t form = 0; form < served.categories.size(); ++form)
            if (std::ranges::find(served.categories[form], category) != served.categories[form].end())
                layout.by_category->emplace_back(category, form);
    for (std::size_t form = 0; form < served.categories.size(); ++form)
        if (served.categories[form].empty())
            layout.unreached.push_back(form);
    for (const auto& [category, form] : served.split)
        context.warn(WarningCode::UnsupportedSelector,
                     fmt::format("the Plural-Forms rule of '{}' gives the numbers of category '{}' of {} several "
                                 "forms; form {} serves it",
                                 display_path(context.path()), category, locale.tag(), form));
    return layout;
}

/// How a catalogue keys and writes its messages: as gettext has it, by source text with printf's placeholders, or
/// as the studio's own catalogues do, by key in `msgctxt` with `{name}` placeholders.
struct PoDialect {
    bool own = false;

    std::string key(const PoEntry& entry) const {
        if (own && entry.msgctxt && !is_blank(*entry.msgctxt))
            return *entry.msgctxt;
        if (entry.msgctxt && !entry.msgctxt->empty())
            return fmt::format("{}.{}", *entry.msgctxt, entry.msgid);
        return entry.msgid;
    }

    Pattern text(std::string_view text) const { return own ? parse_brace_pattern(text) : parse_printf_pattern(text); }

    /// What the program asks for the entry by, where that is not the key: its context and `msgid`, and a plural's
    /// `msgid_plural`, joined as a compiled catalogue joins them.
    std::optional<std::string> file_key(const PoEntry& entry) const {
        if (own)
            return std::nullopt;
        std::string key = entry.msgctxt ? *entry.msgctxt + '\x04' + entry.msgid : entry.msgid;
        if (entry.msgid_plural)
            key.append(1, '\0').append(*entry.msgid_plural);
        return key;
    }

    /// The counted variable: gettext counts its first printf argument, the studio the first variable it names.
    std::string counted(const std::vector<Pattern>& forms) const {
        if (own)
            for (const Pattern& form : forms)
                if (const auto found = std::ranges::find_if(
                        form.elements, [](const PatternElement& e) { return std::holds_alternative<Variable>(e); });
                    found != form.elements.end())
                    return std::get<Variable>(*found).name;
        return own ? "count" : "arg1";
    }

    /// The translated forms as one plural, each serving the categories `layout` gives it; none when every form is
    /// blank.
    std::optional<Pattern> plural(const std::vector<std::string>& texts, const LanguageId& locale,
                                  const FormLayout& layout) const {
        std::vector<Pattern> forms;
        for (const std::string_view text : texts)
            forms.push_back(this->text(text));
        FunctionCall selector{.name = "NUMBER", .args = {Variable{counted(forms)}}};
        if (!layout.by_category) {
            auto select = make_positional_plural(std::move(selector), std::move(forms), locale);
            return select ? std::optional(Pattern{{std::move(*select)}}) : std::nullopt;
        }
        if (std::ranges::all_of(forms, is_blank_pattern))
            return std::nullopt;
        std::vector<SelectVariant> variants;
        for (const auto& [category, form] : *layout.by_category)
            if (form < forms.size())
                variants.push_back({.key = VariantKey::identifier(std::string(category)), .value = forms[form]});
        if (variants.empty())
            return std::nullopt;
        return Pattern{{make_plural_select(std::move(selector), std::move(variants))}};
    }

    /// What gettext shows without a translation: the singular for 1, the plural for every other number.
    Pattern source_plural(const PoEntry& entry) const {
        std::vector<Pattern> forms{text(entry.msgid), text(entry.msgid_plural.value_or(entry.msgid))};
        FunctionCall selector{.name = "NUMBER", .args = {Variable{counted(forms)}}};
        return Pattern{{make_plural_select(std::move(selector),
                                           {{.key = VariantKey::identifier("one"), .value = std::move(forms[0])},
                                            {.key = VariantKey::identifier("other"), .value = std::move(forms[1])}})}};
    }

    /// The pattern of one translated entry; an untranslated one shows its source text.
    Pattern pattern(const PoEntry& entry, const LanguageId& locale, const FormLayout& layout) const {
        if (!entry.plural_strings.empty() || entry.msgid_plural) {
            if (auto translated = plural(entry.plural_strings, locale, layout))
                return std::move(*translated);
            if (entry.msgid_plural)
                return source_plural(entry);
        }
        return text(entry.msgstr.empty() ? entry.msgid : entry.msgstr);
    }

    /// The entry as its source language says it: the `msgid`, and `msgid_plural` for every number but 1.
    Pattern source(const PoEntry& entry) const { return entry.msgid_plural ? source_plural(entry) : text(entry.msgid); }
};

/// The catalogue's entries with text: a string's octal and hex escapes may give bytes that form no UTF-8, which
/// become U+FFFD, each entry so mended reported.
std::vector<PoEntry> entries_as_text(ReaderContext& context, PoCatalog& catalog) {
    std::vector<PoEntry> entries;
    entries.reserve(catalog.entries.size());
    for (PoEntry& entry : catalog.entries) {
        if (entry.msgid.empty())
            continue;
        bool mended = false;
        const auto mend = [&](std::string& text) {
            if (is_valid_utf8(text))
                return;
            text = to_utf8_lossy(text);
            mended = true;
        };
        mend(entry.translator_comment);
        mend(entry.extracted_comment);
        if (entry.msgctxt)
            mend(*entry.msgctxt);
        mend(entry.msgid);
        if (entry.msgid_plural)
            mend(*entry.msgid_plural);
        mend(entry.msgstr);
        for (std::string& form : entry.plural_strings)
            mend(form);
        if (mended) {
            const std::string key = PoDialect{}.key(entry);
            context.warn(
                WarningCode::SyntaxError,
                fmt::format("entry '{}' escapes bytes that are not UTF-8; they were replaced with U+FFFD", key), key,
                entry.line);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

/// The keys of a catalogue's entries, two entries never given one: "menu.Open" is both the entry "Open" in the context
/// "menu" and the entry "menu.Open" without one, so the later gets a key of its own, with a word.
class DistinctKeys {
public:
    std::string take(ReaderContext& context, std::string key, const PoEntry& entry) {
        std::string identity = entry.msgctxt ? "\x01" + *entry.msgctxt : std::string();
        identity += '\x04';
        identity += entry.msgid;
        const auto [seen, is_new] = identities_.try_emplace(key, identity);
        if (is_new || seen->second == identity)
            return key;
        std::string given = key;
        for (std::size_t n = 2; identities_.contains(given); ++n)
            given = fmt::format("{}_{}", key, n);
        identities_.emplace(given, std::move(identity));
        context.warn(WarningCode::BundleValidation,
                     fmt::format("entry '{}' has the key of an earlier entry with another context; it was given the "
                                 "key '{}'",
                                 key, given),
                     given, entry.line);
        return given;
    }

private:
    StringMap<std::string> identities_;
};

/// A fuzzy entry's draft leaves its strings for its comment, so that the entry reads as untranslated and the draft
/// stays in sight without ever shipping as a translation.
std::optional<std::string> set_draft_aside(PoEntry& entry, std::optional<std::string> comment) {
    std::string draft;
    const auto take = [&](std::string& text) {
        if (is_blank(text))
            return;
        if (!draft.empty())
            draft += '\n';
        draft += std::exchange(text, {});
    };
    take(entry.msgstr);
    for (std::string& form : entry.plural_strings)
        take(form);
    if (draft.empty())
        return comment;
    std::string note = "Fuzzy draft: " + draft;
    return comment ? *comment + "\n" + note : note;
}

/// Whether the catalogue came from our own writer, whose texts hold `{name}` placeholders and whose contexts are keys.
bool is_own_catalogue(const PoCatalog& catalog) {
    return catalog.header_field("Project-Id-Version").value_or("").starts_with("tarvelin") ||
           contains(ascii_lower(catalog.header_comment), "generated by tarvelin");
}

} // namespace

Result<ReaderOutcome> import_gettext_po(ReaderContext& context) {
    auto catalog = parse_po_catalog(context.text());
    if (!catalog)
        return fail(TarvelinError::invalid_config(
            fmt::format("failed to parse PO file {}: {}", display_path(context.path()), catalog.error())));
    // An empty or unusable "Language" yields to the locale the loader chose.
    std::optional<std::string> used;
    LocaleResource* resource = nullptr;
    if (auto declared = catalog->header_field("Language"); declared && !declared->empty()) {
        resource = context.get_or_create_locale(*declared);
        if (resource)
            used = std::move(declared);
    }
    if (!resource) {
        used = context.locale();
        resource = context.loader_locale();
    }
    if (!resource)
        return ReaderOutcome{.locale = std::move(used)};
    const LanguageId locale = resource->locale;
    const PoDialect dialect{is_own_catalogue(*catalog)};
    const FormLayout layout = form_layout(context, *catalog, locale);
    std::vector<std::size_t> dropped_forms(layout.unreached.size());
    std::size_t drafts = 0;
    std::vector<PoEntry> entries = entries_as_text(context, *catalog);
    std::vector<std::string> keys;
    keys.reserve(entries.size());
    DistinctKeys distinct;
    for (PoEntry& entry : entries) {
        keys.push_back(distinct.take(context, dialect.key(entry), entry));
        if (auto file_key = dialect.file_key(entry))
            context.set_file_key(keys.back(), std::move(*file_key));
        std::optional<std::string> comment = po_comment(entry);
        if (entry.fuzzy) {
            comment = set_draft_aside(entry, comment);
            ++drafts;
        }
        for (std::size_t i = 0; i < layout.unreached.size(); ++i)
            dropped_forms[i] += layout.unreached[i] < entry.plural_strings.size() &&
                                !is_blank(entry.plural_strings[layout.unreached[i]]);
        // The resource may move when another locale is created; there is none here.
        context.insert_imported_message(*resource, keys.back(), dialect.pattern(entry, locale, layout),
                                        std::move(comment));
    }
    for (std::size_t i = 0; i < layout.unreached.size(); ++i)
        context.warn(WarningCode::UnsupportedSelector,
                     fmt::format("form {} of the Plural-Forms rule of '{}' serves no plural category of {}; its text "
                                 "in {} {} was dropped",
                                 layout.unreached[i], display_path(context.path()), locale.tag(), dropped_forms[i],
                                 dropped_forms[i] == 1 ? "entry" : "entries"));
    if (drafts > 0)
        context.warn(WarningCode::MissingLocaleMessage,
                     fmt::format("{} {} marked fuzzy in '{}' imported as untranslated, {} draft kept in {} comment",
                                 drafts, drafts == 1 ? "entry" : "entries", display_path(context.path()),
                                 drafts == 1 ? "its" : "each", drafts == 1 ? "the" : "its"));
    // The `msgid`s are the source language's texts, unless a file of that language says otherwise.
    const std::string source_locale = context.source_locale();
    LocaleResource* source = source_locale.empty() ? nullptr : context.borrowed_source_locale(source_locale);
    if (!source || source->locale == locale)
        return ReaderOutcome{.locale = std::move(used)};
    context.set_source_copy(true);
    for (std::size_t i = 0; i < entries.size(); ++i)
        context.insert_imported_message(*source, keys[i], dialect.source(entries[i]), po_comment(entries[i]));
    context.set_source_copy(false);
    return ReaderOutcome{.locale = std::move(used)};
}

Result<ReaderOutcome> import_gettext_pot(ReaderContext& context) {
    auto catalog = parse_po_catalog(context.text());
    if (!catalog)
        return fail(TarvelinError::invalid_config(
            fmt::format("failed to parse .pot {}: {}", display_path(context.path()), catalog.error())));
    LocaleResource* resource = context.loader_locale();
    if (!resource)
        return ReaderOutcome{};
    const bool own = is_own_catalogue(*catalog);
    DistinctKeys distinct;
    for (const PoEntry& entry : entries_as_text(context, *catalog)) {
        if (!own) {
            // A foreign template is keyed like its catalogues, so that its source texts meet their translations.
            std::string key = distinct.take(context, PoDialect{}.key(entry), entry);
            context.set_file_key(key, *PoDialect{}.file_key(entry));
            context.insert_imported_message(*resource, std::move(key), PoDialect{}.source(entry), po_comment(entry));
            continue;
        }
        std::string key = entry.msgctxt && !is_blank(*entry.msgctxt) ? *entry.msgctxt : entry.msgid;
        std::optional<std::string_view> comment;
        if (!is_blank(entry.extracted_comment))
            comment = entry.extracted_comment;
        else if (!is_blank(entry.translator_comment))
            comment = entry.translator_comment;
        Pattern pattern;
        if (entry.msgid_plural)
            pattern.elements.push_back(
                Select{.selector = Variable{"count"},
                       .variants = {{.key = VariantKey::identifier("one"), .value = parse_brace_pattern(entry.msgid)},
                                    {.key = VariantKey::identifier("other"),
                                     .is_default = true,
                                     .value = parse_brace_pattern(*entry.msgid_plural)}}});
        else
            pattern = parse_brace_pattern(entry.msgid);
        context.insert_imported_message(*resource, std::move(key), std::move(pattern),
                                        comment ? std::optional<std::string>(*comment) : std::nullopt);
    }
    return ReaderOutcome{};
}

} // namespace tarvelin
