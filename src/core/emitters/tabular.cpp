#include "base/csv.h"
#include "base/ordered_map.h"
#include "base/parallel.h"
#include "base/text.h"
#include "core/emitters/flat.h"
#include "core/emitters/writers.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace tarvelin {
namespace {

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

/// The table keeps every cell as written, since its readers are programs; a person who opens it in a spreadsheet is
/// told of the cells that the spreadsheet would run as formulas.
void warn_formula_cells(const EntryContext& entry, const std::vector<std::string>& cells) {
    for (std::size_t at = 0; at < cells.size(); ++at) {
        if (at % 3 == 0 || !reads_as_formula(cells[at]))
            continue;
        const char first = cells[at].front();
        const std::string start = first == '\t'   ? "a tab"
                                  : first == '\r' ? "a carriage return"
                                                  : fmt::format("'{}'", first);
        entry.warn(WarningCode::FormulaCell,
                   "the {0} of '{key}' begins with {1}: a spreadsheet that opens this {label} file runs it as a "
                   "formula",
                   at % 3 == 1 ? "comment" : "text", start);
        return;
    }
}

/// The rows of one entry, each the message, the attribute or one variant of a select, as three texts: its key, its
/// comment and its cell.
std::vector<std::string> entry_cells(const EntryContext& entry) {
    std::vector<std::string> cells;
    const auto add = [&](std::string key, std::string_view comment, std::string text) {
        cells.push_back(std::move(key));
        cells.emplace_back(comment);
        cells.push_back(std::move(text));
    };
    const std::string_view comment = entry.comment().value_or("");
    const auto split = split_at_first_select(entry.pattern());
    if (!split) {
        add(entry.file_key(), comment, render_named_pattern(entry.pattern(), entry));
        warn_formula_cells(entry, cells);
        return cells;
    }
    entry.warn(WarningCode::UnsupportedSelector, "select expression in '{key}' cannot be represented structurally "
                                                 "in {label}; expanding variants into separate rows");
    for (const Branch& branch : entry_branches(split->select, entry.locale())) {
        add(fmt::format("{}[{}]", entry.file_key(), branch.key), comment,
            render_named_pattern(split->with(branch.variant), branch.repeated ? entry.muted() : entry));
    }
    warn_formula_cells(entry, cells);
    return cells;
}

/// The rows of one locale, its entries' in order, packed straight from the entries' cells: a list of them all beside
/// would be a copy of every cell of every locale at once. The runs of entries whose prints were taken from the build
/// before are those it packed in `earlier`, whose cells are shared with it.
std::shared_ptr<const PackedTexts> locale_cells(LocaleOutput& locale, const PackedTexts* earlier) {
    std::vector<bool> taken;
    const PrintedItems<std::vector<std::string>>& cells = locale.print_entries(entry_cells, &taken);
    return std::make_shared<const PackedTexts>(cells, earlier, taken);
}

/// The rows in the order their keys first appear, each the cell of the locale that brought it first (for its key and
/// comment), then the cells of the locales that have it, in their order. A locale's cell `i` is its texts from `3 * i`.
GatheredLayout lay_out_rows(const LocaleTexts& cells) {
    struct Row {
        GatheredLayout::Text first;
        std::vector<std::optional<std::uint32_t>> cells;
    };
    OrderedMap<std::string_view, Row> rows;
    for (std::uint32_t locale = 0; locale < cells.size(); ++locale) {
        const PackedTexts& texts = *cells[locale];
        for (std::uint32_t cell = 0; 3 * cell + 2 < texts.size(); ++cell) {
            auto [row, is_new] = rows.try_emplace(texts[3 * cell]);
            if (is_new)
                row.value() = {{locale, cell}, std::vector<std::optional<std::uint32_t>>(cells.size())};
            row.value().cells[locale] = cell;
        }
    }
    GatheredLayout layout;
    layout.record_ends.reserve(rows.size());
    for (const auto& [key, row] : rows) {
        layout.texts.push_back(row.first);
        for (std::uint32_t locale = 0; locale < row.cells.size(); ++locale) {
            if (row.cells[locale])
                layout.texts.push_back({locale, *row.cells[locale]});
        }
        layout.record_ends.push_back(layout.texts.size());
    }
    return layout;
}

/// Per locale written, which of its rows changed any of their three texts since the build before; none when some
/// locale written has other rows than it had then (another key or count), whose layout then no longer holds.
std::optional<std::vector<std::vector<bool>>> changed_rows(const LocaleTexts& cells, const LocaleMask& written,
                                                           const TargetCompileResult& before) {
    std::vector<std::vector<bool>> changed(written.size());
    for (std::size_t locale = 0; locale < written.size(); ++locale) {
        if (!written[locale])
            continue;
        const PackedTexts& now = *cells[locale];
        const PackedTexts& then = *before.locale_texts[locale];
        if (now.size() != then.size())
            return std::nullopt;
        changed[locale].resize(now.size() / 3);
        for (std::size_t cell = 0; 3 * cell + 2 < now.size(); ++cell) {
            if (now[3 * cell] != then[3 * cell])
                return std::nullopt;
            changed[locale][cell] = now[3 * cell + 1] != then[3 * cell + 1] || now[3 * cell + 2] != then[3 * cell + 2];
        }
    }
    return changed;
}

/// The records of the build before, after the header and the column names, laid out as those of `layout`, with which
/// of each locale's texts changed since.
struct KeptRecords {
    const PrintedRecords& printed;
    std::vector<std::vector<bool>> changed;
};

constexpr std::size_t kPiece = std::size_t{1} << 20;

/// Where the records of a table printed anew are cut into pieces of about a megabyte, by the lengths of their texts.
std::vector<std::size_t> piece_ends(const LocaleTexts& cells, const GatheredLayout& layout) {
    std::vector<std::size_t> ends;
    std::size_t size = 0;
    for (std::size_t record = 0; record < layout.record_ends.size(); ++record) {
        for (std::size_t i = layout.record_begin(record); i < layout.record_ends[record]; ++i) {
            const GatheredLayout::Text at = layout.texts[i];
            size += (*cells[at.locale])[3 * at.index + 2].size() + 1;
        }
        if (size >= kPiece) {
            ends.push_back(record + 1);
            size = 0;
        }
    }
    if (ends.empty() ? !layout.record_ends.empty() : ends.back() != layout.record_ends.size())
        ends.push_back(layout.record_ends.size());
    return ends;
}

/// Prints the table's record of `layout` from its locales' cells, with `fields` for room.
void print_record(std::string& out, const LocaleTexts& cells, const GatheredLayout& layout, std::size_t record,
                  char delimiter, std::vector<std::string_view>& fields) {
    const auto text_of = [&](GatheredLayout::Text at, std::size_t offset) {
        return (*cells[at.locale])[3 * at.index + offset];
    };
    const std::size_t begin = layout.record_begin(record);
    const GatheredLayout::Text at = layout.texts[begin];
    fields.assign(2 + cells.size(), std::string_view());
    fields[0] = text_of(at, 0);
    fields[1] = text_of(at, 1);
    for (std::size_t i = begin + 1; i < layout.record_ends[record]; ++i)
        fields[2 + layout.texts[i].locale] = text_of(layout.texts[i], 2);
    append_record(out, fields, delimiter);
}

/// Prints the table's records of `layout` from `first` to `last` from their locales' cells.
void print_records(std::string& out, const LocaleTexts& cells, const GatheredLayout& layout, std::size_t first,
                   std::size_t last, char delimiter) {
    std::vector<std::string_view> fields;
    for (std::size_t record = first; record < last; ++record)
        print_record(out, cells, layout, record, delimiter, fields);
}

/// The table's file: the header and the column names, then each piece of records, those this build printed as they
/// are and the others printed again from the cells where the file is written. The pieces that stayed as the build
/// before wrote them may be copied from its file instead.
struct TablePrinter {
    std::string head;
    /// Per piece, its text as printed by this build, or null.
    std::vector<std::shared_ptr<const std::string>> written;
    std::shared_ptr<const PrintedRecords> records;
    LocaleTexts cells;
    std::shared_ptr<const GatheredLayout> layout;
    char delimiter = ',';

