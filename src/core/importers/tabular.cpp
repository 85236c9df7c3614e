/*
 * Turns a CSV or TSV table into messages, one for each filled cell of a locale column. The leading
 * comments are cut off first, so that the first record parsed is the header, and its names settle
 * which column holds the key, the comment and each locale. The remaining records are then walked
 * once, and their cells go into the context's locale resources. The outcome carries just the
 * locales the header names, whether or not a row has text for them.
 */
#include "base/csv.h"
#include "base/text.h"
#include "core/importers/locale_inference.h"
#include "core/importers/placeholders.h"
#include "core/importers/readers.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarvelin {
namespace {

/// The text from the header on: blank lines and "#" lines before it go, the writer's generated-file notice among them.
std::string_view skip_leading_comments(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        const std::string_view content = trim(line);
        if (!content.empty() && !content.starts_with('#'))
            break;
        // A last line without a newline must empty the text here: npos + 1 wraps to 0, which would
        // keep the same text and loop forever.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return text;
}

// Only the header is lowered, so the names passed in must be lower case.
bool header_is(std::string_view header, std::initializer_list<std::string_view> names) {
    const std::string lower = ascii_lower(trim(header));
    return std::ranges::find(names, lower) != names.end();
}

} // namespace

Result<ReaderOutcome> import_tabular(ReaderContext& context) {
    const char delimiter = context.format() == TargetFormat::Tsv ? '\t' : ',';
    const std::vector<CsvRecord> records = parse_csv(skip_leading_comments(context.text()), delimiter);
    ReaderOutcome outcome;
    if (records.empty())
        return outcome;
    const CsvRecord& header = records.front();
    // Without a recognised key header the first column is the key, and is then not read as a
    // locale even if its header is one.
    std::size_t key_column = 0;
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header_is(header[i], {"id", "key", "message_id"})) {
            key_column = i;
            break;
        }
    std::optional<std::size_t> comment_column;
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header_is(header[i], {"note", "notes", "comment", "description"})) {
            comment_column = i;
            break;
        }
    std::vector<std::pair<std::size_t, std::string>> locale_columns;
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (i == key_column || i == comment_column)
            continue;
        if (auto locale = try_parse_locale_token(header[i])) {
            outcome.locales.push_back(*locale);
            locale_columns.emplace_back(i, std::move(*locale));
        }
    }
    for (std::size_t row = 1; row < records.size(); ++row) {
        const CsvRecord& record = records[row];
        const std::string_view key = key_column < record.size() ? trim(record[key_column]) : std::string_view();
        if (key.empty()) {
            const bool has_text = std::ranges::any_of(locale_columns, [&](const auto& column) {
                return column.first < record.size() && !record[column.first].empty();
            });
            // The header counts as row 1, so records[1] is reported as row 2.
            if (has_text)
                context.warn_skipped({}, fmt::format("in row {} has no key", row + 1));
            continue;
        }
        std::optional<std::string> comment;
        if (comment_column && *comment_column < record.size())
            comment = record[*comment_column];
        for (const auto& [column, locale] : locale_columns) {
            // A short record counts as having empty cells at its end; neither yields a message.
            if (column >= record.size() || record[column].empty())
                continue;
            if (LocaleResource* resource = context.get_or_create_locale(locale))
                context.insert_imported_message(*resource, std::string(key), parse_brace_pattern(record[column]),
                                                comment);
        }
    }
    return outcome;
}

} // namespace tarvelin
