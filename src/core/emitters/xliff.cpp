#include "core/emitters/names.h"
#include "core/emitters/writers.h"
#include "core/emitters/xliff_inline.h"
#include "core/emitters/xml_file.h"

#include <algorithm>
#include <functional>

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
    /// The elements open around the units.
    std::size_t unit_depth;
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

constexpr Layout kV1{"resname", "restype", "x-select-", 3, start_v1_document, write_v1_note, write_v1_trans_unit};
constexpr Layout kV2{"name", "type", "tarvelin:select-", 2, start_v2_document, write_v2_notes, write_v2_unit};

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

/// The markup of one entry, with the ids it asked for: whether another entry took one of them first is known only
/// once every entry is printed.
struct PrintedEntry {
    std::string markup;
    std::vector<std::string> ids;
    /// Those of the ids, hashed where the entries are printed side by side.
    std::vector<std::size_t> id_hashes;
};

class EntryPrinter {
public:
    /// With `given_ids`, the entry's ids are those instead of the ones it asks for.
    EntryPrinter(const LocaleOutput& locale, const Layout& layout, const LocaleOutput::Run& run,
                 const std::vector<std::string>* given_ids = nullptr)
        : locale_(locale),
          layout_(layout),
          run_(run),
          given_ids_(given_ids),
          xml_(XmlWriter::fragment("  ", layout.unit_depth)) {}

    /// The translation, where there is one, decides between one unit and a group of variants.
    PrintedEntry print(const FlattenedEntry& source, const FlattenedEntry* translation) && {
        const EntryContext shaping = run_.context_for(translation ? *translation : source);
        const EntryContext commented = shaping.comment() ? shaping : run_.context_for(source);
        std::optional<std::string> note;
        if (const auto comment = commented.comment())
            note = xml_safe(*comment, commented);

        const auto split = split_at_first_select(shaping.pattern());
        if (!split) {
            write_unit({{{"id", nmtoken(shaping.key())}}, std::move(note)}, shaping, shaping.pattern(),
                       translation ? std::optional<PatternView>(source.pattern()) : std::nullopt);
            return finish();
        }

        XmlAttributes group{{"id", nmtoken(shaping.key())}, {layout_.name_attribute, shaping.key()}};
        if (const auto selector = split->select.selector.primary_var_name(); selector && !is_plural(split->select))
            group.push_back({layout_.select_attribute, fmt::format("{}{}", layout_.select_prefix, *selector)});
        xml_.start("group", group);
        if (note)
            layout_.write_note(xml_, *note);
        for (const Branch& branch : entry_branches(split->select, shaping.locale())) {
            const std::string name = xml_safe(branch.key, shaping);
            write_unit({{{"id", nmtoken(shaping.key() + "." + name)}, {layout_.name_attribute, name}}},
                       branch.repeated ? shaping.muted() : shaping, split->with(branch.variant),
                       translation ? std::optional(matching_source(source.pattern(), branch)) : std::nullopt);
        }
        xml_.end();
        return finish();
    }

private:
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

    PrintedEntry finish() {
        std::vector<std::size_t> hashes;
        hashes.reserve(ids_.size());
        for (const std::string& id : ids_)
            hashes.push_back(std::hash<std::string>()(id));
        return {std::move(xml_).finish(), std::move(ids_), std::move(hashes)};
    }

    std::string nmtoken(std::string_view text) {
        ids_.push_back(text.empty() ? "unit" : sanitize_identifier_key(text, "-.:_"));
        return given_ids_ ? (*given_ids_)[ids_.size() - 1] : ids_.back();
    }

    const LocaleOutput& locale_;
    const Layout& layout_;
    const LocaleOutput::Run& run_;
    const std::vector<std::string>* given_ids_;
    XmlWriter xml_;
    std::vector<std::string> ids_;
};

/// Whether no two ids asked for are the same: told by their hashes, and so sometimes not when they are.
bool asks_distinct_ids(const PrintedItems<PrintedEntry>& printed) {
    std::vector<std::size_t> hashes;
    for (const PrintedEntry& entry : printed)
        hashes.insert(hashes.end(), entry.id_hashes.begin(), entry.id_hashes.end());
    std::ranges::sort(hashes);
    return std::ranges::adjacent_find(hashes) == hashes.end();
}

/// Adds the locale's document. Its entries are printed side by side, each with the ids it asks for; the few whose ids
/// another entry took first are printed again with ids made distinct in the entries' order.
void write_document(const TargetOutput& output, LocaleOutput& locale, const Layout& layout) {
    const std::vector<EntryPair> pairs = output.pair_with_source(locale);
    const auto print = [&](const EntryPair& pair, const LocaleOutput::Run& run, const std::vector<std::string>* ids) {
        return EntryPrinter(locale, layout, run, ids)
            .print(pair.entry(), locale.is_source() ? nullptr : pair.translation);
    };
    const PrintedItems<PrintedEntry>& asked = locale.print_unless_kept(
        pairs.size(), [&](std::size_t i, const LocaleOutput::Run& run) { return print(pairs[i], run, nullptr); },
        [&](std::size_t i) { return locale.edited(pairs[i]); });

    // Ids are nearly always distinct as asked for. Only when they are not are they made so, in the entries' order,
    // and the entries whose ids changed printed again.
    std::optional<PrintedItems<PrintedEntry>> distinct;
    if (!asks_distinct_ids(asked)) {
        PrintedItems<PrintedEntry>& printed = distinct.emplace(asked);
        UsedIdentifiers used_ids;
        const LocaleOutput::Run reprinting = locale.without_warnings();
        std::vector<std::string> ids;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            ids.clear();
            bool renamed = false;
            for (const std::string& wanted : printed[i].ids) {
                ids.push_back(used_ids.deduplicate_identifier(wanted));
                renamed = renamed || ids.back() != wanted;
            }
            if (renamed)
                printed.changed(i) = print(pairs[i], reprinting, &ids);
        }
    }

    XmlWriter xml = start_xml_file(output);
    layout.start_document(xml, output, locale);
    std::string head = xml.take_written();
    locale.add_file(locale.tag() + ".xlf", std::move(head), distinct ? *distinct : asked, std::move(xml).finish(),
                    [](const PrintedEntry& entry) -> const std::string& { return entry.markup; });
}

} // namespace

TargetCompileResult emit_xliff(const ProjectCatalog& catalog, const TargetConfig& target, const LocaleSelection& only) {
    const Layout& layout = target.format == TargetFormat::XliffV1 ? kV1 : kV2;
    TargetOutput output(catalog, target, only);
    return output.write_locales([&](LocaleOutput& locale) { write_document(output, locale, layout); });
}

} // namespace tarvelin