    void print_piece(std::size_t piece, const TextSink& sink) const {
        if (written[piece])
            return sink(*written[piece]);
        std::string text;
        text.reserve(records->sizes[piece]);
        print_records(text, cells, *layout, piece == 0 ? 0 : records->piece_ends[piece - 1], records->piece_ends[piece],
                      delimiter);
        sink(text);
    }
};

/// Prints the table's records into `printed` in pieces, side by side, and gives the header and the column names that
/// come before them, with per piece the text printed now (null for a piece not printed) and whether it stayed as the
/// build before wrote it. With `kept`, the records of a piece that stayed are not printed, and a changed piece copies
/// the records that stayed from the piece the build before held, or else prints them from the cells.
///
/// A build after an edit holds for the next one only the pieces it printed, and a whole build none: their sizes and
/// hashes make the file's digest, and the others are copied from the file or printed again where it is written. Held
/// whole, the pieces were the table a second time, some 9 MB at 10,000 keys in 20 locales, from opening on.
std::string print_table(const TargetOutput& output, const LocaleTexts& cells, const GatheredLayout& layout,
                        char delimiter, const KeptRecords* kept, PrintedRecords& printed,
                        std::vector<std::shared_ptr<const std::string>>& written, std::vector<bool>& as_before) {
    std::string head;
    head.append("# ").append(output.header()).append("\n");
    std::vector<std::string_view> names{"key", "comment"};
    for (const LocaleOutput& locale : output.locales())
        names.push_back(locale.tag());
    append_record(head, names, delimiter);

    const auto changed = [&](std::size_t record) {
        for (std::size_t i = layout.record_begin(record); i < layout.record_ends[record]; ++i) {
            const GatheredLayout::Text at = layout.texts[i];
            const std::vector<bool>& of_locale = kept->changed[at.locale];
            if (!of_locale.empty() && of_locale[at.index])
                return true;
        }
        return false;
    };
    printed.piece_ends = kept ? kept->printed.piece_ends : piece_ends(cells, layout);
    const std::size_t count = printed.piece_ends.size();
    printed.pieces.assign(count, nullptr);
    printed.sizes.resize(count);
    printed.hashes.resize(count);
    printed.ends.resize(layout.record_ends.size());
    written.assign(count, nullptr);
    std::vector<std::uint8_t> stayed(count);
    parallel_for(count, [&](std::size_t piece) {
        const std::size_t first = piece == 0 ? 0 : printed.piece_ends[piece - 1];
        const std::size_t last = printed.piece_ends[piece];
        std::vector<bool> changes(last - first, true);
        const auto take_ends = [&](const PrintedRecords& from) {
            std::copy(from.ends.begin() + static_cast<std::ptrdiff_t>(first),
                      from.ends.begin() + static_cast<std::ptrdiff_t>(last),
                      printed.ends.begin() + static_cast<std::ptrdiff_t>(first));
        };
        if (kept) {
            for (std::size_t record = first; record < last; ++record)
                changes[record - first] = changed(record);
            if (std::ranges::none_of(changes, std::identity())) {
                printed.sizes[piece] = kept->printed.sizes[piece];
                printed.hashes[piece] = kept->printed.hashes[piece];
                take_ends(kept->printed);
                written[piece] = kept->printed.pieces[piece];
                stayed[piece] = 1;
                return;
            }
        }
        const std::string* before = kept ? kept->printed.pieces[piece].get() : nullptr;
        auto text = std::make_shared<std::string>();
        std::vector<std::string_view> fields;
        text->reserve(kept ? kept->printed.sizes[piece] + 16 * cells.size() : kPiece + kPiece / 2);
        for (std::size_t record = first; record < last; ++record) {
            if (before && !changes[record - first]) {
                const std::size_t from = record == first ? 0 : kept->printed.ends[record - 1];
                text->append(*before, from, kept->printed.ends[record] - from);
            } else {
                print_record(*text, cells, layout, record, delimiter, fields);
            }
            printed.ends[record] = text->size();
        }
        // Held without the room reserved for printing it: a third or more of what it held.
        text->shrink_to_fit();
        printed.sizes[piece] = text->size();
        printed.hashes[piece] = wide_hash(*text);
        if (kept)
            printed.pieces[piece] = text;
        written[piece] = std::move(text);
    });
    as_before.assign(stayed.begin(), stayed.end());
    return head;
}

} // namespace

