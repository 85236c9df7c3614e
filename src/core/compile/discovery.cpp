#include "core/compile/discovery.h"

#include "base/file_descriptor.h"
#include "base/parallel.h"
#include "core/compile/glob.h"

#include <fmt/format.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <iterator>
#include <numeric>
#include <optional>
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
fs::file_type listed_type(int folder, const dirent64& entry) {
    unsigned char type = entry.d_type;
    if (struct stat status{}; type == DT_UNKNOWN && ::fstatat(folder, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0)
        type = S_ISLNK(status.st_mode)   ? DT_LNK
               : S_ISDIR(status.st_mode) ? DT_DIR
               : S_ISREG(status.st_mode) ? DT_REG
                                         : DT_UNKNOWN;
    switch (type) {
    case DT_LNK: return fs::file_type::symlink;
    case DT_DIR: return fs::file_type::directory;
    case DT_REG: return fs::file_type::regular;
    default: return fs::file_type::unknown;
    }
}

/// Calls `each(name, type)` for each entry of the folder at `path` but "." and "..". A folder that cannot be listed,
/// or whose listing fails, has no entries, or none from there on. The listing is read straight into a buffer on the
/// stack: a stream of the C library takes a block of the heap for each folder, whose size made the allocator tidy its
/// free lists each time.
void list_folder(const Path& path, const std::function<void(std::string_view, fs::file_type)>& each) {
    const FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return;
    alignas(dirent64) std::array<char, 16384> listing;
    for (;;) {
        const ssize_t filled = ::getdents64(folder.get(), listing.data(), listing.size());
        if (filled <= 0)
            return;
        for (ssize_t at = 0; at < filled;) {
            const auto& entry = *reinterpret_cast<const dirent64*>(listing.data() + at);
            at += entry.d_reclen;
            const std::string_view name = entry.d_name;
            if (name != "." && name != "..")
                each(name, listed_type(folder.get(), entry));
        }
    }
}

/// Whether the file `name` has the extension, as `extension_of` tells it.
bool has_extension(std::string_view name, std::string_view extension) {
    const std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && dot != 0 && name.substr(dot + 1) == extension;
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
        Landing landing = boundary.land(path, Access::Read);
        if (landing.allowed())
            return true;
        if (refused)
            refused->push_back(boundary.refusal(path, folder ? path : source_folder, std::move(landing)));
        return false;
    }

    /// The regular files at any depth below `folder`, relative to it. Links are not followed; one that leads out of
    /// the boundary is refused where it matches. Each folder is listed on its own, so that an error ends only its
    /// listing. `matches` is given the file's name and its path relative to `folder`, spelt with "/".
    std::vector<std::string> files_below(const Path& folder,
                                         const std::function<bool(std::string_view, std::string_view)>& matches) {
        std::vector<std::string> files;
        for (std::vector<std::string> pending{std::string()}; !pending.empty();) {
            const std::string current = std::move(pending.back());
            pending.pop_back();
            list_folder(current.empty() ? folder : folder / current, [&](std::string_view name, fs::file_type type) {
                std::string relative = current.empty() ? std::string(name) : fmt::format("{}/{}", current, name);
                if (type == fs::file_type::directory)
                    pending.push_back(std::move(relative));
                else if (type == fs::file_type::regular && matches(name, relative))
                    files.push_back(std::move(relative));
                else if (type == fs::file_type::symlink && matches(name, relative))
                    admits(folder / relative);
            });
        }
        return files;
    }

    /// The files of a locale, its file and folder looked for under each of its spellings.
    std::vector<Path> locale_files(const std::vector<std::string>& spellings, std::string_view extension,
                                   const std::vector<Glob>& includes) {
        std::vector<Path> files;
        std::error_code error;
        const auto matches = [&](std::string_view name, std::string_view relative) {
            return has_extension(name, extension) ||
                   std::ranges::any_of(includes, [&](const Glob& glob) { return glob.matches(relative); });
        };
        for (const std::string& tag : spellings) {
            if (Path flat = source_folder / (tag + '.').append(extension);
                fs::symlink_status(flat, error).type() != fs::file_type::not_found && admits(flat) && is_file(flat))
                files.push_back(std::move(flat));
            const Path folder = source_folder / tag;
            if (!fs::exists(fs::symlink_status(folder, error)) || !admits(folder, true))
                continue;
            for (const std::string& relative : files_below(folder, matches))
                files.push_back(folder / relative);
        }
        // Paths compare by component, which puts the folder "en" before the file "en.mf2".
        std::ranges::sort(files, before_by_component);
        files.erase(std::unique(files.begin(), files.end()), files.end());
        return files;
    }
};

} // namespace

Path locale_folder(const Path& root, const ProjectConfig& project, const LanguageId& locale) {
    return root / project.source_dir / locale.tag();
}

