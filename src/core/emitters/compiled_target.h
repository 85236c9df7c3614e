#pragma once

#include "base/files.h"
#include "base/heap.h"
#include "base/packed_texts.h"
#include "base/shared_pieces.h"
#include "base/wide_hash.h"
#include "core/model/diagnostics.h"
#include "core/model/formats.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

namespace tarvelin {

class FluentIds;
class NameTable;
struct LocaleListing;

/// One generated file, held in memory until it is written.
struct CompiledFile {
    /// Relative to the target's output.
    std::filesystem::path path;
    std::string contents;
    /// Written to disk with these contents, which were then let go: whoever shows the file reads it there.
    bool on_disk = false;
    /// In place of `contents`, for a file made mostly of texts that its writer keeps anyway, such as a locale's file of
    /// its entries' prints or one file of every locale, some hundreds of megabytes in a large project: prints the file
    /// where it is written. Only a build that writes each target as it is made is given one (`Printing::WhereWritten`).
    TextPrinter print{};
    /// About how long the text that `print` gives is: a text of a hundred megabytes grown step by step would cost
    /// more than printing it.
    std::size_t print_size = 0;
    /// For a file left to `print` whose writer keeps what it prints as parts from one build to the next: those parts'
    /// sizes and hashes, in the order `print` gives them, of which the file's digest is then made (`hash_of_parts`)
    /// rather than of all its bytes again. Empty for any other file.
    std::vector<HashedPart> parts{};
    /// For such a file, per part, whether it holds the bytes of the same part of the file as the build before wrote
    /// it, which its write may then copy from that file, while that is still as written, rather than have `print`
    /// print every part again; and what prints one part alone, for the others. Empty where the writer cannot tell.
    std::vector<bool> parts_as_before{};
    std::function<void(std::size_t part, const TextSink& sink)> print_part{};

    /// Lets the write copy from the file the build before wrote the pieces between a printed head and tail that
    /// `stayed` marks, with `print_one` for every other part; nothing to do when none stayed.
    void copy_pieces_that_stayed(const std::vector<bool>& stayed,
                                 std::function<void(std::size_t part, const TextSink& sink)> print_one) {
        if (std::ranges::find(stayed, true) == stayed.end())
            return;
        parts_as_before.assign(1, false);
        parts_as_before.insert(parts_as_before.end(), stayed.begin(), stayed.end());
        parts_as_before.push_back(false);
        print_part = std::move(print_one);
    }

    /// Gives the file its `contents`, if it was left to `print`.
    void print_whole() {
        if (!print)
            return;
        contents.clear();
        reserve_printed_text(contents, print_size);
        print([this](std::string_view piece) { contents.append(piece); });
        print = nullptr;
        print_part = nullptr;
        parts_as_before.clear();
    }
};

/// Whether a target's files come with their contents, or may come with a printer in their place.
enum class Printing { Whole, WhereWritten };

/// How a target's files and diagnostics divide among the catalog's locales, for a writer that can write some locales
/// again alone. The files are those of no locale, ending at `file_ends[0]`, then each locale's in turn, the `i`th
/// locale's ending at `file_ends[1 + i]`. The diagnostics are runs of one list per locale, the locales in turn as often
/// as the writer makes such lists, each run ending at its entry of `diagnostic_ends`.
struct LocaleSplit {
    std::vector<std::size_t> file_ends{};
    std::vector<std::size_t> diagnostic_ends{};
    /// Per locale, whether it has entries that no locale before it has, which give the target's keys; empty when the
    /// writer does not tell.
    std::vector<bool> adds_keys{};
    /// Per locale, whether its entries are the source's, one for one and in the source's order, as in most projects;
    /// empty when the writer does not tell. A build in which the locale and the source kept their keys numbers them
    /// alike again.
    std::vector<bool> in_source_order{};
};

/// How a writer that gathers every locale into one file laid out the texts it made of each locale: its records in
/// order, each made of some locales' texts. A next build in which every locale kept its keys lays them out alike, and
/// need not gather them again.
struct GatheredLayout {
    /// A locale's place in the catalog, and the place of a text among the texts made of it.
    struct Text {
        std::uint32_t locale = 0;
        std::uint32_t index = 0;
    };
    /// The `i`th record's texts end at `record_ends[i]`.
    std::vector<std::size_t> record_ends{};
    std::vector<Text> texts{};
    /// Per record, for a writer that names its records itself: the name.
    std::vector<std::string> keys{};
    /// Per record, for a writer whose record takes the comment of the first locale that has one: that locale and the
    /// comment.
    std::vector<std::optional<std::uint32_t>> comment_locales{};
    std::vector<std::string> comments{};
    /// By key, for a writer whose records are its keys: the key's record.
    std::vector<std::uint32_t> record_of_key{};