TargetCompileResult emit_tabular(const ProjectCatalog& catalog, const TargetConfig& target,
                                 const LocaleSelection& only) {
    const bool tsv = target.format == TargetFormat::Tsv;
    const char delimiter = tsv ? '\t' : ',';
    const TargetCompileResult* before = only.before;
    LocaleMask written = only.written;
    LocaleTexts cells = texts_kept_from(before, written);
    // The table is made of the cells alone, so the locales kept need not be listed.
    LocaleSelection frame = only;
    frame.written = written;
    frame.listed = written.empty() ? LocaleMask() : LocaleMask(written.size(), false);
    TargetOutput output(catalog, target, frame);

    cells.resize(output.locales().size());
    output.for_each_locale([&](LocaleOutput& locale) {
        const std::size_t index = locale.index();
        const PackedTexts* earlier =
            before && index < before->locale_texts.size() ? before->locale_texts[index].get() : nullptr;
        cells[index] = locale_cells(locale, earlier);
    });

    // One table for all locales, its rows in the order their keys first appear: those of the build before while
    // every locale has the rows it had.
    std::optional<std::vector<std::vector<bool>>> changed;
    if (!written.empty() && before->layout)
        changed = changed_rows(cells, written, *before);
    std::shared_ptr<const GatheredLayout> layout =
        changed ? before->layout : std::make_shared<const GatheredLayout>(lay_out_rows(cells));
    // Laid out alike, a record whose texts all stayed is printed as it was.
    std::optional<KeptRecords> kept;
    if (changed && before->printed) {
        const PrintedRecords& earlier = *before->printed;
        const std::size_t pieces = earlier.piece_ends.size();
        if (earlier.ends.size() == layout->record_ends.size() && pieces != 0 &&
            earlier.piece_ends.back() == layout->record_ends.size() && earlier.pieces.size() == pieces &&
            earlier.sizes.size() == pieces && earlier.hashes.size() == pieces)
            kept.emplace(KeptRecords{earlier, std::move(*changed)});
    }
    auto printed = std::make_shared<PrintedRecords>();
    auto table = std::make_shared<TablePrinter>();
    std::vector<bool> as_before;
    table->head =
        print_table(output, cells, *layout, delimiter, kept ? &*kept : nullptr, *printed, table->written, as_before);
    table->records = printed;
    table->cells = cells;
    table->layout = layout;
    table->delimiter = delimiter;
    std::vector<HashedPart> parts = printed->file_parts(table->head, "");
    std::size_t size = 0;
    for (const HashedPart& part : parts)
        size += part.size;
    CompiledFile file{.path = tsv ? "strings.tsv" : "strings.csv",
                      .print =
                          [table](const TextSink& sink) {
                              sink(table->head);
                              for (std::size_t piece = 0; piece < table->written.size(); ++piece)
                                  table->print_piece(piece, sink);
                          },
                      .print_size = size,
                      .parts = std::move(parts)};
    // The header, the column names and the empty end are printed.
    file.copy_pieces_that_stayed(as_before, [table](std::size_t part, const TextSink& sink) {
        if (part == 0)
            return sink(table->head);
        if (part > table->written.size())
            return sink("");
        table->print_piece(part - 1, sink);
    });
    output.add_file(std::move(file));
    TargetCompileResult result = output.finish();
    result.locale_texts = std::move(cells);
    result.layout = std::move(layout);
    result.printed = std::move(printed);
    return result;
}

} // namespace tarvelin
