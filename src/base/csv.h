#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

using CsvRecord = std::vector<std::string>;

/// Reads a table as leniently as spreadsheets write them: records end in CR, LF or both and may differ in length,
/// empty lines and a leading byte-order mark are skipped, and a stray quote is an ordinary character.
std::vector<CsvRecord> parse_csv(std::string_view text, char delimiter);

/// Appends one field, in quotes only if it holds the delimiter, a quote or a line break.
void append_csv_field(std::string& table, std::string_view field, char delimiter);
/// Appends the fields and a line feed.
void append_csv_record(std::string& table, const CsvRecord& record, char delimiter);

} // namespace tarvelin
