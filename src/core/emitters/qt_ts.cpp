#include "base/ordered_map.h"
#include "base/text.h"
#include "base/utf8.h"
#include "core/emitters/plural_forms.h"
#include "core/emitters/qt_message.h"
#include "core/emitters/writers.h"
#include "core/emitters/xml_file.h"

#include <algorithm>
#include <optional>
#include <span>
#include <tuple>
#include <unordered_map>

namespace tarvelin {
namespace {

/// The places of a context's messages among the locale's, as ranges [begin, end): a context holds the messages of a
/// file, which follow each other, and in id mode every message, some 2 MB of places a locale of 300,000 keys.
using Members = std::vector<std::pair<std::size_t, std::size_t>>;
using Contexts = OrderedMap<std::string, Members>;

/// Calls `visit` with the place of each of a context's messages, in order.
template <class Visit>
void for_each_member(const Members& members, const Visit& visit) {
    for (const auto& [begin, end] : members) {
        for (std::size_t i = begin; i < end; ++i)
            visit(i);
    }
}

std::string qt_locale_code(const LanguageId& locale) {
    return replace_all(locale.tag(), "-", "_");
}

/// The name that builds before gave a locale's files: the one `QTranslator::load(QLocale(tag))` finds alone, unless
/// another locale of the project comes to that name too, which then stays as the tag writes it.
std::string qt_name_alone(const ProjectCatalog& catalog, const LanguageId& locale) {
    std::string name = qt_locale_name(locale);
    const std::string written = qt_locale_code(locale);
    if (name == written)
        return name;
    const bool shared = std::ranges::any_of(catalog.locales, [&](const LocaleResource& other) {
        return other.locale != locale && qt_locale_name(other.locale) == name;
    });
    return shared ? written : name;
}

/// A locale's Qt file: its stem, and the locale whose file `QTranslator::load(QLocale(tag))` finds instead, when
/// QLocale cannot tell the two apart.
struct QtFileName {
    std::string stem;
    /// The stem that builds before gave it.
    std::string alone;
    std::optional<LanguageId> found_instead;
};
using QtFileNames = std::vector<QtFileName>;

/// The stem of each locale's files, by the locale's place in the catalog. QTranslator tries every name of a locale's
/// lookup in turn and takes the first file there, so "pt.qm" wins over "pt_BR.qm" for pt-BR: a locale keeps the
/// name it had where no other file comes before it, and takes the first of its lookup where one does.
QtFileNames qt_file_names(const ProjectCatalog& catalog) {
    const std::size_t count = catalog.locales.size();
    std::vector<std::vector<std::string>> lookups(count);
    QtFileNames names(count);
    // Of locales that QLocale takes for one, the one that QTranslator gets: a language by its current code over an
    // older one ("he" over "iw"), then the one that says more of what QLocale reads ("pt-BR" over "pt"), then one
    // without a variant, which QLocale drops.
    std::vector<std::tuple<bool, int, bool>> claims(count);
    for (std::size_t i = 0; i < count; ++i) {
        const LanguageId& locale = catalog.locales[i].locale;
        lookups[i] = qt_lookup_names(locale);
        names[i].alone = qt_name_alone(catalog, locale);
        const std::string name = qt_locale_name(locale);
        claims[i] = {name.substr(0, name.find('_')) == locale.language(),
                     int(!locale.script().empty()) + int(!locale.region().empty()), locale.variants().empty()};
    }
    const auto outranks = [&](std::size_t a, std::size_t b) {
        return claims[a] != claims[b] ? claims[a] > claims[b] : catalog.locales[a].locale < catalog.locales[b].locale;
    };
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t taken_by = i;
        for (std::size_t other = 0; other < count; ++other) {
            if (lookups[other].front() == lookups[i].front() && outranks(other, taken_by))
                taken_by = other;
        }
        names[i].stem = names[i].alone;
        if (taken_by != i) {
            names[i].found_instead = catalog.locales[taken_by].locale;
            continue;
        }
        const auto own = std::ranges::find(lookups[i], names[i].alone);
        const bool preceded = std::any_of(lookups[i].begin(), own, [&](const std::string& lookup) {
            return std::ranges::find(names, lookup, &QtFileName::alone) != names.end();
        });
        if (own == lookups[i].end() || preceded)
            names[i].stem = lookups[i].front();
    }
    return names;
}

/// Tells what QTranslator makes of a locale whose file Qt does not find or whose plurals it does not know.
void warn_unserved_locale(LocaleOutput& locale, const QtFileName& name) {
    if (!qt_has_locale(locale.locale()))
        locale.warn(WarningCode::UnservedLocale,
                    fmt::format("QLocale knows no language '{}', so QTranslator::load(QLocale) finds no file for it: "
                                "an app loads {}.qm by its name{}",
                                locale.locale().language(), name.stem,
                                qt_numbers_forms(locale.locale())
                                    ? ""
                                    : ", and lrelease gives its plurals one form, the text of 'other'"));
    else if (name.found_instead)
        locale.warn(WarningCode::UnservedLocale,
                    fmt::format("'{}' is written as {}.ts, but QLocale takes it for {}, another locale of the "
                                "project: QTranslator::load(QLocale) finds the file of {}",
                                locale.tag(), name.stem, name.found_instead->tag(), name.found_instead->tag()));
}

/// The stem of the message's source file, unless that only names a locale.
std::string resolve_context_name(const EntryContext& entry, const LanguageId& source, const LanguageId& current) {
    const std::string stem = std::filesystem::path(entry.entry().message->span.file.value_or("")).stem().string();
    const std::string_view name = trim(stem);
    const auto names_locale = [&](const LanguageId& locale) {
        return equals_ignoring_ascii_case(name, locale.tag()) ||
               equals_ignoring_ascii_case(name, qt_locale_code(locale)) ||
               equals_ignoring_ascii_case(name, qt_locale_name(locale));
    };
    if (name.empty() || !is_valid_utf8(name) || name == "<memory>" || names_locale(source) || names_locale(current))
        return "messages";
    return xml_safe(name, entry.muted());
}

/// The messages of each context, by their place among the locale's: contexts in the order they first appear.
Contexts group_messages(const TargetOutput& output, LocaleOutput& locale, const EntryPairs& pairs, bool context_mode) {
    Contexts contexts;
    std::string context;
    if (!context_mode)
        contexts[context];

    const SpanInfo* named_for = nullptr;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const FlattenedEntry& entry = pairs[i].entry();
        if (context_mode && (!named_for || named_for->file != entry.message->span.file)) {
            context = resolve_context_name(locale.context_for(entry), output.catalog().source_locale, locale.locale());
            named_for = &entry.message->span;
        }
        Members& members = contexts[context];
        if (!members.empty() && members.back().second == i)
            ++members.back().second;
        else
            members.emplace_back(i, i + 1);
    }
    return contexts;
}

