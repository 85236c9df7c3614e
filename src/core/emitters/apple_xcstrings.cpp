#include "base/heap.h"
#include "base/json_string.h"
#include "base/parallel.h"
#include "base/wide_hash.h"
#include "core/emitters/apple_text.h"
#include "core/emitters/writers.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <span>

namespace tarvelin {
namespace {

/// How deep a record stands: in the catalog and "strings".
constexpr std::size_t kRecordDepth = 2;
/// How deep a locale's member stands: in a record and "localizations".
constexpr std::size_t kLocalizationDepth = kRecordDepth + 2;
constexpr std::size_t kTypicalMemberSize = 200;
/// About how long a piece of the catalog printed at once is.
constexpr std::size_t kPiece = std::size_t{1} << 20;

/// Prints the members of nested objects in the layout of `to_pretty_json`. This one file holds every text of every
/// locale three objects deep, and building it as a `Json` tree first takes several times as long.
class MemberPrinter {
public:
    MemberPrinter(std::size_t depth, std::size_t expected_size) : depth_(depth) {
        reserve_printed_text(out_, expected_size);
    }

    /// Prints into `out`, emptied first but for its room, after members that another printer printed when
    /// `after_members`.
    MemberPrinter(std::size_t depth, std::string out, bool after_members)
        : depth_(depth), is_first_(!after_members), out_(std::move(out)) {
        out_.clear();
    }

    void add_string(std::string_view key, std::string_view value) {
        add_key(key);
        append_json_string(out_, value);
    }

    /// Adds what another printer of this depth has printed.
    void add_printed(std::string_view members) {
        out_.append(std::exchange(is_first_, false) ? "" : ",").append(members);
    }

    void open(std::string_view key) {
        add_key(key);
        open();
    }

    void open() {
        out_ += '{';
        ++depth_;
        is_first_ = true;
    }

    void close() {
        --depth_;
        if (!std::exchange(is_first_, false))
            start_line();
        out_ += '}';
    }

    std::string take() { return std::move(out_); }
    std::string_view text() const { return out_; }

private:
    void add_key(std::string_view key) {
        if (!std::exchange(is_first_, false))
            out_ += ',';
        start_line();
        append_json_string(out_, key);
        out_ += ": ";
    }

    void start_line() { out_.append(1, '\n').append(2 * depth_, ' '); }

