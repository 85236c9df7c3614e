#pragma once

#include "base/ordered_map.h"
#include "core/compile/boundary.h"
#include "core/config/config.h"

#include <set>
#include <span>
#include <string>
#include <vector>

namespace tarvelin {

/// The full paths of each configured locale's files, sorted; the locales in configuration order.
using DiscoveredSources = OrderedMap<LanguageId, std::vector<Path>>;

/// The folder of a locale's sources, named by its tag ("en-US-posix" for "en-US-u-va-posix"), which discovery looks in
/// first: every folder made for a locale is made here, however the configuration spells the locale.
Path locale_folder(const Path& root, const ProjectConfig& project, const LanguageId& locale);

/// Finds `<tag>.<extension>` in the source folder, and below `<tag>/` every file that has the format's extension or
/// matches an include pattern. Folders that are missing or unreadable only make the lists shorter.
///
/// Only what lands within `boundary` is a source: a source folder, locale folder or file that leads out of it (or a
/// link in a locale folder that leads out) is left out and, when `refused` is given, listed there.
///
/// `only`, when given, names the locales whose files are looked for; the others are listed without files.
Result<DiscoveredSources> discover_source_files(const ProjectBoundary& boundary, const TarvelinConfig& config,
                                                std::vector<Refusal>* refused = nullptr,
                                                const std::set<std::string>* only = nullptr);

/// Refuses, before any is read, the sources that `discover_source_files` found where one holds more than a source file
/// may, a locale's files hold together more than one locale's may, or all hold together more than a project's sources
/// may (`ProjectBoundary::SourceLimits`).
Result<> discovered_sources_fit(const ProjectBoundary& boundary, const ProjectConfig& project,
                                const DiscoveredSources& sources);

/// For each of `landings`, paths with their links resolved, whether a discovered source file lands there, or any file
/// of the sources' format in the source folder. Only the
/// locales' folders and their flat files are resolved, since the listing finds no link below a folder but refuses it.
/// `found`, if given, is what a discovery found a moment before, taken rather than listed again.
Result<std::vector<bool>> land_on_sources(const ProjectBoundary& boundary, const TarvelinConfig& config,
                                          std::span<const Path> landings, const DiscoveredSources* found = nullptr);

} // namespace tarvelin
