#pragma once

#include "base/result.h"
#include "core/model/formats.h"

#include <vector>

// A record names the writer and the reader of its format, which the layers above define. Only the layer that holds a
// hook takes it from the records; the others read their plain fields at compile time, so no layer links one above it.

namespace tarvelin {

struct ProjectCatalog;
struct TargetConfig;
struct TargetCompileResult;
class ReaderContext;
struct ReaderOutcome;

/// Which of the catalog's locales a writer writes, by their place in the catalog; empty for every locale.
using LocaleMask = std::vector<bool>;

/// The locales that a writer of locales apart writes, and of the others those it still lists because they bring keys
/// that no locale before them has.
struct LocaleSelection {
    /// Empty for every locale.
    LocaleMask written{};
    /// Empty to list every locale not written.
    LocaleMask listed{};
};

/// Generates a target's files. One that serves several formats tells them apart by `target.format`.
using TargetWriter = TargetCompileResult (*)(const ProjectCatalog& catalog, const TargetConfig& target);
/// Writes each locale from its own messages, the source's and the keys of all, so that a build can write some
/// locales again and keep the others' files.
using LocaleWriter = TargetCompileResult (*)(const ProjectCatalog& catalog, const TargetConfig& target,
                                             const LocaleSelection& only);
/// Writes one file for every locale, taking the texts of the locales it does not write from the build `before`.
using GatheringWriter = TargetCompileResult (*)(const ProjectCatalog& catalog, const TargetConfig& target,
                                                const LocaleMask& only, const TargetCompileResult* before);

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

/// All that the studio knows of one format, defined in the file of its family under `core/model/formats/`.
/// Its writer is exactly one of `write`, `write_locales` and `write_gathered`.
struct FormatRecord {
    FormatInfo info;
    TargetWriter write = nullptr;
    LocaleWriter write_locales = nullptr;
    GatheringWriter write_gathered = nullptr;
    ReaderInfo reader{};
};

} // namespace tarvelin
