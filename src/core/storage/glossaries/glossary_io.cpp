/*
 * Turns glossary files into previews and glossaries into file text, without touching the store. An
 * import picks the format by extension, starts a preview from the caller's defaults and lets the
 * format's reader fill it; an export goes straight from the records to a string. JSON is handled
 * here, while TBX and delimited text go to their own readers and writers. What a format cannot
 * carry is counted separately, from the same records that an export takes.
 */
#include "core/storage/glossaries/glossary_io.h"

#include "base/files.h"
#include "base/json_record.h"
#include "base/text.h"
#include "base/utf8.h"
#include "base/xml_writer.h"
#include "core/storage/glossaries/glossary_json.h"

#include <limits>

namespace tarvelin {

using Format = GlossaryExchangeFormat;

// Case does not matter, so "terms.TBX" is TBX, and a plain "xml" extension is taken for TBX as
// well. Any other extension gives none.
std::optional<Format> glossary_format_from_path(const Path& path) {
    constexpr std::pair<std::string_view, Format> kExtensions[] = {
        {"tbx", Format::Tbx}, {"xml", Format::Tbx}, {"csv", Format::Csv}, {"tsv", Format::Tsv}, {"json", Format::Json}};
    for (const auto& [extension, format] : kExtensions) {
        if (equals_ignoring_ascii_case(extension_of(path), extension))
            return format;
    }
    return std::nullopt;
}

namespace glossary_io {
namespace {

// Accepts whole numbers from 0 to 4294967295, so this tests the type and not the version: 2 passes
// just as 1 does. The integer test comes first because the value may be read as one only after it.
bool is_schema_version(const Json& value) {
    return value.is_int64() && value.get_int64() >= 0 && value.get_int64() <= std::numeric_limits<std::uint32_t>::max();
}

Result<> read_json_glossary(std::string_view text, GlossaryImportPreview& preview) {
    TRY_ASSIGN(const Json file, parse_outside_json(text));
    JsonRecord record(file, "TarvelinGlossaryJson");
    const Json* version = record.require("schema_version");
    preview.name = record.text("name");
    const Json* kind = record.require("kind");
    preview.source_locale = record.text("source_locale");
    // Checked, but not taken: whoever imports chooses the scope.
    record.optional_text("description");
    record.flag("is_global", false);
    const Json* terms = record.require("terms");
    // The pointers from `require` are not dereferenced until this has passed; a record that failed
    // returns here.
    TRY(record.finish());

    if (!is_schema_version(*version))
        return fail(json_type_error(*version, "an unsigned 32-bit integer"));
    if (!terms->is_array())
        return fail(json_type_error(*terms, "a sequence"));
    TRY_ASSIGN(preview.kind, glossary_kind_from_json(*kind));
    for (const Json& term : terms->get_array()) {
        // The first term that cannot be read fails the whole import, and the terms before it are
        // not handed out.
        TRY_ASSIGN(preview.terms.emplace_back(), glossary_term_from_json(term));
    }
    return {};
}

// The workspace folder is not written; of the scope only the global flag goes into the file. A
// missing description is left out rather than written as null.
std::string export_json_glossary(const GlossaryRecord& glossary, std::span<const GlossaryTermRecord> terms) {
    JsonObject file{{"schema_version", 1},
                    {"name", glossary.name},
                    {"kind", glossary_kind_name(glossary.kind)},
                    {"source_locale", glossary.source_locale}};
    if (glossary.description)
        file["description"] = *glossary.description;
    file["is_global"] = glossary.is_global;
    // `list` refers into `file`, so no key may be added to `file` while it is in use: growth could
    // move the array.
    JsonArray& list = file["terms"].emplace_array();
    for (const GlossaryTermRecord& term : terms)
        list.push_back(to_json(term.to_upsert()));
    return to_pretty_json(std::move(file));
}

} // namespace

Result<GlossaryImportPreview> parse_glossary_str(Format format, std::string_view text,
                                                 std::string_view default_source_locale, GlossaryKind default_kind) {
    // The defaults hold unless a reader replaces them. A JSON file must name its own source locale
    // and kind, so there they are always overwritten.
    GlossaryImportPreview preview{
        .source_locale = std::string(default_source_locale), .kind = default_kind, .format = format};
    switch (format) {
    case Format::Tbx: TRY(read_tbx_glossary(text, preview)); break;
    // Delimited text has no failure to pass on, unlike the other two readers.
    case Format::Csv: read_delimited_glossary(text, ',', preview); break;
    case Format::Tsv: read_delimited_glossary(text, '\t', preview); break;
    case Format::Json: TRY(read_json_glossary(text, preview)); break;
    }
    return preview;
}

Result<GlossaryImportPreview> parse_glossary_file(const Path& path, std::string_view default_source_locale,
                                                  GlossaryKind default_kind) {
    const std::optional<Format> format = glossary_format_from_path(path);
    if (!format)
        return fail(TarvelinError::storage("unsupported glossary file extension: " + display_path(path)));
    TRY_ASSIGN(const std::string text, read_text_file(path));
    TRY_ASSIGN(GlossaryImportPreview preview, parse_glossary_str(*format, text, default_source_locale, default_kind));
    // The file's name is only a fallback: "brand.csv" gives "brand" if the reader found no name. A
    // stem that is not valid UTF-8 is not used, and the name stays unset.
    if (const std::string stem = path.stem(); !preview.name && is_valid_utf8(stem))
        preview.name = stem;
    return preview;
}

} // namespace glossary_io

GlossaryFormatLosses glossary_format_losses(GlossaryExchangeFormat format, const GlossaryRecord& glossary,
                                            std::span<const GlossaryTermRecord> terms) {
    GlossaryFormatLosses losses;
    if (format == GlossaryExchangeFormat::Tbx) {
        // Counts occurrences, not distinct characters. Each turn finds the first one left and cuts
        // the text just after it: "a", U+0001, "b", U+0001 is cut to "b", U+0001, then to nothing,
        // which gives 2.
        const auto unwritable = [](std::string_view text) {
            std::size_t count = 0;
            while (const std::optional<char32_t> code = first_char_xml_cannot_hold(text)) {
                ++count;
                std::string encoded;
                // Encoded again to learn how many bytes to skip, as the search gives only the code
                // point.
                append_utf8(encoded, *code);
                text.remove_prefix(text.find(encoded) + encoded.size());
            }
            return count;
        };
        for (const GlossaryTermRecord& term : terms) {
            losses.case_insensitive_terms += term.case_sensitive ? 0 : 1;
            // A replacement of blanks alone holds nothing to lose and is not counted.
            losses.replacements += term.replacement && !is_blank(*term.replacement) ? 1 : 0;
            losses.unwritable_chars += unwritable(term.term) + unwritable(term.definition.value_or("")) +
                                       unwritable(term.notes.value_or("")) +
                                       unwritable(term.part_of_speech.value_or(""));
            for (const auto& [locale, record] : term.translations)
                losses.unwritable_chars += unwritable(record.translation);
        }
    }
    // CSV and TSV report the kind unless it is terminology. For JSON neither branch applies, so
    // its losses stay empty.
    if ((format == GlossaryExchangeFormat::Csv || format == GlossaryExchangeFormat::Tsv) &&
        glossary.kind != GlossaryKind::Terminology)
        losses.kind = glossary.kind;
    return losses;
}

namespace glossary_io {

std::string export_glossary_to_string(const GlossaryRecord& glossary, std::span<const GlossaryTermRecord> terms,
                                      Format format) {
    switch (format) {
    case Format::Tbx: return export_tbx_glossary(glossary, terms);
    case Format::Csv: return export_delimited_glossary(glossary.kind, terms, ',');
    case Format::Tsv: return export_delimited_glossary(glossary.kind, terms, '\t');
    // Leaves the switch for the return below, so each path ends in a return without a `default`,
    // and a compiler can still warn when a new format is not handled.
    case Format::Json: break;
    }
    return export_json_glossary(glossary, terms);
}

} // namespace glossary_io
} // namespace tarvelin
