#include "core/emitters/names.h"
#include "core/emitters/writers.h"
#include "core/emitters/xliff_inline.h"
#include "core/emitters/xml_file.h"

#include <algorithm>

namespace tarvelin {
namespace {

/// A message, or one variant of it, ready to be laid out in either version.
struct Unit {
    XmlAttributes attributes;
    std::optional<std::string> note{};
    InlineContent source{};
    std::optional<InlineContent> target{};
    UnitCodeTable codes{};
};

/// What differs between XLIFF 1.2 and 2.x.
struct Layout {
    /// The attribute for a group's or variant's own name.
    std::string_view name_attribute;
    /// The attribute of a select's group that names the variable it chooses by, after `select_prefix`; a plural's
    /// forms tell their count themselves.
    std::string_view select_attribute;
    std::string_view select_prefix;
    void (*start_document)(XmlWriter& xml, const TargetOutput& output, const LocaleOutput& locale);
    void (*write_note)(XmlWriter& xml, std::string_view note);
    void (*write_unit)(XmlWriter& xml, const Unit& unit, bool source_only);
};

void write_segment_text(XmlWriter& xml, std::string_view element, XmlAttributes attributes,
                        const InlineContent& content, void (*write_code)(XmlWriter&, const InlineCode&)) {
    xml.start(element, with_space_preserve(std::move(attributes), content.outline()));
    xml.text(content.texts.front());
    for (std::size_t i = 0; i < content.codes.size(); ++i) {
        write_code(xml, content.codes[i]);
        xml.text(content.texts[i + 1]);
    }
    xml.end();
}

void start_v1_document(XmlWriter& xml, const TargetOutput& output, const LocaleOutput& locale) {
    xml.start("xliff", {{"xmlns", "urn:oasis:names:tc:xliff:document:1.2"}, {"version", "1.2"}});
    XmlAttributes file{{"original", "messages"}, {"source-language", output.catalog().source_locale.tag()}};
    if (!locale.is_source())
        file.emplace_back("target-language", locale.tag());
    file.emplace_back("datatype", "plaintext");
    xml.start("file", file);
    xml.start("body");
}

void write_v1_note(XmlWriter& xml, std::string_view note) {
    xml.text_element("note", note);
}

void write_v1_code(XmlWriter& xml, const InlineCode& code) {
    xml.text_element("ph", code.data,
                     with_space_preserve({{"id", std::to_string(code.id)}, {"equiv-text", code.equiv}}, code.data));
}

void write_v1_trans_unit(XmlWriter& xml, const Unit& unit, bool source_only) {
    xml.start("trans-unit", unit.attributes);
    write_segment_text(xml, "source", {}, unit.source, write_v1_code);
    if (unit.target)
        write_segment_text(xml, "target", {{"state", "translated"}}, *unit.target, write_v1_code);
    else if (!source_only)
        xml.empty_element("target", {{"state", "needs-translation"}});
    if (unit.note)
        write_v1_note(xml, *unit.note);
    xml.end();
}

std::string_view v2_version(TargetFormat format) {
    if (format == TargetFormat::XliffV2)
        return "2.0";
    return format == TargetFormat::XliffV21 ? "2.1" : "2.2";
}

void start_v2_document(XmlWriter& xml, const TargetOutput& output, const LocaleOutput& locale) {
    XmlAttributes root{{"xmlns", "urn:oasis:names:tc:xliff:document:2.0"},
                       {"version", v2_version(output.target().format)},
                       {"srcLang", output.catalog().source_locale.tag()}};
    if (!locale.is_source())
        root.emplace_back("trgLang", locale.tag());
    xml.start("xliff", root);
    xml.start("file", {{"id", "messages"}});
}

void write_v2_notes(XmlWriter& xml, std::string_view note) {
    xml.start("notes");
    xml.text_element("note", note, {{"category", "description"}});
    xml.end();
}

void write_v2_code(XmlWriter& xml, const InlineCode& code) {
    xml.empty_element(
        "ph", {{"id", std::to_string(code.id)}, {"dataRef", fmt::format("d{}", code.data_id)}, {"equiv", code.equiv}});
}

void write_v2_unit(XmlWriter& xml, const Unit& unit, bool source_only) {
    xml.start("unit", unit.attributes);
    if (unit.note)
        write_v2_notes(xml, *unit.note);
    if (!unit.codes.data_entries().empty()) {
        xml.start("originalData");
        std::size_t id = 0;
        for (const std::string& data : unit.codes.data_entries())
            xml.text_element("data", data, with_space_preserve({{"id", fmt::format("d{}", ++id)}}, data));
        xml.end();
    }
    xml.start("segment",
              source_only ? XmlAttributes{} : XmlAttributes{{"state", unit.target ? "translated" : "initial"}});
    write_segment_text(xml, "source", {}, unit.source, write_v2_code);
    if (unit.target)
        write_segment_text(xml, "target", {}, *unit.target, write_v2_code);
    xml.end();
    xml.end();
}

constexpr Layout kV1{"resname", "restype", "x-select-", start_v1_document, write_v1_note, write_v1_trans_unit};
constexpr Layout kV2{"name", "type", "tarvelin:select-", start_v2_document, write_v2_notes, write_v2_unit};

/// The source text to show beside a translation's branch: what the source shows for the same key.
PatternView matching_source(const Pattern& source, const Branch& branch) {
    const auto split = split_at_first_select(source);
    if (!split)
        return source;
    if (branch.is_default)
        return split->with_default();
    if (!branch.is_number && is_plural(split->select))
        return split->with(category_variant(split->select, branch.key));
    for (const Branch& same : select_branches(split->select)) {
        if (!same.is_default && same.key == branch.key)
            return split->with(same.variant);
    }
    return split->with_default();
}

class DocumentWriter {
public:
    DocumentWriter(const TargetOutput& output, LocaleOutput& locale, const Layout& layout)
        : output_(output), locale_(locale), layout_(layout), xml_(start_xml_file(output)) {}

