#include "base/ordered_map.h"
#include "base/text.h"
#include "core/emitters/flat.h"
#include "core/emitters/writers.h"

namespace tarvelin {
namespace {

/// A row of the table, with a cell for each locale.
struct Row {
    std::string_view comment;
    std::vector<const std::string*> cells;
};

void append_field(std::string& out, std::string_view field, char delimiter) {
    const char specials[] = {delimiter, '"', '\r', '\n'};
    if (field.find_first_of(std::string_view(specials, std::size(specials))) == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field)
        out.append(c == '"' ? 2 : 1, c);
    out += '"';
}

void append_record(std::string& out, const std::vector<std::string_view>& fields, char delimiter) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += delimiter;
        append_field(out, fields[i], delimiter);
    }
    out += '\n';
}

/// The rows of one locale, each a message, an attribute or one variant of a select, as three texts: its key, its
/// comment and its cell.
std::vector<std::string> locale_cells(const LocaleOutput& locale) {
    std::vector<std::string> cells;
    cells.reserve(3 * locale.entries().size());
    const auto add = [&](std::string key, std::string_view comment, std::string text) {
        cells.push_back(std::move(key));
        cells.emplace_back(comment);
        cells.push_back(std::move(text));
    };
    for (const EntryContext& entry : locale.entries()) {
        const std::string_view comment = entry.comment().value_or("");
        const auto split = split_at_first_select(entry.pattern());
        if (!split) {
            add(entry.key(), comment, render_named_pattern(entry.pattern(), entry));
            continue;
        }
        entry.warn(WarningCode::UnsupportedSelector, "select expression in '{key}' cannot be represented structurally "
                                                     "in {label}; expanding variants into separate rows");
        for (const Branch& branch : entry_branches(split->select, entry.locale())) {
            add(fmt::format("{}[{}]", entry.key(), branch.key), comment,
                render_named_pattern(split->with(branch.variant), branch.repeated ? entry.muted() : entry));
        }
    }
    return cells;
}

} // namespace

TargetCompileResult emit_tabular(const ProjectCatalog& catalog, const TargetConfig& target, const LocaleMask& only,
                                 const TargetCompileResult* before) {
    const bool tsv = target.format == TargetFormat::Tsv;
    const char delimiter = tsv ? '\t' : ',';
    LocaleMask written = only;
    LocaleTexts cells = texts_kept_from(before, written);
    // The table is made of the cells alone, so the locales kept need not be listed.
    const LocaleMask listed = written.empty() ? LocaleMask() : LocaleMask(written.size(), false);
    TargetOutput output(catalog, target, LocaleSelection{written, listed});
    const std::size_t locale_count = output.locales().size();

    cells.resize(locale_count);
    output.for_each_locale([&](LocaleOutput& locale) {
        cells[locale.index()] = std::make_shared<const std::vector<std::string>>(locale_cells(locale));
    });

    // One table for all locales, its rows in the order their keys first appear.
    OrderedMap<std::string_view, Row> rows;
    for (std::size_t locale = 0; locale < locale_count; ++locale) {
        const std::vector<std::string>& texts = *cells[locale];
        for (std::size_t cell = 0; cell + 2 < texts.size(); cell += 3) {
            auto [row, is_new] = rows.try_emplace(texts[cell]);
            if (is_new)
                row.value() = {texts[cell + 1], std::vector<const std::string*>(locale_count)};
            row.value().cells[locale] = &texts[cell + 2];
        }
    }

    std::string text = "# " + output.header() + "\n";
    std::vector<std::string_view> fields{"key", "comment"};
    for (const LocaleOutput& locale : output.locales())
        fields.push_back(locale.tag());
    append_record(text, fields, delimiter);
    for (const auto& [key, row] : rows) {
        fields = {key, row.comment};
        for (const std::string* cell : row.cells)
            fields.push_back(cell ? std::string_view(*cell) : std::string_view());
        append_record(text, fields, delimiter);
    }
    output.add_file(tsv ? "strings.tsv" : "strings.csv", std::move(text));
    TargetCompileResult result = output.finish();
    result.locale_texts = std::move(cells);
    return result;
}

} // namespace tarvelin
