#pragma once

#include "base/result.h"
#include "core/model/formats.h"

// A record names the writer and the reader of its format, which the layers above define. Only the layer that holds a
// hook takes it from the records; the others read their plain fields at compile time, so no layer links one above it.

namespace tarvelin {

struct ProjectCatalog;
struct TargetConfig;
struct TargetCompileResult;
class ReaderContext;
struct ReaderOutcome;

/// Generates a target's files. One that serves several formats tells them apart by `target.format`.
using TargetWriter = TargetCompileResult (*)(const ProjectCatalog& catalog, const TargetConfig& target);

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
struct FormatRecord {
    FormatInfo info;
    TargetWriter write;
    ReaderInfo reader{};
};

} // namespace tarvelin
