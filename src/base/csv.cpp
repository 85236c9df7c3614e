/*
 * Reads delimited text into records, writes records back, and guards cells that a spreadsheet
 * would run as formulas. The parser eats its input from the front: its helpers shorten one shared
 * view, so each starts where the last one stopped. Guarding stands apart, as neither parsing nor
 * writing applies it.
 */
#include "base/csv.h"

#include "base/text.h"
#include "base/utf8.h"

#include <algorithm>
#include <optional>

namespace tarvelin {
namespace {

/// Moves the text before the first of `stops` from `rest` to `field`.
void take_until(std::string_view& rest, std::string_view stops, std::string& field) {
    // With no stop left, find_first_of gives npos, and the cap takes all the rest, as for a quote
    // never closed.
    const std::size_t end = std::min(rest.find_first_of(stops), rest.size());
    field += rest.substr(0, end);
    rest.remove_prefix(end);
}

bool skip(std::string_view& rest, char expected) {
    const bool found = rest.starts_with(expected);
    rest.remove_prefix(found ? 1 : 0);
    return found;
}

std::string take_field(std::string_view& rest, char delimiter) {
    std::string field;
    // Each turn reads one quoted stretch, and a quote right after its closing one stands for a
    // quote: "a""b" gives a, then a quote, then b.
    while (skip(rest, '"')) {
        take_until(rest, "\"", field);
        skip(rest, '"');
        if (rest.starts_with('"'))
            field += '"';
    }
    take_until(rest, std::string{delimiter, '\r', '\n'}, field);
    return field;
}

/// Whether the cell is a formula behind the apostrophes that lead it, and how many there are.
std::optional<std::size_t> apostrophes_before_formula(std::string_view cell) {
    const std::size_t marks = std::min(cell.find_first_not_of('\''), cell.size());
    if (!reads_as_formula(cell.substr(marks)))
        return std::nullopt;
    return marks;
}

} // namespace

bool reads_as_formula(std::string_view cell) {
    return !cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos;
}

std::string guarded_cell(std::string_view cell) {
    if (!apostrophes_before_formula(cell))
        return std::string(cell);
    return "'" + std::string(cell);
}

std::string_view unguarded_cell(std::string_view cell) {
    const std::optional<std::size_t> marks = apostrophes_before_formula(cell);
    // Takes off one apostrophe at most: ''=1 becomes '=1, while 'tis stays whole because no
    // formula follows.
    return marks && *marks > 0 ? cell.substr(1) : cell;
}

std::vector<CsvRecord> parse_csv(std::string_view text, char delimiter) {
    std::string_view rest = strip_prefix(text, kByteOrderMark).value_or(text);
    std::vector<CsvRecord> records;
    while (!rest.empty()) {
        // The line feed of a CR LF pair is passed here as if it were an empty line.
        if (skip(rest, '\r') || skip(rest, '\n'))
            continue;
        CsvRecord& record = records.emplace_back();
        // A field is read after every delimiter, so "a," gives two fields, the second empty.
        do
            record.push_back(take_field(rest, delimiter));
        while (skip(rest, delimiter));
    }
    return records;
}

void append_csv_field(std::string& table, std::string_view field, char delimiter) {
    if (std::ranges::any_of(field, [=](char c) { return c == delimiter || c == '"' || c == '\r' || c == '\n'; }))
        table.append("\"").append(replace_all(field, "\"", "\"\"")).append("\"");
    else
        table += field;
}

void append_csv_record(std::string& table, const CsvRecord& record, char delimiter) {
    for (const std::string& field : record) {
        // Compares addresses, not texts, so that a later field equal to the first still gets its
        // delimiter.
        if (&field != &record.front())
            table += delimiter;
        append_csv_field(table, field, delimiter);
    }
    table += '\n';
}

} // namespace tarvelin