    std::string write() && {
        layout_.start_document(xml_, output_, locale_);
        for (const auto& [source, translation] : output_.pair_with_source(locale_))
            emit_entry(source ? *source : *translation, locale_.is_source() ? nullptr : translation);
        return std::move(xml_).finish();
    }

private:
    /// The translation, where there is one, decides between one unit and a group of variants.
    void emit_entry(const FlattenedEntry& source, const FlattenedEntry* translation) {
        const EntryContext shaping = locale_.context_for(translation ? *translation : source);
        const EntryContext commented = shaping.comment() ? shaping : locale_.context_for(source);
        std::optional<std::string> note;
        if (const auto comment = commented.comment())
            note = xml_safe(*comment, commented);

        const auto split = split_at_first_select(shaping.pattern());
        if (!split) {
            write_unit({{{"id", unique_nmtoken(shaping.key())}}, std::move(note)}, shaping, shaping.pattern(),
                       translation ? std::optional<PatternView>(source.pattern()) : std::nullopt);
            return;
        }

        XmlAttributes group{{"id", unique_nmtoken(shaping.key())}, {layout_.name_attribute, shaping.key()}};
        if (const auto selector = split->select.selector.primary_var_name(); selector && !is_plural(split->select))
            group.push_back({layout_.select_attribute, fmt::format("{}{}", layout_.select_prefix, *selector)});
        xml_.start("group", group);
        if (note)
            layout_.write_note(xml_, *note);
        for (const Branch& branch : entry_branches(split->select, shaping.locale())) {
            const std::string name = xml_safe(branch.key, shaping);
            write_unit({{{"id", unique_nmtoken(shaping.key() + "." + name)}, {layout_.name_attribute, name}}},
                       branch.repeated ? shaping.muted() : shaping, split->with(branch.variant),
                       translation ? std::optional(matching_source(source.pattern(), branch)) : std::nullopt);
        }
        xml_.end();
    }

    /// With `translates`, `pattern` is the unit's target and that its source, whose losses the source locale's own
    /// document reports. Without, `pattern` is the source.
    void write_unit(Unit unit, const EntryContext& context, PatternView pattern,
                    std::optional<PatternView> translates) {
        unit.source = collect_inline_chunks(translates.value_or(pattern), translates ? context.muted() : context);
        unit.codes.bind_chunks(unit.source);
        if (translates) {
            unit.target = collect_inline_chunks(pattern, context);
            unit.codes.bind_chunks(*unit.target);
        }
        layout_.write_unit(xml_, unit, locale_.is_source());
    }

    std::string unique_nmtoken(std::string_view text) {
        return used_ids_.deduplicate_identifier(text.empty() ? "unit" : sanitize_identifier_key(text, "-.:_"));
    }

    const TargetOutput& output_;
    LocaleOutput& locale_;
    const Layout& layout_;
    XmlWriter xml_;
    UsedIdentifiers used_ids_;
};

} // namespace

TargetCompileResult emit_xliff(const ProjectCatalog& catalog, const TargetConfig& target, const LocaleSelection& only) {
    const Layout& layout = target.format == TargetFormat::XliffV1 ? kV1 : kV2;
    TargetOutput output(catalog, target, only);
    return output.write_locales([&](LocaleOutput& locale) {
        locale.add_file(locale.tag() + ".xlf", DocumentWriter(output, locale, layout).write());
    });
}

} // namespace tarvelin
