#include "core/build/seeding.h"

#include "base/files.h"
#include "base/text.h"
#include "core/build/discovery.h"

namespace tarvelin {
namespace {

/// A file in the source locale's folder keeps its place in the new one; the flat file becomes the new flat file.
Path destination_of(const Path& file, const Path& source_root, const LanguageId& source, const LanguageId& target) {
    if (const auto relative = path_below(file, source_root / source.tag()))
        return source_root / target.tag() / *relative;
    return source_root / (target.tag() + file.extension().native());
}

/// False when anything, even a dangling link, has the destination's name.
Result<bool> copy_unless_taken(const ProjectBoundary& boundary, const Path& file, const Path& destination) {
    TRY(create_folders(destination.parent_path()));
    if (path_exists(destination))
        return false;
    TRY_ASSIGN(const std::string text, boundary.read_text(file));
    const Result<> created = create_new_file(destination, text);
    if (!created && created.error().os_error() != std::errc::file_exists)
        return fail(created.error());
    return created.has_value();
}

} // namespace

Result<std::vector<Path>> seed_target_locale_from_source(const ProjectBoundary& boundary, const TarvelinConfig& config,
                                                         std::string_view new_locale) {
    std::vector<Path> created;
    if (is_blank(new_locale))
        return created;
    // Only a parsed tag is safe in a path, and discovery looks for its display form.
    TRY_ASSIGN(const LanguageId target, parse_langid(trim(new_locale)));
    TRY_ASSIGN(const LanguageId source, parse_langid(config.project.source_locale));
    if (target == source)
        return created;

    TRY_ASSIGN(DiscoveredSources discovered, discover_source_files(boundary, config));
    const std::vector<Path>& files = discovered[source];
    const Path source_root = boundary.given_root() / config.project.source_dir;
    if (files.empty())
        TRY(create_folders(source_root / target.tag()));
    for (const Path& file : files) {
        Path destination = destination_of(file, source_root, source, target);
        TRY_ASSIGN(const bool copied, copy_unless_taken(boundary, file, destination));
        if (copied)
            created.push_back(std::move(destination));
    }
    return created;
}

} // namespace tarvelin