/// Per message, whether its comment must tell it apart: without ids Qt finds a message by its source text, and tells
/// equal ones of a context apart by their comment.
std::vector<bool> shares_source(const Contexts& contexts, const PrintedItems<PreparedMessage>& messages) {
    std::vector<bool> shares(messages.size());
    for (const auto& [_, members] : contexts) {
        std::unordered_map<std::string_view, std::size_t> uses_of_source;
        for_each_member(members, [&](std::size_t i) { ++uses_of_source[messages[i].source]; });
        for_each_member(members, [&](std::size_t i) { shares[i] = uses_of_source[messages[i].source] > 1; });
    }
    return shares;
}

/// A message text as the content of its element: a control character that XML cannot hold is Qt's `<byte>` element,
/// which lrelease reads as that character.
std::string ts_content(std::string_view text) {
    std::string content;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r')
            continue;
        content += escape_xml_text(text.substr(copied, i - copied));
        content += fmt::format(R"(<byte value="x{:x}"/>)", c);
        copied = i + 1;
    }
    return content + escape_xml_text(text.substr(copied));
}

void write_translation(XmlWriter& xml, const PreparedMessage& message) {
    xml.start("translation", message.is_finished ? XmlAttributes{} : XmlAttributes{{"type", "unfinished"}});
    if (message.is_numerus) {
        for (const std::string& form : message.translation)
            xml.raw_element("numerusform", ts_content(form));
    } else {
        xml.raw_text(ts_content(message.translation.front()));
    }
    xml.end();
}