    /// Where the `i`th record's texts begin.
    std::size_t record_begin(std::size_t i) const { return i == 0 ? 0 : record_ends[i - 1]; }
};

/// The records of a one-file writer as it printed them, after the file's header, in pieces of about a megabyte: the
/// records of the `p`th piece end before record `piece_ends[p]`, and the `i`th record ends at `ends[i]` in its piece.
/// A next build that lays the records out alike shares the pieces whose records' texts all stayed, and copies the
/// records that stayed in the others. A writer that can print a piece again from the texts it keeps anyway may hold
/// only some pieces, the others null, printed again where the file is written: then `sizes` tells every piece's size,
/// and `ends`, when not empty, where the records end in the pieces it holds.
struct PrintedRecords {
    std::vector<std::shared_ptr<const std::string>> pieces{};
    std::vector<std::size_t> piece_ends{};
    std::vector<std::size_t> ends{};
    /// The `wide_hash` of each piece, taken from the build before for a piece shared with it.
    std::vector<std::uint64_t> hashes{};
    /// Each piece's size, where some are not held; else empty.
    std::vector<std::size_t> sizes{};

    /// The parts of a file of `head`, these pieces and `tail`, in order, with their hashes.
    std::vector<HashedPart> file_parts(std::string_view head, std::string_view tail) const;
    std::size_t piece_size(std::size_t i) const { return sizes.empty() ? pieces[i]->size() : sizes[i]; }
};

/// What a writer printed of each entry of the locales that a build after an edit wrote, for the next such build to take
/// for the entries that its edit did not touch: at 40,000 keys, printing them all again was most of that build.
struct EntryPrints {
    /// The warnings of one run of items, shared with the builds that take its prints and with the warnings of the
    /// builds' results, which hold it as one of their pieces; none where it raised none. Never changed once made.
    using RunWarnings = std::shared_ptr<std::vector<CompilerDiagnostic>>;
    /// The items of one printing of a locale, in runs, with each run's warnings.
    struct Printed {
        const std::type_info* type = nullptr;
        std::shared_ptr<const void> items{};
        std::size_t count = 0;
        std::vector<RunWarnings> warnings{};
    };
    /// By the locale's place in the catalog, its printings in the order the writer made them; none for a locale that
    /// the build did not write.
    std::vector<std::vector<Printed>> locales{};
};

/// What writing one target gave: its files and diagnostics, each in a fixed order.
struct TargetCompileResult {
    std::string target_id;
    TargetFormat format = TargetFormat::Fluent;
    std::vector<CompiledFile> files{};
    /// In pieces, which a build after an edit shares with the build before for the locales it kept.
    SharedPieces<CompilerDiagnostic> diagnostics{};
    /// Set by the writers that can write some locales again alone.
    std::optional<LocaleSplit> split{};
    /// For such a writer that gathers every locale into one file: the texts it made of each locale, in catalog order,
    /// which its next build takes for the locales it does not write again.
    std::vector<std::shared_ptr<const PackedTexts>> locale_texts{};
    /// How it laid those texts out; null when it does not tell.
    std::shared_ptr<const GatheredLayout> layout{};
    /// How it printed them; null when it does not tell.
    std::shared_ptr<const PrintedRecords> printed{};
    /// For a Fluent target of another syntax: the ids it gave the keys, which depend on every locale's keys alone, so
    /// a next build whose locales all kept their keys takes them as they are.
    std::shared_ptr<const FluentIds> fluent_ids{};
    /// For a writer that names its keys: the names, which depend on the keys alone, taken as they are by a next build
    /// whose locales all kept their keys.
    std::shared_ptr<const NameTable> names{};
    /// By the locale's place in the catalog, its entries as the writer's frame listed and resolved them: the source's,
    /// and in a build that wrote some locales alone theirs, which a next build takes where they stayed. Empty when the
    /// writer has no frame; null for the other locales.
    std::vector<std::shared_ptr<const LocaleListing>> listings{};
    /// For a writer that prints its entries apart, in a build that wrote some locales alone: what it printed of them,
    /// which the build's caller keeps for the next build rather than with the result.
    std::shared_ptr<const EntryPrints> entry_prints{};
    /// Files that older builds wrote under a name that the writer no longer gives them (Qt's `iw.ts`, now `he.ts`),
    /// relative to the output as `files` are: an app that loads one by that name would take texts that no build
    /// updates, so a build removes each that is a build's output and that no file of this build takes the place of.
    std::vector<std::filesystem::path> superseded{};
};

} // namespace tarvelin
