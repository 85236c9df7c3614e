#include "base/ordered_map.h"
#include "base/text.h"
#include "core/emitters/flat.h"
#include "core/emitters/writers.h"

namespace tarvelin {
namespace {

/// One row of the table: a message, an attribute, or one variant of a select.
struct Row {
    std::string comment;
    StringMap<std::string> cells{};
};

void append_field(std::string& out, std::string_view field, char delimiter) {
    const bool quoted = field.find_first_of(std::string{delimiter, '"', '\r', '\n'}) != std::string_view::npos;
    out += quoted ? "\"" + replace_all(field, "\"", "\"\"") + "\"" : std::string(field);
}

void append_record(std::string& out, const std::vector<std::string_view>& fields, char delimiter) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += delimiter;
        append_field(out, fields[i], delimiter);
    }
    out += '\n';
}

void set_cell(OrderedMap<std::string, Row>& rows, std::string key, const EntryContext& entry, const std::string& locale,
              std::string text) {
    auto [row, is_new] = rows.try_emplace(std::move(key));
    if (is_new)
        row.value().comment = entry.comment().value_or("");
    row.value().cells[locale] = std::move(text);
}

} // namespace

TargetCompileResult emit_tabular(const ProjectCatalog& catalog, const TargetConfig& target) {
    const bool tsv = target.format == TargetFormat::Tsv;
    const char delimiter = tsv ? '\t' : ',';
    TargetOutput output(catalog, target);

    // One table for all locales, its rows in the order their keys first appear.
    OrderedMap<std::string, Row> rows;
    for (const LocaleOutput& locale : output.locales()) {
        for (const EntryContext& entry : locale.entries()) {
            const auto split = split_at_first_select(entry.pattern());
            if (!split) {
                set_cell(rows, entry.key(), entry, locale.tag(), render_named_pattern(entry.pattern(), entry));
                continue;
            }
            entry.warn(WarningCode::UnsupportedSelector, "select expression in '{key}' cannot be represented "
                                                         "structurally in {label}; expanding variants into separate "
                                                         "rows");
            for (const SelectVariant& variant : split->select.variants) {
                set_cell(rows, fmt::format("{}[{}]", entry.key(), variant.key.text), entry, locale.tag(),
                         render_named_pattern(split->with(&variant), entry));
            }
        }
    }

    std::string text = "# " + output.header() + "\n";
    std::vector<std::string_view> fields{"key", "comment"};
    for (const LocaleOutput& locale : output.locales())
        fields.push_back(locale.tag());
    append_record(text, fields, delimiter);
    for (const auto& [key, row] : rows) {
        fields = {key, row.comment};
        for (const LocaleOutput& locale : output.locales()) {
            const auto cell = row.cells.find(locale.tag());
            fields.push_back(cell == row.cells.end() ? std::string_view() : std::string_view(cell->second));
        }
        append_record(text, fields, delimiter);
    }
    output.add_file(tsv ? "strings.tsv" : "strings.csv", std::move(text));
    return output.finish();
}

} // namespace tarvelin