/// The message's element, inside its context's.
std::string print_message(const PreparedMessage& message, bool context_mode, bool shares_source) {
    XmlWriter xml = XmlWriter::fragment("  ", 2);
    XmlAttributes attributes;
    if (!context_mode)
        attributes.emplace_back("id", message.id);
    if (message.is_numerus)
        attributes.emplace_back("numerus", "yes");
    xml.start("message", attributes);
    xml.raw_element("source", ts_content(message.source));
    if (shares_source)
        xml.text_element("comment", message.id);
    if (message.extracomment)
        xml.text_element("extracomment", *message.extracomment);
    write_translation(xml, message);
    xml.end();
    return std::move(xml).finish();
}

/// Adds the locale's file. Its messages are prepared, then printed, side by side; their contexts are made in the
/// messages' order between the two.
void add_ts_file(const TargetOutput& output, LocaleOutput& locale, const QtFileNames& names, bool context_mode) {
    const EntryPairs pairs = output.pair_with_source(locale);
    const auto edited = [&](std::size_t i) { return locale.edited(pairs[i]); };
    const PrintedItems<PreparedMessage>& messages = locale.print_unless_kept(
        pairs.size(),
        [&](std::size_t i, const LocaleOutput::Run& run) {
            return prepare_message(pairs[i].entry(), pairs[i].translation, run);
        },
        edited);
    const Contexts contexts = group_messages(output, locale, pairs, context_mode);
    const std::vector<bool> shares = context_mode ? shares_source(contexts, messages) : std::vector<bool>(pairs.size());
    // Whether a message shares its source text depends on the others of its context, whose source texts stay but for
    // those of the messages that the source lacks, which are their translations.
    bool shares_edited = false;
    for (std::size_t i = 0; context_mode && !shares_edited && i < pairs.size(); ++i)
        shares_edited = !pairs[i].source && edited(i);
    const PrintedItems<std::string>& printed = locale.print_unless_kept(
        pairs.size(),
        [&](std::size_t i, const LocaleOutput::Run&) { return print_message(messages[i], context_mode, shares[i]); },
        [&](std::size_t i) { return shares_edited || edited(i); });

    const QtFileName& name = names[locale.index()];
    warn_unserved_locale(locale, name);
    XmlWriter xml = start_xml_file(output);
    xml.raw_line("<!DOCTYPE TS>");
    // The file's name is Qt's, the language the project's, which lrelease reads the same and an import keeps.
    xml.start("TS", {{"version", "2.1"},
                     {"language", qt_locale_code(locale.locale())},
                     {"sourcelanguage", qt_locale_code(output.catalog().source_locale)}});
    // Each context's markup up to its messages, which are printed where the file is written.
    std::vector<std::pair<std::string, Members>> parts;
    std::size_t size = 0;
    for (const std::string& message : printed)
        size += message.size();
    for (const auto& [name, members] : contexts) {
        xml.start("context");
        xml.text_element("name", name);
        size += parts.emplace_back(xml.take_written(), members).first.size();
        xml.end();
    }
    std::string tail = std::move(xml).finish();
    size += tail.size();
    TextPrinter print = [parts = std::move(parts), messages = locale.shared(printed),
                         tail = std::move(tail)](const TextSink& sink) {
        for (const auto& [markup, members] : parts) {
            sink(markup);
            for_each_member(members, [&](std::size_t i) { sink((*messages)[i]); });
        }
        sink(tail);
    };
    locale.add_file(name.stem + ".ts", std::move(print), size);
}

} // namespace

TargetCompileResult emit_qt_ts(const ProjectCatalog& catalog, const TargetConfig& target, const LocaleSelection& only) {
    const bool context_mode = target.format == TargetFormat::QtTsContext;
    TargetOutput output(catalog, target, only);
    const QtFileNames names = qt_file_names(catalog);
    TargetCompileResult result =
        output.write_locales([&](LocaleOutput& locale) { add_ts_file(output, locale, names, context_mode); });
    // Older builds named a file as its tag writes it, and then as QLocale names the locale alone.
    for (std::size_t i = 0; i < catalog.locales.size(); ++i) {
        for (const std::string& older : {qt_locale_code(catalog.locales[i].locale), names[i].alone}) {
            const std::filesystem::path file = older + ".ts";
            if (older != names[i].stem && std::ranges::find(result.superseded, file) == result.superseded.end())
                result.superseded.push_back(file);
        }
    }
    return result;
}

} // namespace tarvelin