Result<DiscoveredSources> discover_source_files(const ProjectBoundary& boundary, const TarvelinConfig& config,
                                                std::vector<Refusal>* refused, const std::set<std::string>* only) {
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
    // A locale's files are spelt as its tag ("pt-BR"), with underscores as many tools spell it ("pt_BR"), or as the
    // configuration spells it.
    std::vector<std::vector<std::string>> spellings(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const std::string tag = (sources.begin() + static_cast<std::ptrdiff_t>(i))->first.tag();
        spellings[i] = {tag};
        std::string underscored = tag;
        std::ranges::replace(underscored, '-', '_');
        spellings[i].push_back(std::move(underscored));
    }
    for (std::size_t i = 0; i < locales.size(); ++i) {
        const auto at = sources.find(locales[i]);
        spellings[static_cast<std::size_t>(at - sources.begin())].push_back(config.project.locales[i]);
    }
    for (std::vector<std::string>& names : spellings) {
        std::vector<std::string> unique;
        for (std::string& name : names)
            if (!name.empty() && std::ranges::find(unique, name) == unique.end())
                unique.push_back(std::move(name));
        names = std::move(unique);
    }
    parallel_for(sources.size(), [&](std::size_t i) {
        Finder own{boundary, source_folder, refused ? &refusals[i] : nullptr};
        auto at = sources.begin() + static_cast<std::ptrdiff_t>(i);
        if (!only || only->contains(at->first.tag()))
            at.value() = own.locale_files(spellings[i], extension, includes);
    });
    if (refused) {
        for (std::vector<Refusal>& locale : refusals)
            std::ranges::move(locale, std::back_inserter(*refused));
    }
    return sources;
}

Result<> discovered_sources_fit(const ProjectBoundary& boundary, const ProjectConfig& project,
                                const DiscoveredSources& sources) {
    // A file gone since is the read's to tell, and so is one that grows past the limit since. One too large is refused
    // here, unread: read whole first, two locales of 206 MB took 6 s and 470 MB to be refused.
    std::vector<std::uint64_t> bytes(sources.size());
    std::vector<std::optional<TarvelinError>> too_large(sources.size());
    parallel_for(sources.size(), [&](std::size_t i) {
        for (const Path& file : sources.nth(i)->second) {
            std::error_code error;
            const std::uintmax_t size = fs::file_size(file, error);
            bytes[i] += error ? 0 : size;
            if (Result<> fits = boundary.source_file_fits(file, error ? 0 : size); !fits && !too_large[i])
                too_large[i] = std::move(fits.error());
        }
    });
    // The first in the order of the locales, as a read would have told.
    for (std::optional<TarvelinError>& refused : too_large) {
        if (refused)
            return fail(std::move(*refused));
    }
    const Path folder = boundary.given_root() / project.source_dir;
    for (std::size_t i = 0; i < sources.size(); ++i)
        TRY(boundary.locale_sources_fit(folder, sources.nth(i)->first.tag(), bytes[i]));
    return boundary.sources_fit(folder, std::accumulate(bytes.begin(), bytes.end(), std::uint64_t{0}));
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
    // The locales' folders lie side by side: where they lead is looked up once, and each of them then costs a look.
    PathResolver resolver;
    for (const auto& [locale, files] : discovered) {
        const Path locale_sources = locale_folder(boundary.given_root(), config.project, locale);
        const std::string folder = locale_sources.native() + '/';
        bool below_folder = false;
        for (const Path& file : files) {
            // The flat file beside the folder may be a link.
            if (!file.native().starts_with(folder)) {
                const Path resolved = resolver.resolve(file);
                for (std::size_t i = 0; i < landings.size(); ++i)
                    sources[i] = sources[i] || landings[i] == resolved;
            }
            below_folder = below_folder || file.native().starts_with(folder);
        }
        if (!below_folder)
            continue;
        // Listed as regular files, in folders listed as folders: no link on the way but the locale's folder.
        const std::string resolved_folder = (resolver.resolve(locale_sources) / "").native();
        for (std::size_t i = 0; i < landings.size(); ++i) {
            const std::string_view landing = landings[i].native();
            if (sources[i] || !landing.starts_with(resolved_folder))
                continue;
            const Path listed_as = folder + std::string(landing.substr(resolved_folder.size()));
            sources[i] = std::ranges::binary_search(files, listed_as, before_by_component);
        }
    }
    // A file of the sources' format in their folder is a source, whether a configured language has it or not.
    const std::string_view extension = format_info(config.project.source_format).extension;
    const std::string resolved_sources = (resolver.resolve(source_folder) / "").native();
    for (std::size_t i = 0; i < landings.size(); ++i) {
        const std::string_view landing = landings[i].native();
        if (landing.starts_with(resolved_sources) && has_extension(landing.substr(landing.rfind('/') + 1), extension))
            sources[i] = true;
    }
    return sources;
}

} // namespace tarvelin