    std::size_t depth_;
    bool is_first_ = true;
    std::string out_;
};

void add_string_unit(MemberPrinter& json, std::string_view text) {
    json.open("stringUnit");
    json.add_string("state", "translated");
    json.add_string("value", text);
    json.close();
}

std::string print_localization(const EntryContext& entry, std::string_view tag) {
    const AppleRenderer renderer(entry, PrintfArguments::Plurals::Kept);
    MemberPrinter json(kLocalizationDepth, kTypicalMemberSize);
    json.open(tag);
    if (const auto plural = split_at_plural(entry.pattern())) {
        json.open("variations");
        json.open("plural");
        for (const auto& [category, text] : renderer.collect_apple_plurals(*plural)) {
            json.open(category);
            add_string_unit(json, text);
            json.close();
        }
        json.close();
        json.close();
    } else {
        const PatternView pattern = reduce_first_select(
            entry, "non-plural selector in '{key}' is unsupported by {label}; using default variant");
        add_string_unit(json, renderer.format_apple_flat_pattern(pattern));
    }
    json.close();
    return json.take();
}

/// The keys in the order in which the locales bring them up, each with the entries that the locales have of it: a
/// locale's `i`th entry is its `i`th printed text. It takes every locale listed.
GatheredLayout lay_out_by_key(const TargetOutput& output) {
    std::vector<std::vector<GatheredLayout::Text>> records;
    GatheredLayout layout;
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    layout.record_of_key.assign(output.keys().size(), kNone);
    for (const LocaleOutput& locale : output.locales()) {
        std::uint32_t index = 0;
        for (const EntryContext& entry : locale.entries()) {
            std::uint32_t& position = layout.record_of_key[entry.entry().key_index];
            if (position == kNone) {
                position = static_cast<std::uint32_t>(records.size());
                records.emplace_back();
                layout.keys.push_back(entry.file_key());
            }
            records[position].push_back({static_cast<std::uint32_t>(locale.index()), index++});
        }
    }
    for (const std::vector<GatheredLayout::Text>& texts : records) {
        layout.texts.insert(layout.texts.end(), texts.begin(), texts.end());
        layout.record_ends.push_back(layout.texts.size());
    }
    return layout;
}

/// Of a record, the locale that gives it its comment, the first that has one, and that comment.
struct Comment {
    std::optional<std::uint32_t> locale;
    std::string_view text;
};

/// The comment of the record `r` of `layout`: from the locales' entries, or for a locale kept and not listed from
/// `kept`, the layout of the build before. None when such a locale's comment would be needed and is not known.
std::optional<Comment> comment_of(const TargetOutput& output, const LocaleMask& written, const GatheredLayout& layout,
                                  const GatheredLayout* kept, std::size_t r) {
    const std::optional<std::uint32_t> kept_locale = kept ? kept->comment_locales[r] : std::nullopt;
    for (std::size_t t = layout.record_begin(r); t < layout.record_ends[r]; ++t) {
        const auto [locale, index] = layout.texts[t];
        std::optional<std::string_view> comment;
        if (!kept || written[locale]) {
            comment = output.locales()[locale].entries()[index].comment();
        } else if (kept_locale && locale == *kept_locale) {
            comment = kept->comments[r];
        } else if (kept_locale && locale > *kept_locale) {
            // The locale that gave the comment lost it, and whether this one has one is not known.
            return std::nullopt;
        }
        if (comment)
            return Comment{locale, *comment};
    }
    return Comment{};
}

/// `layout` with the comments of its records, from every locale listed.
void gather_comments(const TargetOutput& output, GatheredLayout& layout) {
    const std::size_t records = layout.record_ends.size();
    layout.comment_locales.assign(records, std::nullopt);
    layout.comments.assign(records, std::string());
    for (std::size_t r = 0; r < records; ++r) {
        const Comment comment = *comment_of(output, LocaleMask(), layout, nullptr, r);
        layout.comment_locales[r] = comment.locale;
        layout.comments[r] = comment.text;
    }
}

/// The records of `layout`, laid out by the build before, whose comment the locales `written` may have changed since:
/// those of their entries edited, whose comments are their messages'. Every record where that is not known, as for a
/// key that the source lacks: the source's keys alone are numbered as they were when the layout was made, whichever
/// locales are listed.
std::vector<std::size_t> records_edited(const TargetOutput& output, const LocaleMask& written,
                                        const GatheredLayout& layout) {
    const std::size_t source_keys = output.source() ? output.source()->entries().size() : 0;
    std::vector<std::size_t> records;
    bool known = layout.record_of_key.size() >= source_keys;
    for (const LocaleOutput& locale : output.locales()) {
        for (std::size_t i = 0; known && written[locale.index()] && i < locale.entries().size(); ++i) {
            const FlattenedEntry& entry = locale.entries()[i].entry();
            if (!locale.edited(entry))
                continue;
            known = entry.key_index < source_keys && layout.record_of_key[entry.key_index] < layout.record_ends.size();
            records.push_back(known ? layout.record_of_key[entry.key_index] : 0);
        }
    }
    if (!known) {
        records.resize(layout.record_ends.size());
        std::iota(records.begin(), records.end(), std::size_t{0});
    }
    std::ranges::sort(records);
    records.erase(std::unique(records.begin(), records.end()), records.end());
    return records;
}

/// `kept`, the layout of the build before, with the comments that the locales written give its records now: shared
/// with that build while they are its own, as after most edits, and copied only when one changed. None when a comment
/// of a locale kept would be needed and is not known.
std::shared_ptr<const GatheredLayout> comments_after(const TargetOutput& output, const LocaleMask& written,
                                                     std::shared_ptr<const GatheredLayout> kept) {
    std::shared_ptr<GatheredLayout> changed;
    for (const std::size_t r : records_edited(output, written, *kept)) {
        const std::optional<Comment> comment = comment_of(output, written, *kept, kept.get(), r);
        if (!comment)
            return nullptr;
        if (comment->locale == kept->comment_locales[r] && comment->text == kept->comments[r])
            continue;
        if (!changed)
            changed = std::make_shared<GatheredLayout>(*kept);
        changed->comment_locales[r] = comment->locale;
        changed->comments[r] = comment->text;
    }
    return changed ? changed : kept;
}

/// About how long the catalog of `layout` and the texts `printed` is: every text of each locale is in one record.
std::size_t catalog_size(const LocaleTexts& printed, const GatheredLayout& layout) {
    std::size_t size = 0;
    for (const std::string& comment : layout.comments)
        size += kTypicalMemberSize + comment.size();
    for (const std::shared_ptr<const PackedTexts>& texts : printed)
        size += texts->byte_size() + texts->size();
    return size;
}

/// Prints the records of `layout` from `begin` to `end`, each with its comment and the texts `printed` of its locales,
/// into `out` as members of "strings", after other members unless `begin` is the first.
std::string print_records(const LocaleTexts& printed, const GatheredLayout& layout, std::size_t begin, std::size_t end,
                          std::string out) {
    MemberPrinter json(kRecordDepth, std::move(out), begin > 0);
    for (std::size_t r = begin; r < end; ++r) {
        json.open(layout.keys[r]);
        if (layout.comment_locales[r])
            json.add_string("comment", layout.comments[r]);
        json.add_string("extractionState", "manual");
        json.open("localizations");
        for (std::size_t t = layout.record_begin(r); t < layout.record_ends[r]; ++t)
            json.add_printed((*printed[layout.texts[t].locale])[layout.texts[t].index]);
        json.close();
        json.close();
    }
    return json.take();
}

/// How the catalog begins, up to its first record.
std::string catalog_head(std::string_view header, std::string_view source_locale) {
    MemberPrinter head(0, kTypicalMemberSize + header.size());
    head.open();
    head.add_string("$comment", header);
    head.add_string("sourceLanguage", source_locale);
    head.open("strings");
    return head.take();
}

/// How the catalog of `records` records ends, after the last.
std::string catalog_tail(std::size_t records) {
    MemberPrinter tail(kRecordDepth, std::string(), records > 0);
    tail.close();
    tail.add_string("version", "1.0");
    tail.close();
    return tail.take() + "\n";
}

/// The records of about a piece, given the catalog's records and its size.
std::size_t records_a_piece(std::size_t records, std::size_t size) {
    return std::max<std::size_t>(1, records / std::max<std::size_t>(1, size / kPiece));
}

/// Prints each record of `layout` with its comment and the texts `printed` of its locales, in the layout's order,
/// handing the catalog of about `size` bytes on a piece at a time: it holds every text of every locale, and printing
/// it whole before writing it cost as much again as writing it. The pieces, runs of records of about a megabyte or
/// those of `held`, are printed side by side a wave at a time, each wave while the one before it is handed on; a piece
/// that `held` holds is handed on as it is.
TextPrinter catalog_printer(std::string header, std::string source_locale, LocaleTexts printed,
                            std::shared_ptr<const GatheredLayout> layout, std::size_t size,
                            std::shared_ptr<const PrintedRecords> held = nullptr) {
    return [header = std::move(header), source_locale = std::move(source_locale), printed = std::move(printed),
            layout = std::move(layout), size, held = std::move(held)](const TextSink& sink) {
        // Printing a piece takes about twice as long as writing it, so a few cores keep up with the writing, and a
        // wave's buffers stay small beside the catalog.
        constexpr std::size_t kMostPiecesAWave = 4;
        const std::size_t records = layout->record_ends.size();
        const std::size_t run = records_a_piece(records, size);
        const std::size_t runs = held ? held->piece_ends.size() : (records + run - 1) / run;
        const auto first_of = [&](std::size_t i) {
            return held ? (i == 0 ? 0 : held->piece_ends[i - 1]) : std::min(records, i * run);
        };
        const auto end_of = [&](std::size_t i) {
            return held ? held->piece_ends[i] : std::min(records, (i + 1) * run);
        };
        const auto held_piece = [&](std::size_t i) { return held ? held->pieces[i].get() : nullptr; };
        const std::size_t wave = std::min({runs, usable_cores(), kMostPiecesAWave});
        const std::size_t waves = wave == 0 ? 0 : (runs + wave - 1) / wave;

        sink(catalog_head(header, source_locale));
        // Two waves' buffers, taken in turn: a buffer's pages stay from one wave to the next but one.
        std::vector<std::string> pieces(2 * wave);
        const auto pieces_of = [&](std::size_t w) {
            return std::span(pieces).subspan(w % 2 * wave, std::min(wave, runs - w * wave));
        };
        const auto print_wave = [&](std::size_t w) {
            const std::span<std::string> of_wave = pieces_of(w);
            parallel_for(of_wave.size(), [&](std::size_t j) {
                const std::size_t i = w * wave + j;
                if (held_piece(i))
                    return;
                if (of_wave[j].capacity() == 0)
                    of_wave[j].reserve(kPiece + kPiece / 2);
                of_wave[j] = print_records(printed, *layout, first_of(i), end_of(i), std::move(of_wave[j]));
            });
        };
        produce_while_consuming(
            waves, print_wave,
            [&](std::size_t w) {
                const std::span<std::string> of_wave = pieces_of(w);
                for (std::size_t j = 0; j < of_wave.size(); ++j) {
                    const std::string* piece = held_piece(w * wave + j);
                    sink(piece ? *piece : of_wave[j]);
                }
            },
            2);
        sink(catalog_tail(records));
    };
}

/// Per record of `layout`, laid out as the build `before` laid out its records: whether its comment, or the text of a
/// locale of `written` among those `printed`, differs from that build's.
std::vector<bool> changed_records(const LocaleTexts& printed, const TargetCompileResult& before,
                                  const GatheredLayout& layout, const LocaleMask& written) {
    const GatheredLayout& earlier = *before.layout;
    const std::size_t records = layout.record_ends.size();
    std::vector<bool> changed(records);
    parallel_for((records + kPrintRun - 1) / kPrintRun, [&](std::size_t run) {
        for (std::size_t r = run * kPrintRun; r < std::min(records, (run + 1) * kPrintRun); ++r) {
            bool differs = &layout != &earlier && (layout.comment_locales[r] != earlier.comment_locales[r] ||
                                                   layout.comments[r] != earlier.comments[r]);
            for (std::size_t t = layout.record_begin(r); !differs && t < layout.record_ends[r]; ++t) {
                const auto [locale, index] = layout.texts[t];
                if (!written[locale])
                    continue;
                const PackedTexts& now = *printed[locale];
                const PackedTexts& then = *before.locale_texts[locale];
                differs = !now.shares_text(then, index) && now[index] != then[index];
            }
            changed[r] = differs;
        }
    });
    return changed;
}

/// The records of `layout` in pieces of about a megabyte, for a build after an edit, with each piece's size and hash,
/// which the next such build takes: the file's digest is then made of the pieces' hashes, and only the pieces whose
/// records changed are hashed again. Where the build `before` laid its records out alike, those pieces are printed and
/// held for the file; every other piece is copied from the file that build wrote, or printed again where the file is
/// written, from the texts that the build keeps anyway. Held whole, the pieces were the catalog a second time, some
/// 133 MB at 300,000 keys in two locales, from the first edit after opening on; and those of the edits before, held on
/// while their records stayed, grew towards it again with every part of the catalog edited.
///
/// Per piece, `as_before` tells whether it was shared with that build, its bytes those of that build's file, from which
/// the file's write may then copy them rather than print them again.
std::shared_ptr<const PrintedRecords> print_pieces(const LocaleTexts& printed, const GatheredLayout& layout,
                                                   std::size_t size, const TargetCompileResult* before,
                                                   const LocaleMask& written, std::vector<bool>& as_before) {
    const std::size_t records = layout.record_ends.size();
    const PrintedRecords* kept = before && before->printed && !before->printed->piece_ends.empty() &&
                                         before->printed->piece_ends.back() == records &&
                                         before->printed->sizes.size() == before->printed->piece_ends.size() &&
                                         before->printed->hashes.size() == before->printed->piece_ends.size()
                                     ? before->printed.get()
                                     : nullptr;
    const std::vector<bool> changed = kept ? changed_records(printed, *before, layout, written) : std::vector<bool>();
    auto pieces = std::make_shared<PrintedRecords>();
    if (kept) {
        pieces->piece_ends = kept->piece_ends;
    } else {
        const std::size_t run = records_a_piece(records, size);
        for (std::size_t end = run; end - run < records; end += run)
            pieces->piece_ends.push_back(std::min(records, end));
    }
    const std::size_t count = pieces->piece_ends.size();
    pieces->pieces.resize(count);
    pieces->sizes.resize(count);
    pieces->hashes.resize(count);
    std::vector<std::uint8_t> shared(count);
    parallel_for(count, [&](std::size_t piece) {
        const std::size_t first = piece == 0 ? 0 : pieces->piece_ends[piece - 1];
        const std::size_t last = pieces->piece_ends[piece];
        if (kept && std::none_of(changed.begin() + static_cast<std::ptrdiff_t>(first),
                                 changed.begin() + static_cast<std::ptrdiff_t>(last), std::identity())) {
            pieces->sizes[piece] = kept->sizes[piece];
            pieces->hashes[piece] = kept->hashes[piece];
            shared[piece] = 1;
            return;
        }
        // In room of its own taken at once, as the whole build's printer takes it, rather than grown step by step in
        // the arena of whichever thread prints it.
        std::string room;
        room.reserve(kPiece + kPiece / 2);
        std::string text = print_records(printed, layout, first, last, std::move(room));
        pieces->sizes[piece] = text.size();
        pieces->hashes[piece] = wide_hash(text);
        if (kept) {
            text.shrink_to_fit();
            pieces->pieces[piece] = std::make_shared<const std::string>(std::move(text));
        }
    });
    as_before.assign(shared.begin(), shared.end());
    return pieces;
}

/// The catalog with the locales of `written` printed, the others' texts from `printed`: laid out as the build
/// `before` when its layout still fits, which then needs only the written locales listed; otherwise gathered from every
/// locale.
TargetCompileResult write_catalog(const ProjectCatalog& catalog, const TargetConfig& target, const LocaleMask& written,
                                  LocaleTexts printed, const LocaleSelection& only) {
    const TargetCompileResult* before = only.before;
    // The writer's own selection, with the build before whose keys the frame numbers as it did.
    const auto selection = [&](LocaleMask listed) {
        LocaleSelection frame = only;
        frame.written = written;
        frame.listed = std::move(listed);
        return frame;
    };
    // Every locale kept its entries, so the keys lie as they lay in the build before, unless a written locale's count
    // or the comment of a record tells otherwise: known before anything is printed.
    const std::shared_ptr<const GatheredLayout> kept = !written.empty() && before->layout ? before->layout : nullptr;
    std::optional<TargetOutput> output;
    std::shared_ptr<const GatheredLayout> layout;
    if (kept) {
        output.emplace(catalog, target, selection(LocaleMask(written.size(), false)));
        const bool counts_kept = std::ranges::all_of(output->locales(), [&](const LocaleOutput& locale) {
            return !written[locale.index()] || locale.entries().size() == before->locale_texts[locale.index()]->size();
        });
        layout = counts_kept ? comments_after(*output, written, kept) : nullptr;
        if (!layout)
            output.reset();
    }
    const bool laid_out_as_before = layout != nullptr;
    if (!layout) {
        output.emplace(catalog, target, selection(LocaleMask()));
        GatheredLayout gathered = lay_out_by_key(*output);
        gather_comments(*output, gathered);
        layout = std::make_shared<const GatheredLayout>(std::move(gathered));
    }

    printed.resize(output->locales().size());
    output->for_each_locale([&](LocaleOutput& locale) {
        std::vector<bool> taken;
        const PrintedItems<std::string>& texts = locale.print_entries(
            [&](const EntryContext& entry) { return print_localization(entry, locale.tag()); }, &taken);
        // The runs of prints taken from the build before are those it packed: their texts are shared with it.
        const std::size_t index = locale.index();
        const PackedTexts* earlier =
            before && index < before->locale_texts.size() ? before->locale_texts[index].get() : nullptr;
        printed[index] = std::make_shared<const PackedTexts>(texts, earlier, taken);
    });
    const std::size_t size = catalog_size(printed, *layout);
    // A whole build too tells the sizes and hashes of its pieces, though it holds none of their texts: the first edit
    // after it then copies the pieces it left alone from the file, rather than print the few hundred megabytes of a
    // large project's catalog again.
    std::vector<bool> as_before;
    const std::shared_ptr<const PrintedRecords> pieces =
        print_pieces(printed, *layout, size, laid_out_as_before ? before : nullptr, written, as_before);
    std::string head = catalog_head(output->header(), catalog.source_locale.tag());
    std::string tail = catalog_tail(layout->record_ends.size());
    std::vector<HashedPart> parts = pieces->file_parts(head, tail);
    std::size_t exact = 0;
    for (const HashedPart& part : parts)
        exact += part.size;
    CompiledFile file{.path = "Localizable.xcstrings",
                      .print =
                          catalog_printer(output->header(), catalog.source_locale.tag(), printed, layout, size, pieces),
                      .print_size = exact,
                      .parts = std::move(parts)};
    // The pieces that stayed may be copied from the file the build before wrote, so that after a one-key edit the
    // few hundred megabytes of unchanged records are not printed again; the head and the tail are printed.
    file.copy_pieces_that_stayed(as_before, [head = std::move(head), tail = std::move(tail), printed, layout,
                                             pieces](std::size_t part, const TextSink& sink) {
        if (part == 0)
            return sink(head);
        if (part > pieces->piece_ends.size())
            return sink(tail);
        const std::size_t piece = part - 1;
        if (pieces->pieces[piece])
            return sink(*pieces->pieces[piece]);
        std::string room;
        room.reserve(kPiece + kPiece / 2);
        sink(print_records(printed, *layout, piece == 0 ? 0 : pieces->piece_ends[piece - 1], pieces->piece_ends[piece],
                           std::move(room)));
    });
    output->add_file(std::move(file));
    TargetCompileResult result = output->finish();
    result.locale_texts = std::move(printed);
    result.layout = std::move(layout);
    result.printed = std::move(pieces);
    return result;
}

} // namespace

TargetCompileResult emit_apple_xcstrings(const ProjectCatalog& catalog, const TargetConfig& target,
                                         const LocaleSelection& only) {
    LocaleMask written = only.written;
    LocaleTexts printed = texts_kept_from(only.before, written);
    return write_catalog(catalog, target, written, std::move(printed), only);
}

} // namespace tarvelin
