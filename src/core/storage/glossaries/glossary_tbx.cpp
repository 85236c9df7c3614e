/*
 * Reads and writes glossaries as TBX. The reader walks the XML in document order, collects the
 * terms of each entry with their languages, and on leaving the entry decides which is the source
 * term and which are translations. Markers for the kind are gathered along the way and weighed
 * once at the end. The writer sets the same markers that the reader looks for, so protected and
 * forbidden glossaries with terms keep their kind on a round trip.
 */
#include "core/storage/glossaries/glossary_io.h"

#include "base/text.h"
#include "base/utf8.h"
#include "base/xml_reader.h"
#include "base/xml_writer.h"

#include <algorithm>

namespace tarvelin::glossary_io {
namespace {

std::string trimmed_text(pugi::xml_node element) {
    return std::string(trim(xml_inner_text(element)));
}

class TbxReader {
public:
    explicit TbxReader(GlossaryImportPreview& preview) : preview_(preview) {}

    // The order of the tests is the precedence: a forbidden marker beats a protected one, and
    // either beats the presence of translations. With none of them the caller's default kind
    // stays.
    void read(pugi::xml_node document) {
        walk_xml(document, [this](pugi::xml_node node) { return read_outside_entry(node); });
        // The format has no element for the kind: one marker anywhere decides for the whole file.
        if (marked_forbidden_)
            preview_.kind = GlossaryKind::Forbidden;
        else if (marked_protected_)
            preview_.kind = GlossaryKind::Protected;
        else if (has_translations_)
            preview_.kind = GlossaryKind::Terminology;
    }

private:
    struct LanguageTerm {
        std::string language;
        std::string text;
    };

    struct Entry {
        GlossaryTermUpsert fields;
        // The language of the section being read. The walk keeps no stack, so a term belongs to
        // the last language section met before it.
        std::string language;
        std::vector<LanguageTerm> terms;
    };

    /// Answers whether the node's children are still to be read, as does `read_in_entry`.
    bool read_outside_entry(pugi::xml_node node) {
        const std::string_view name = node.name();
        // This has to happen before any entry is read: entries start out in this language and
        // `add_term` looks for the source term by it. Without the attribute the caller's default
        // stays.
        if (name == "tbx")
            preview_.source_locale = node.attribute("xml:lang").as_string(preview_.source_locale.c_str());
        if (name == "conceptEntry" || name == "termEntry") {
            Entry entry{.language = preview_.source_locale};
            walk_xml(node, [&](pugi::xml_node child) { return read_in_entry(child, entry); });
            add_term(std::move(entry));
            // The inner walk has read the entry already; going on into its children would take
            // them a second time, as content outside an entry.
            return false;
        }
        // Outside an entry only the title and the kind markers have a lasting effect. Terms, notes
        // and definitions land in this throwaway entry and are gone with it.
        Entry none;
        return read_in_entry(node, none);
    }

    bool read_in_entry(pugi::xml_node node, Entry& entry) {
        const std::string_view name = node.name();
        // The 2019 edition renamed langSet.
        if (name == "langSet" || name == "langSec")
            entry.language = node.attribute("xml:lang").as_string(preview_.source_locale.c_str());
        // Any other element is just a container, and the walk goes on into it. These five are
        // taken as whole texts, so their children are not visited.
        if (name != "term" && name != "note" && name != "title" && name != "descrip" && name != "termNote")
            return true;
        // A blank element is skipped and so does not erase a value read earlier.
        if (std::string text = trimmed_text(node); !text.empty())
            read_text(name, node.attribute("type").value(), std::move(text), entry);
        return false;
    }

    // Terms add up, while a repeated note, definition, part of speech or title replaces the one
    // before. Types not named here are ignored.
    void read_text(std::string_view name, std::string_view type, std::string text, Entry& entry) {
        if (name == "term") {
            entry.terms.push_back({entry.language, std::move(text)});
        } else if (name == "note") {
            entry.fields.notes = std::move(text);
        } else if (name == "title") {
            preview_.name = std::move(text);
        } else if (name == "descrip" && type == "definition") {
            entry.fields.definition = std::move(text);
        } else if (name == "descrip" && type == "nonTranslatable") {
            // The marks are only ever set: a later "false" does not take back an earlier "true".
            marked_protected_ |= equals_ignoring_ascii_case(text, "true");
        } else if (name == "termNote" && type == "partOfSpeech") {
            entry.fields.part_of_speech = std::move(text);
        } else if (name == "termNote" && type == "administrativeStatus") {
            // Matches part of the value, with letter case: "supersededTerm-admn-sts" marks the
            // glossary as forbidden.
            marked_forbidden_ |= contains(text, "superseded") || contains(text, "notRecommended");
        } else if (name == "termNote" && type == "transferComment") {
            const std::string comment = ascii_lower(text);
            marked_protected_ |= contains(comment, "non-translatable") || contains(comment, "do not translate");
        }
    }

