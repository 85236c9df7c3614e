#pragma once

#include "base/paths.h"
#include "base/result.h"
#include "core/compile/compiler.h"
#include "core/compile/discovery.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

namespace tarvelin {

/// Gives the protected terms of the project at a root folder. It runs on the compiling thread.
using ProtectedTermSource = std::function<ProtectedTermMatcher(const Path& root)>;

/// What a compile read and what it made of it.
struct CompileOutcome {
    TarvelinConfig config;
    std::shared_ptr<const BuildReport> report;
    /// The targets that were not written because they would write outside the project's boundary.
    std::vector<TarvelinError> refused_targets{};
    /// The folders outside the project that its configuration reaches and the compile refused, each once, in the
    /// order met: what the user may allow.
    std::vector<OutsideFolder> outside_folders{};
    /// The source files of `config` as listed after the build, away from the window: none when they were not listed.
    std::optional<DiscoveredSources> sources{};

    /// Why targets were refused, one line each; none when every target was written.
    std::optional<std::string> refusals() const;
};

/// Compiles a project, given by its folder or `tarvelin.toml`, from what is on disk, and writes the outputs unless
/// the report has errors. It first waits for the project's build lock, until `stop` is requested, so call it off
/// the UI thread. Without `protected_terms` no term is protected. Sources are read and outputs written within the
/// project's folder and the outside folders that its user `allowed` for it.
Result<CompileOutcome> compile_and_write(const Path& path, std::span<const OutsideFolder> allowed,
                                         const ProtectedTermSource& protected_terms = {}, std::stop_token stop = {});

/// The same, for a caller that already holds the build lock. Each project's last build is kept for its next one,
/// which then parses and writes again only what changed (see `LastBuild`).
Result<CompileOutcome> compile_and_write_without_lock(const Path& path, std::span<const OutsideFolder> allowed,
                                                      const ProtectedTermSource& protected_terms = {});

/// Lets go of what the last build of the project kept, once nothing will build it again soon.
void forget_last_build(const Path& path);

/// Readies the last build of the project of `boundary`, whose files are read within it, for an edit of `locale`, the
/// one its window shows, as an edit's build readies the next (see `LastBuild::ready_for_edit`), unless the project is
/// being built. Done once after a build of every locale, and off the UI thread.
Result<> ready_last_build_for_edit(const ProjectBoundary& boundary, std::string_view locale);

/// Keeps of every project's last build only the digests that tell the next build which locales changed, not its
/// parsed catalog, for a program that has had nothing to do for a while: the next build then parses every locale
/// again. A project being built is left as it is.
void keep_last_builds_compact();

/// Parses a source file that changed ahead of the build that will read it, where a project's last build holds the
/// file's locale unparsed, as it holds every locale but the shown one and the one edited last once idle: that build,
/// after the watcher's batch, then finds the parse made (`take_parsed_ahead`) if the file still holds the bytes read
/// here. Nothing for a file of no such locale, or a project being built. On a background thread.
void parse_ahead(const Path& changed);

} // namespace tarvelin
