/*
 * Reads glossaries from delimited tables and writes them back. On import the header row is
 * resolved once into column positions, which then serve to pick the cells of each later row. On
 * export the languages of all terms are gathered first, since the header has to name every
 * language column before the first row is written. Cells are guarded on the way out and unguarded
 * on the way in, headings included.
 */
#include "core/storage/glossaries/glossary_io.h"

#include "base/csv.h"
#include "base/text.h"

#include <algorithm>
#include <set>

namespace tarvelin::glossary_io {
namespace {

// The largest `std::size_t`, so the bounds check in `non_empty_cell` covers an absent column as
// well as a short row.
constexpr std::size_t kNoColumn = -1;

/// Where each field stands in a table.
struct Columns {
    // The first column holds the term unless a heading says otherwise.
    std::size_t term = 0;
    std::size_t case_sensitive = kNoColumn;
    std::size_t exact_match = kNoColumn;
    std::size_t part_of_speech = kNoColumn;
    std::size_t definition = kNoColumn;
    std::size_t notes = kNoColumn;
    std::size_t replacement = kNoColumn;
    /// Known from other tools' files, and no language.
    std::size_t ignored = kNoColumn;
    // Column positions with their headings, which become the locale keys just as they are spelled.
    std::vector<std::pair<std::size_t, std::string>> locales;
};

// Headings match in any letter case. One that is missing here is taken for a language, which is
// why "dnt" is listed although its cells go unread: its "true" would otherwise become a
// translation and turn the glossary into terminology.
constexpr std::pair<std::string_view, std::size_t Columns::*> kHeaders[] = {
    {"term", &Columns::term},
    {"source", &Columns::term},
    {"keyword", &Columns::term},
    {"source_term", &Columns::term},
    {"case", &Columns::case_sensitive},
    {"case_sensitive", &Columns::case_sensitive},
    {"exact", &Columns::exact_match},
    {"exact_match", &Columns::exact_match},
    {"pos", &Columns::part_of_speech},
    {"part_of_speech", &Columns::part_of_speech},
    {"definition", &Columns::definition},
    {"description", &Columns::definition},
    {"note", &Columns::notes},
    {"notes", &Columns::notes},
    {"comment", &Columns::notes},
    {"preferred", &Columns::replacement},
    {"replacement", &Columns::replacement},
    {"dnt", &Columns::ignored},
    {"protected", &Columns::ignored},
    {"do_not_translate", &Columns::ignored},
};

Columns read_header(const CsvRecord& header) {
    Columns columns;
    for (std::size_t index = 0; index < header.size(); ++index) {
        const std::string_view name = unguarded_cell(trim(header[index]));
        const auto* known = std::ranges::find_if(
            kHeaders, [&](const auto& row) { return equals_ignoring_ascii_case(row.first, name); });
        // Of two headings for the same field the later wins: with "note,comment" the notes come
        // from column 1.
        if (known != std::end(kHeaders))
            columns.*known->second = index;
        else if (!name.empty())
            columns.locales.emplace_back(index, name);
    }
    return columns;
}

std::optional<std::string> non_empty_cell(const CsvRecord& row, std::size_t column) {
    // Blank cells count as absent, so an empty language column adds no translation.
    if (column >= row.size() || is_blank(row[column]))
        return std::nullopt;
    return std::string(unguarded_cell(trim(row[column])));
}

bool parse_bool_cell(const CsvRecord& row, std::size_t column) {
    const std::string cell = ascii_lower(non_empty_cell(row, column).value_or(""));
    // Everything but these four words means true, also a blank cell or an absent column, which
    // matches the defaults of `GlossaryTermUpsert`. "No" gives false, "maybe" gives true.
    return cell != "false" && cell != "no" && cell != "n" && cell != "0";
}

GlossaryTermUpsert read_term(std::string text, const CsvRecord& row, const Columns& columns) {
    GlossaryTermUpsert term{
        .term = std::move(text),
        .case_sensitive = parse_bool_cell(row, columns.case_sensitive),
        .exact_match = parse_bool_cell(row, columns.exact_match),
        .part_of_speech = non_empty_cell(row, columns.part_of_speech),
        .definition = non_empty_cell(row, columns.definition),
        .notes = non_empty_cell(row, columns.notes),
        .replacement = non_empty_cell(row, columns.replacement),
    };
    for (const auto& [column, locale] : columns.locales) {
        if (std::optional<std::string> translation = non_empty_cell(row, column))
            term.translations[locale] = std::move(*translation);
    }
    return term;
}

} // namespace

void read_delimited_glossary(std::string_view text, char delimiter, GlossaryImportPreview& preview) {
    const std::vector<CsvRecord> rows = parse_csv(text, delimiter);
    // Without this return, `front` and `subspan(1)` below would have no row to work on.
    if (rows.empty())
        return;
    const Columns columns = read_header(rows.front());
    for (const CsvRecord& row : std::span(rows).subspan(1)) {
        std::optional<std::string> term = non_empty_cell(row, columns.term);
        // A row without a term is dropped along with its translations.
        if (!term)
            continue;
        preview.terms.push_back(read_term(std::move(*term), row, columns));
        // One translated row is enough for the whole glossary; with none, the kind that the caller
        // put into `preview` stays.
        if (!preview.terms.back().translations.empty())
            preview.kind = GlossaryKind::Terminology;
    }
}

std::string export_delimited_glossary(GlossaryKind kind, std::span<const GlossaryTermRecord> terms, char delimiter) {
    // The set sorts the locales and drops repeats, so the columns don't depend on the order of the
    // terms. If one term has fr and de and another only de, the columns are de, then fr.
    std::set<std::string> locales;
    for (const GlossaryTermRecord& term : terms) {
        for (const auto& [locale, translation] : term.translations)
            locales.insert(locale);
    }

    CsvRecord header = {"term", "case_sensitive", "exact_match", "part_of_speech", "definition", "notes"};
    // The condition must be the same here and in the rows below, or the language cells would shift
    // by one column. Other kinds lose their replacements.
    if (kind == GlossaryKind::Forbidden)
        header.emplace_back("replacement");
    header.insert(header.end(), locales.begin(), locales.end());
    // People open these files in spreadsheets, which would run a term written as a formula.
    const auto append_guarded = [&](std::string& table, CsvRecord& record) {
        // Changes the record in place, so a header or row is not to be used again after it is
        // appended.
        for (std::string& cell : record)
            cell = guarded_cell(cell);
        append_csv_record(table, record, delimiter);
    };
    std::string table;
    append_guarded(table, header);

    for (const GlossaryTermRecord& term : terms) {
        CsvRecord row = {term.term,
                         term.case_sensitive ? "true" : "false",
                         term.exact_match ? "true" : "false",
                         term.part_of_speech.value_or(""),
                         term.definition.value_or(""),
                         term.notes.value_or("")};
        if (kind == GlossaryKind::Forbidden)
            row.push_back(term.replacement.value_or(""));
        for (const std::string& locale : locales) {
            const GlossaryTranslationRecord* found = find_value(term.translations, locale);
            // The empty cell keeps later languages under their headings, and reads back as no
            // translation.
            row.push_back(found ? found->translation : "");
        }
        append_guarded(table, row);
    }
    return table;
}

} // namespace tarvelin::glossary_io