    /// The term is the last one in the source language, or failing that the first; the others are translations.
    void add_term(Entry entry) {
        // An entry without terms is dropped, even if it has a definition or notes.
        if (entry.terms.empty())
            return;
        const auto in_source_language = [this](const LanguageTerm& term) {
            return equals_ignoring_ascii_case(term.language, preview_.source_locale);
        };
        const auto last_in_source = std::find_if(entry.terms.rbegin(), entry.terms.rend(), in_source_language);
        // With source locale en and the terms en "Log in", de "Anmelden", en "Sign in", the term
        // is "Sign in", de becomes a translation and "Log in" is dropped. With only de and fr, the
        // de term becomes the source and fr its translation.
        const LanguageTerm& source = last_in_source == entry.terms.rend() ? entry.terms.front() : *last_in_source;

        entry.fields.term = source.text;
        for (const LanguageTerm& term : entry.terms) {
            // The address check matters when the first term stands in: it is not in the source
            // language and would otherwise become its own translation. Of several terms in one
            // other language the last is kept.
            if (&term != &source && !in_source_language(term))
                entry.fields.translations[term.language] = term.text;
        }
        // Has to come before the move below, which leaves the fields without their translations.
        has_translations_ |= !entry.fields.translations.empty();
        preview_.terms.push_back(std::move(entry.fields));
    }

    GlossaryImportPreview& preview_;
    bool marked_protected_ = false;
    bool marked_forbidden_ = false;
    bool has_translations_ = false;
};

/// The text with each character that XML cannot hold as U+FFFD: a term stored before such characters were refused
/// still makes a file that every reader opens. The export's result counts them.
std::string writable(std::string_view text) {
    std::string written;
    while (!text.empty()) {
        const Utf8Char next = first_char(text);
        // A step of at least one byte keeps the loop moving even if `first_char` reports a size of
        // zero.
        const std::size_t size = std::max<std::size_t>(next.size, 1);
        if (first_char_xml_cannot_hold(text.substr(0, size)))
            written += "\uFFFD";
        else
            written += text.substr(0, size);
        text.remove_prefix(size);
    }
    return written;
}

void write_unless_blank(XmlWriter& xml, std::string_view name, const std::optional<std::string>& text,
                        const XmlAttributes& attributes = {}) {
    // No element is written for a blank field, just as the reader would skip an empty one.
    if (text && !is_blank(*text))
        xml.text_element(name, writable(*text), attributes);
}

// Leaves both `langSet` and `termSec` open, so that the caller can add notes to the term; each
// call needs a matching `end_term_section`.
void start_term_section(XmlWriter& xml, std::string_view locale, std::string_view term) {
    xml.start("langSet", {{"xml:lang", writable(locale)}});
    xml.start("termSec");
    xml.text_element("term", writable(term));
}

void end_term_section(XmlWriter& xml) {
    xml.end();
    xml.end();
}

// Writes the source term first, then one section per translation. Terminology gets no marker, as
// the reader infers it from translations. Case sensitivity, exact matching, replacements and the
// notes of translations are not written.
void write_entry(XmlWriter& xml, const GlossaryRecord& glossary, const GlossaryTermRecord& term) {
    xml.start("conceptEntry", {{"id", writable(term.id)}});
    write_unless_blank(xml, "descrip", term.definition, {{"type", "definition"}});
    if (glossary.kind == GlossaryKind::Protected)
        xml.text_element("descrip", "true", {{"type", "nonTranslatable"}});

    start_term_section(xml, glossary.source_locale, term.term);
    write_unless_blank(xml, "termNote", term.part_of_speech, {{"type", "partOfSpeech"}});
    if (glossary.kind == GlossaryKind::Protected)
        xml.text_element("termNote", "non-translatable", {{"type", "transferComment"}});
    if (glossary.kind == GlossaryKind::Forbidden)
        xml.text_element("termNote", "supersededTerm-admn-sts", {{"type", "administrativeStatus"}});
    write_unless_blank(xml, "note", term.notes);
    end_term_section(xml);

    for (const auto& [locale, record] : term.translations) {
        start_term_section(xml, locale, record.translation);
        end_term_section(xml);
    }
    xml.end();
}

} // namespace

Result<> read_tbx_glossary(std::string_view text, GlossaryImportPreview& preview) {
    // Malformed XML returns here, before `preview` is touched.
    TRY_ASSIGN(const pugi::xml_document document, parse_xml(text));
    TbxReader(preview).read(document);
    return {};
}

std::string export_tbx_glossary(const GlossaryRecord& glossary, std::span<const GlossaryTermRecord> terms) {
    XmlWriter xml;
    xml.declaration("UTF-8");
    xml.start("tbx", {{"type", "TBX-Basic"},
                      {"style", "dca"},
                      {"xml:lang", glossary.source_locale},
                      {"xmlns", "urn:iso:std:iso:30042:ed-2"}});
    xml.start("tbxHeader");
    xml.start("fileDesc");
    xml.start("titleStmt");
    xml.text_element("title", writable(glossary.name));
    // Closes `titleStmt`, `fileDesc` and `tbxHeader`, so that `text` becomes a sibling of the
    // header.
    xml.end();
    xml.end();
    xml.end();
    xml.start("text");
    xml.start("body");
    for (const GlossaryTermRecord& term : terms)
        write_entry(xml, glossary, term);
    // The string is built within this expression, while the finished text that `trim_end` looks at
    // still exists.
    return std::string(trim_end(std::move(xml).finish()));
}

} // namespace tarvelin::glossary_io
