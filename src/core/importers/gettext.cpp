#include "base/text.h"
#include "base/utf8.h"
#include "core/importers/placeholders.h"
#include "core/importers/po_catalog.h"
#include "core/importers/readers.h"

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

    /// The forms as one plural: gettext counts its first printf argument, the studio the first variable it names.
    Pattern plural(std::vector<std::string_view> texts, const LanguageId& locale) const {
        std::vector<Pattern> forms;
        for (const std::string_view text : texts)
            forms.push_back(this->text(text));
        std::string counted = "arg1";
        if (own) {
            counted = "count";
            for (const Pattern& form : forms)
                if (const auto found = std::ranges::find_if(
                        form.elements, [](const PatternElement& e) { return std::holds_alternative<Variable>(e); });
                    found != form.elements.end()) {
                    counted = std::get<Variable>(*found).name;
                    break;
                }
        }
        auto select = make_positional_plural(FunctionCall{.name = "NUMBER", .args = {Variable{std::move(counted)}}},
                                             std::move(forms), locale);
        return select ? Pattern{{std::move(*select)}} : Pattern{};
    }

    /// The pattern of one translated entry; an untranslated one shows its source text.
    Pattern pattern(const PoEntry& entry, const LanguageId& locale) const {
        if (!entry.plural_strings.empty()) {
            Pattern translated = plural({entry.plural_strings.begin(), entry.plural_strings.end()}, locale);
            if (!translated.elements.empty())
                return translated;
            Pattern source = plural({entry.msgid, entry.msgid_plural.value_or(entry.msgid)}, locale);
            if (!source.elements.empty())
                return source;
        }
        return text(entry.msgstr.empty() ? entry.msgid : entry.msgstr);
    }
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
    std::size_t drafts = 0;
    for (PoEntry& entry : entries_as_text(context, *catalog)) {
        std::optional<std::string> comment = po_comment(entry);
        if (entry.fuzzy) {
            comment = set_draft_aside(entry, std::move(comment));
            ++drafts;
        }
        // The resource may move when another locale is created; there is none here.
        context.insert_imported_message(*resource, dialect.key(entry), dialect.pattern(entry, locale),
                                        std::move(comment));
    }
    if (drafts > 0)
        context.warn(WarningCode::MissingLocaleMessage,
                     fmt::format("{} {} marked fuzzy in '{}' imported as untranslated, {} draft kept in {} comment",
                                 drafts, drafts == 1 ? "entry" : "entries", display_path(context.path()),
                                 drafts == 1 ? "its" : "each", drafts == 1 ? "the" : "its"));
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
    const LanguageId locale = resource->locale;
    for (const PoEntry& entry : entries_as_text(context, *catalog)) {
        if (!own) {
            // A foreign template is keyed like its catalogues, so that its source texts meet their translations.
            PoEntry source = entry;
            source.plural_strings.clear();
            if (entry.msgid_plural)
                source.plural_strings = {entry.msgid, *entry.msgid_plural};
            source.msgstr.clear();
            context.insert_imported_message(*resource, PoDialect{}.key(entry), PoDialect{}.pattern(source, locale),
                                            po_comment(entry));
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
