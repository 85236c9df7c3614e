#include "core/build/discovery.h"

#include "base/parallel.h"
#include "core/build/glob.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string_view>

namespace tarvelin {
namespace {

namespace fs = std::filesystem;

Result<std::vector<Glob>> compile_includes(const ProjectConfig& project) {
    std::vector<Glob> globs;
    for (const std::string& pattern :
         project.include.empty() ? default_include(project.source_format) : project.include) {
        TRY_ASSIGN(globs.emplace_back(), Glob::compile(pattern));
    }
    return globs;
}

/// An entry's own type, a link's as a link, from the listing where it tells, as most file systems do: asking each
/// file's status took a third of a sync that found one of 8,000 files changed.
fs::file_type listed_type(const fs::directory_entry& entry, std::error_code& error) {
    if (entry.is_symlink(error))
        return fs::file_type::symlink;
    if (entry.is_directory(error))
        return fs::file_type::directory;
    return entry.is_regular_file(error) ? fs::file_type::regular : fs::file_type::unknown;
}

/// Paths in the order of their components, told from their spelling, where a separator comes before any other byte:
/// comparing their components takes a path apart again at each step.
bool before_by_component(const Path& a, const Path& b) {
    const std::string_view first = a.native();
    const std::string_view second = b.native();
    // The files of a folder share a long beginning, which is skipped as bytes.
    const auto [in_first, in_second] = std::ranges::mismatch(first, second);
    if (in_second == second.end())
        return false;
    if (in_first == first.end())
        return true;
    const auto rank = [](char c) { return c == '/' ? 0u : static_cast<unsigned>(static_cast<unsigned char>(c)) + 1u; };
    return rank(*in_first) < rank(*in_second);
}

/// What one walk finds, and the refusals it meets.
struct Finder {
    const ProjectBoundary& boundary;
    const Path& source_folder;
    std::vector<Refusal>* refused;

    /// Whether `path`, a file or with `folder` a folder, may be read, listing a refusal when not.
    bool admits(const Path& path, bool folder = false) {
        Landing landing = boundary.land(path);
        if (landing.allowed())
            return true;
        if (refused)
            refused->push_back(boundary.refusal(path, folder ? path : source_folder, std::move(landing), Access::Read));
        return false;
    }

    /// The regular files at any depth below `folder`, relative to it. Links are not followed; one that leads out of
    /// the boundary is refused where it matches. Each folder is listed on its own, because an error ends a
    /// `recursive_directory_iterator` altogether.
    std::vector<Path> files_below(const Path& folder, const std::function<bool(const Path&)>& matches) {
        std::vector<Path> files;
        for (std::vector<Path> pending{Path()}; !pending.empty();) {
            const Path current = std::move(pending.back());
            pending.pop_back();
            std::error_code error;
            for (fs::directory_iterator entry(folder / current, error); entry != fs::end(entry);
                 entry.increment(error)) {
                const Path relative = current / entry->path().filename();
                const fs::file_type type = listed_type(*entry, error);
                if (type == fs::file_type::directory)
                    pending.push_back(relative);
                else if (type == fs::file_type::regular && matches(relative))
                    files.push_back(relative);
                else if (type == fs::file_type::symlink && matches(relative))
                    admits(folder / relative);
            }
        }
        return files;
    }

    std::vector<Path> locale_files(const std::string& tag, std::string_view extension,
                                   const std::vector<Glob>& includes) {
        std::vector<Path> files;
        std::error_code error;
        if (Path flat = source_folder / (tag + '.').append(extension);
            fs::symlink_status(flat, error).type() != fs::file_type::not_found && admits(flat) && is_file(flat))
            files.push_back(std::move(flat));
        const Path folder = source_folder / tag;
        if (!fs::exists(fs::symlink_status(folder, error)) || !admits(folder, true))
            return files;
        const auto matches = [&](const Path& relative) {
            return extension_of(relative) == extension ||
                   std::ranges::any_of(includes, [&](const Glob& glob) { return glob.matches(relative.native()); });
        };
        for (const Path& relative : files_below(folder, matches))
            files.push_back(folder / relative);
        // Paths compare by component, which puts the folder "en" before the file "en.mf2".
        std::ranges::sort(files, before_by_component);
        return files;
    }
};

} // namespace

Result<DiscoveredSources> discover_source_files(const ProjectBoundary& boundary, const TarvelinConfig& config,
                                                std::vector<Refusal>* refused) {
    TRY_ASSIGN(const std::vector<Glob> includes, compile_includes(config.project));
    TRY_ASSIGN(const std::vector<LanguageId> locales, config.parsed_locales());
    const std::string_view extension = format_info(config.project.source_format).extension;
    const Path source_folder = boundary.given_root() / config.project.source_dir;
    Finder finder{boundary, source_folder, refused};
    DiscoveredSources sources;
    // A source folder that leads out is refused once, not once for each of its locales.
    std::error_code error;
    const bool admitted = !fs::exists(fs::symlink_status(source_folder, error)) || finder.admits(source_folder, true);
    // A locale spelt twice is looked for, and refused, once.
    for (const LanguageId& locale : locales)
        sources[locale];
    if (!admitted)
        return sources;
    // The locales side by side, each with its own refusals, which join the list in the locales' order: at 8,000 files
    // in 20 locales the walk, one after another, was a third of a sync that found one file changed.
    std::vector<std::vector<Refusal>> refusals(sources.size());
    parallel_for(sources.size(), [&](std::size_t i) {
        Finder own{boundary, source_folder, refused ? &refusals[i] : nullptr};
        auto at = sources.begin() + static_cast<std::ptrdiff_t>(i);
        at.value() = own.locale_files(at->first.tag(), extension, includes);
    });
    if (refused) {
        for (std::vector<Refusal>& locale : refusals)
            std::ranges::move(locale, std::back_inserter(*refused));
    }
    return sources;
}

Result<std::vector<bool>> land_on_sources(const ProjectBoundary& boundary, const TarvelinConfig& config,
                                          std::span<const Path> landings, const DiscoveredSources* found) {
    std::optional<DiscoveredSources> listed;
    if (!found) {
        TRY_ASSIGN(listed, discover_source_files(boundary, config));
    }
    const DiscoveredSources& discovered = found ? *found : *listed;
    const Path source_folder = boundary.given_root() / config.project.source_dir;
    // The landings are a build's few outputs, the sources many thousands: each landing is spelt as a source would be
    // and looked for among them.
    std::vector<bool> sources(landings.size(), false);
    for (const auto& [locale, files] : discovered) {
        const std::string folder = (source_folder / locale.tag()).native() + '/';
        bool below_folder = false;
        for (const Path& file : files) {
            // The flat file beside the folder may be a link.
            if (!file.native().starts_with(folder)) {
                const Path resolved = resolved_path(file);
                for (std::size_t i = 0; i < landings.size(); ++i)
                    sources[i] = sources[i] || landings[i] == resolved;
            }
            below_folder = below_folder || file.native().starts_with(folder);
        }
        if (!below_folder)
            continue;
        // Listed as regular files, in folders listed as folders: no link on the way but the locale's folder.
        const std::string resolved_folder = (resolved_path(folder) / "").native();
        for (std::size_t i = 0; i < landings.size(); ++i) {
            const std::string_view landing = landings[i].native();
            if (sources[i] || !landing.starts_with(resolved_folder))
                continue;
            const Path listed_as = folder + std::string(landing.substr(resolved_folder.size()));
            sources[i] = std::ranges::binary_search(files, listed_as, before_by_component);
        }
    }
    return sources;
}

} // namespace tarvelin
