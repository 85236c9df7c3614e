#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

using CsvRecord = std::vector<std::string>;

/// Reads a table as leniently as spreadsheets write them: records end in CR, LF or both and may differ in length,
/// empty lines and a leading byte-order mark are skipped, and a stray quote is an ordinary character.
std::vector<CsvRecord> parse_csv(std::string_view text, char delimiter);

/// Whether a spreadsheet that opens the table runs the cell as a formula: it begins with "=", "+", "-", "@", a tab
/// or a carriage return.
bool reads_as_formula(std::string_view cell);
/// The cell as a spreadsheet shows it as plain text: one that reads as a formula, or that is apostrophes before one,
/// gets one apostrophe more in front, which spreadsheets take for the mark of a text. `unguarded_cell` undoes it.
std::string guarded_cell(std::string_view cell);
/// The text of a cell that `guarded_cell` wrote; any other cell as it is.
std::string_view unguarded_cell(std::string_view cell);

/// Appends one field, in quotes only if it holds the delimiter, a quote or a line break.
void append_csv_field(std::string& table, std::string_view field, char delimiter);
/// Appends the fields and a line feed.
void append_csv_record(std::string& table, const CsvRecord& record, char delimiter);

} // namespace tarvelin
