#pragma once

#include "core/compile/boundary.h"
#include "core/compile/catalog.h"
#include "core/config/config.h"
#include "core/emitters/compiled_target.h"
#include "core/status/status.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// Everything one build produced, still in memory: see outputs.h for writing it. It can be large, so move or share it.
struct BuildReport {
    /// The load diagnostics, then each target's.
    std::vector<std::reference_wrapper<const CompilerDiagnostic>> all_diagnostics() const;
    std::size_t error_count() const;
    std::size_t warning_count() const;

    std::string project_name{};
    /// As the configuration spells it.
    std::string source_locale{};
    std::vector<std::string> locales{};
    /// What loading the sources found.
    std::vector<CompilerDiagnostic> diagnostics{};
    std::vector<TargetCompileResult> targets{};
    ProjectStatusSummary status{};
};

/// A build of a project on disk, with the configuration it was made from.
struct CompiledProject {
    ConfigLocation location;
    TarvelinConfig config;
    BuildReport report;
    /// What it read from and may write to.
    ProjectBoundary boundary;
    /// The sources it did not read, each an error of the report too.
    std::vector<Refusal> refused_sources{};
    /// The source files that its load found, which its outputs may not overwrite; none when they are to be listed
    /// again.
    std::optional<DiscoveredSources> sources{};
};

/// What a build of a project keeps for the next build of it, which then parses only the locales whose files changed
/// (every locale, when only the catalog's digests were kept) and writes again only the outputs that depend on them: a
/// writer that writes locales apart (`writes_locales_apart`) writes only the changed locales, as long as the
/// configuration, the locales, the source locale's files and every locale's keys stayed; every other output is written
/// whole. The report is that of a whole build. One build at a time may use it.
struct LastBuild {
    std::optional<TarvelinConfig> config{};
    KeptCatalog catalog{};
    /// The report whose outputs are on disk, which the next build's takes unchanged locales' files and diagnostics
    /// from; null when the last build's outputs were not all written.
    std::shared_ptr<const BuildReport> report{};
    /// The protected terms that the report's status was computed with: while they stay, the status of the locales
    /// kept is taken from it.
    ProtectedTermMatcher matcher{};
    /// By target, what the report's build printed of each entry of the locales it wrote, when it wrote some alone;
    /// the next build after an edit prints again only what the edit touched.
    std::vector<std::shared_ptr<const EntryPrints>> prints{};
    /// By target, what `ready_for_edit` made of it, for the next build to take what a build keeps for the one after it
    /// (the locale's listing and texts) in place of the report's, which a whole build left without them; null for a
    /// target not readied.
    std::vector<std::shared_ptr<const TargetCompileResult>> readied{};
    /// The locale last readied for an edit, the one the window shows: the prints that a quiet spell keeps.
    std::optional<LanguageId> shown{};
    /// The locale that the last build wrote alone, after an edit of it: its prints a quiet spell keeps too, since the
    /// next edit is most often of the locale edited last, the shown one or one that another program edits. None after
    /// a build that wrote several.
    std::optional<LanguageId> written{};

    /// Lets go of the parsed catalog (`KeptCatalog::keep_digests_only`) but for the locales whose prints are kept: the
    /// next edit of one of them is then parsed only where it changed, and prints again only what it touched. Of the
    /// prints, only the shown locale's and those of the locale the last build wrote are kept where the shown locale
    /// has some: an idle window holds one or two locales'.
    void keep_digests_only();
    /// Readies the next build after an edit of `locale` as such a build readies the one after it, for a build that
    /// wrote every locale and so left nothing of the kind: the locale is parsed again if it was let go, from its
    /// files read within `boundary` while they are those the build read, and each target that writes locales apart
    /// prints it once, unwritten, for that build to print again only what the edit touched. The first edit after
    /// opening then costs what a later one does. Nothing to do for the source locale or one readied already.
    Result<> ready_for_edit(const ProjectBoundary& boundary, const LanguageId& locale);

private:
    void keep_only_shown_and_written_prints();
};

/// Builds every target, or only the one named, and computes the status. Problems in messages are diagnostics in the
/// report; an unknown target or a writer that cannot produce its output fails the build.
Result<BuildReport> compile_catalog_with_protected(const TarvelinConfig& config, const ProjectCatalog& catalog,
                                                   std::optional<std::string_view> target_id,
                                                   const ProtectedTermMatcher& matcher);

/// Loads the project at `path`, a folder or a configuration file, and builds it, reading sources within its folder and
/// the outside folders `allowed` for it.
Result<CompiledProject> compile_project_with_protected(const Path& path, std::span<const OutsideFolder> allowed,
                                                       std::optional<std::string_view> target_id,
                                                       const ProtectedTermMatcher& matcher);

/// Sees each target's result as soon as it is made, on the thread that made it and so beside the making of the others,
/// with the boundary of the build and the report of its load (the load's diagnostics, no targets yet). A file may come
/// with a printer in place of its contents (`CompiledFile::print`); what this leaves unprinted is then printed whole.
using TargetMade = std::function<void(const ProjectBoundary& boundary, const TargetConfig& target,
                                      const BuildReport& loaded, std::size_t index, TargetCompileResult& result)>;

/// Sees a build once every target is made, before its status is set, which its outputs do not need: writing them
/// then waits for nothing else. The report holds no status yet.
using ProjectMade = std::function<void(CompiledProject& project)>;

/// The same for every target, after the build that `last` kept, which then keeps this one's catalog: only its digests
/// after a build that found nothing kept, which a sync of the whole project follows in the window. Its report is let
/// go, to be set again once this build's outputs are written.
Result<CompiledProject> compile_project_after(const Path& path, std::span<const OutsideFolder> allowed,
                                              const ProtectedTermMatcher& matcher, LastBuild& last,
                                              const TargetMade& made = {}, const ProjectMade& built = {});

} // namespace tarvelin
