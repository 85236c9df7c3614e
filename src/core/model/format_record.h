#pragma once

#include "base/result.h"
#include "core/model/formats.h"

#include <optional>
#include <string_view>
#include <vector>

// A record names the writer and the reader of its format, which the layers above define. Only the layer that holds a
// hook takes it from the records; the others read their plain fields at compile time, so no layer links one above it.

namespace tarvelin {

struct ProjectCatalog;
struct TargetConfig;
struct TargetCompileResult;
struct EntryPrints;
class ReaderContext;
struct ReaderOutcome;
struct SniffResult;
class JsonDocumentClues;

/// Which of the catalog's locales a writer writes, by their place in the catalog; empty for every locale.
using LocaleMask = std::vector<bool>;

/// Of each of a catalog's locales, the indexes in its messages of those that changed since the load before, in rising
/// order; none where that is not known.
using MessageEdits = std::vector<std::optional<std::vector<std::size_t>>>;

/// Of the locale at `index`, the messages that `edits` tells changed; null where it does not tell them.
inline const std::vector<std::size_t>* edits_of(const MessageEdits* edits, std::size_t index) {
    return edits && index < edits->size() && (*edits)[index] ? &*(*edits)[index] : nullptr;
}

/// The locales that a writer of locales apart writes, and of the others those it still lists because they bring keys
/// that no locale before them has.
struct LocaleSelection {
    /// Empty for every locale.
    LocaleMask written{};
    /// Empty to list every locale not written.
    LocaleMask listed{};
    /// The target's result of the build before, in which every locale had the keys it has now; null for a whole build.
    const TargetCompileResult* before = nullptr;
    /// What that build printed of each entry of the locales it wrote, and what changed in the catalog since: an
    /// entry untouched is then printed as it was. Null where a build has neither.
    const EntryPrints* prints = nullptr;
    const MessageEdits* edits = nullptr;
};

/// Generates a target's files. One that serves several formats tells them apart by `target.format`.
using TargetWriter = TargetCompileResult (*)(const ProjectCatalog& catalog, const TargetConfig& target);
/// Writes each locale from its own messages, the source's and the keys of all, so that a build can write some
/// locales again and keep the others' files.
using LocaleWriter = TargetCompileResult (*)(const ProjectCatalog& catalog, const TargetConfig& target,
                                             const LocaleSelection& only);
/// Writes one file for every locale, taking the texts of the locales it does not write from the build `only.before`;
/// it lists the locales itself.
using GatheringWriter = TargetCompileResult (*)(const ProjectCatalog& catalog, const TargetConfig& target,
                                                const LocaleSelection& only);

/// A format reader: fails only when the file's container does not parse, with the matching error kind.
using ImportReader = Result<ReaderOutcome> (*)(ReaderContext& context);

/// Which locale the loader hands a reader.
enum class ReaderLocale {
    /// The user's choice, else the path's, else the import's fallback.
    Resolved,
    /// Always the import's fallback (a template holds source texts wherever it lies).
    Fallback,
    /// None: the file names its own locales.
    None,
};

struct ReaderInfo {
    /// Null for a format that cannot be imported.
    ImportReader read = nullptr;
    ReaderLocale locale = ReaderLocale::Resolved;
    /// The reader opens its path itself (a bundle folder), so the loader reads no text.
    bool reads_path = false;
};

/// Whether a file of one of the record's extensions is of its format, or of the family that the result names; what
/// locales it declares.
using FileSniffer = std::optional<SniffResult> (*)(std::string_view text, const Path& path);
/// Whether a parsed `.json` document is of this format.
using JsonSniffer = std::optional<SniffResult> (*)(const JsonDocumentClues& document);

/// How the import scan recognises the format's files.
struct ScanRule {
    /// Lower-case extensions without the dot, separated by spaces, whose files `sniff` tells apart; no other record
    /// names them. A file of an extension that no record names is never read.
    std::string_view extensions{};
    /// Null when every file of those extensions is of this format.
    FileSniffer sniff = nullptr;
    /// Null for a format that a plain `.json` file never holds.
    JsonSniffer sniff_json = nullptr;
    /// The place among the formats of `.json` files in which `sniff_json` is asked, the most particular first.
    int json_order = 0;
};

/// All that the studio knows of one format, defined in the file of its family under `core/model/formats/`.
/// Its writer is exactly one of `write`, `write_locales` and `write_gathered`.
struct FormatRecord {
    FormatInfo info;
    TargetWriter write = nullptr;
    LocaleWriter write_locales = nullptr;
    GatheringWriter write_gathered = nullptr;
    ReaderInfo reader{};
    ScanRule scan{};
};

} // namespace tarvelin
