#pragma once

#include "core/build/boundary.h"
#include "core/config/config.h"
#include "core/model/ir.h"

#include <map>
#include <string>
#include <vector>

namespace tarvelin {

/// Source files by the display form of their locale's tag.
using SourcesByLocale = std::map<std::string, std::vector<SourceFile>>;

/// How a locale of a loaded catalog came from the catalog loaded before it.
enum class LocaleChange {
    /// Its files are the same, and it was taken from the catalog before.
    Kept,
    /// Parsed again, and it has the same messages, attributes and terms as before, in the same order.
    SameKeys,
    /// Parsed again with other keys, or new.
    Changed,
};

/// A catalog with what each locale's files gave, which the next load may take apart.
struct KeptCatalog {
    ProjectCatalog catalog;
    /// Each locale's own diagnostics, in catalog order.
    std::vector<std::vector<CompilerDiagnostic>> locale_diagnostics{};
    /// Each locale's change from the catalog before.
    std::vector<LocaleChange> changes{};
};

/// Discovers, reads and parses a project's source files within `boundary`. Each source it refuses is an error among the
/// catalog's diagnostics and, when `refused` is given, listed there.
Result<ProjectCatalog> load_catalog(const ProjectBoundary& boundary, const TarvelinConfig& config,
                                    std::vector<Refusal>* refused = nullptr);
/// The same, parsing only the locales whose files are not those of `previous` (the same paths and bytes, in the same
/// order) and taking the others from it, which it leaves empty.
Result<KeptCatalog> load_catalog_after(const ProjectBoundary& boundary, const TarvelinConfig& config,
                                       std::vector<Refusal>* refused, KeptCatalog&& previous);

/// Parses the texts and merges each locale's files: the configured locales first, then any others of `sources`.
/// Fails only for a tag that does not parse; problems inside the files become the catalog's diagnostics.
Result<ProjectCatalog> build_catalog_from_sources(const TarvelinConfig& config, SourcesByLocale sources);

} // namespace tarvelin
