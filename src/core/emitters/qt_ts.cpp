#include "base/ordered_map.h"
#include "base/text.h"
#include "base/utf8.h"
#include "core/emitters/qt_message.h"
#include "core/emitters/writers.h"
#include "core/emitters/xml_file.h"

namespace tarvelin {
namespace {

using Contexts = OrderedMap<std::string, std::vector<PreparedMessage>>;

std::string qt_locale_code(const LanguageId& locale) {
    return replace_all(locale.tag(), "-", "_");
}

/// The stem of the message's source file, unless that only names a locale.
std::string resolve_context_name(const EntryContext& entry, const LanguageId& source, const LanguageId& current) {
    const std::string stem = std::filesystem::path(entry.entry().message->span.file.value_or("")).stem().string();
    const std::string_view name = trim(stem);
    const auto names_locale = [&](const LanguageId& locale) {
        return equals_ignoring_ascii_case(name, locale.tag()) ||
               equals_ignoring_ascii_case(name, qt_locale_code(locale));
    };
    if (name.empty() || !is_valid_utf8(name) || name == "<memory>" || names_locale(source) || names_locale(current))
        return "messages";
    return xml_safe(name, entry.muted());
}

Contexts group_messages(const TargetOutput& output, LocaleOutput& locale, bool context_mode) {
    Contexts contexts;
    std::string context;
    if (!context_mode)
        contexts[context];

    const SpanInfo* named_for = nullptr;
    for (const auto& [source, translation] : output.pair_with_source(locale)) {
        const FlattenedEntry& entry = source ? *source : *translation;
        if (context_mode && (!named_for || named_for->file != entry.message->span.file)) {
            context = resolve_context_name(locale.context_for(entry), output.catalog().source_locale, locale.locale());
            named_for = &entry.message->span;
        }
        contexts[context].push_back(prepare_message(entry, translation, locale));
    }
    return contexts;
}

void write_translation(XmlWriter& xml, const PreparedMessage& message) {
    xml.start("translation", message.is_finished ? XmlAttributes{} : XmlAttributes{{"type", "unfinished"}});
    if (message.is_numerus) {
        for (const std::string& form : message.translation)
            xml.text_element("numerusform", form);
    } else {
        xml.text(message.translation.front());
    }
    xml.end();
}

void write_context(XmlWriter& xml, std::string_view name, const std::vector<PreparedMessage>& messages,
                   bool context_mode) {
    // Without ids Qt finds a message by its source text, and tells equal ones apart by their comment.
    std::unordered_map<std::string_view, std::size_t> uses_of_source;
    if (context_mode) {
        for (const PreparedMessage& message : messages)
            ++uses_of_source[message.source];
    }

    xml.start("context");
    xml.text_element("name", name);
    for (const PreparedMessage& message : messages) {
        XmlAttributes attributes;
        if (!context_mode)
            attributes.emplace_back("id", message.id);
        if (message.is_numerus)
            attributes.emplace_back("numerus", "yes");
        xml.start("message", attributes);
        xml.text_element("source", message.source);
        if (context_mode && uses_of_source[message.source] > 1)
            xml.text_element("comment", message.id);
        if (message.extracomment)
            xml.text_element("extracomment", *message.extracomment);
        write_translation(xml, message);
        xml.end();
    }
    xml.end();
}

} // namespace

TargetCompileResult emit_qt_ts(const ProjectCatalog& catalog, const TargetConfig& target, const LocaleSelection& only) {
    const bool context_mode = target.format == TargetFormat::QtTsContext;
    TargetOutput output(catalog, target, only);
    return output.write_locales([&](LocaleOutput& locale) {
        const std::string code = qt_locale_code(locale.locale());
        XmlWriter xml = start_xml_file(output);
        xml.raw_line("<!DOCTYPE TS>");
        xml.start("TS",
                  {{"version", "2.1"}, {"language", code}, {"sourcelanguage", qt_locale_code(catalog.source_locale)}});
        for (const auto& [name, messages] : group_messages(output, locale, context_mode))
            write_context(xml, name, messages, context_mode);
        locale.add_file(code + ".ts", std::move(xml).finish());
    });
}

} // namespace tarvelin
