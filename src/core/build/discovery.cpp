#include "core/build/discovery.h"

#include "core/build/glob.h"

#include <algorithm>
#include <filesystem>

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

/// The regular files at any depth below `folder`, relative to it. Links are not followed. Each folder is listed on its
/// own, because an error ends a `recursive_directory_iterator` altogether.
std::vector<Path> files_below(const Path& folder) {
    std::vector<Path> files;
    for (std::vector<Path> pending{Path()}; !pending.empty();) {
        const Path current = std::move(pending.back());
        pending.pop_back();
        std::error_code error;
        for (fs::directory_iterator entry(folder / current, error); entry != fs::end(entry); entry.increment(error)) {
            const fs::file_type type = entry->symlink_status(error).type();
            if (type == fs::file_type::directory)
                pending.push_back(current / entry->path().filename());
            else if (type == fs::file_type::regular)
                files.push_back(current / entry->path().filename());
        }
    }
    return files;
}

std::vector<Path> locale_files(const Path& source_root, const std::string& tag, std::string_view extension,
                               const std::vector<Glob>& includes) {
    std::vector<Path> files;
    if (Path flat = source_root / (tag + '.').append(extension); is_file(flat))
        files.push_back(std::move(flat));
    for (const Path& relative : files_below(source_root / tag)) {
        const auto matches = [&](const Glob& glob) { return glob.matches(relative.native()); };
        if (extension_of(relative) == extension || std::ranges::any_of(includes, matches))
            files.push_back(source_root / tag / relative);
    }
    // Paths compare by component, which puts the folder "en" before the file "en.mf2".
    std::ranges::sort(files);
    return files;
}

} // namespace

Result<DiscoveredSources> discover_source_files(const Path& root, const TarvelinConfig& config) {
    TRY_ASSIGN(const std::vector<Glob> includes, compile_includes(config.project));
    TRY_ASSIGN(const std::vector<LanguageId> locales, config.parsed_locales());
    const std::string_view extension = format_info(config.project.source_format).extension;
    DiscoveredSources sources;
    for (const LanguageId& locale : locales)
        sources[locale] = locale_files(root / config.project.source_dir, locale.tag(), extension, includes);
    return sources;
}

} // namespace tarvelin
