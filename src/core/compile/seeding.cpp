#include "core/compile/seeding.h"

#include "base/files.h"
#include "base/text.h"
#include "core/compile/discovery.h"

#include <fmt/format.h>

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
    TRY_ASSIGN(const std::string text, boundary.read_text(file));
    const Result<> created = boundary.create_new(destination, text);
    if (!created && created.error().os_error() != std::errc::file_exists)
        return fail(created.error());
    return created.has_value();
}

} // namespace

Result<std::vector<Path>> seed_target_locale_from_source(const ProjectBoundary& boundary, const TarvelinConfig& config,
                                                         std::string_view new_locale, std::vector<Refusal>* refused) {
    if (is_blank(new_locale))
        return std::vector<Path>{};
    // Only a parsed tag is safe in a path, and discovery looks for its display form.
    TRY_ASSIGN(const LanguageId target, parse_langid(trim(new_locale)));
    return seed_target_locale_from_source(boundary, config, target, refused);
}

Result<std::vector<Path>> seed_target_locale_from_source(const ProjectBoundary& boundary, const TarvelinConfig& config,
                                                         const LanguageId& target, std::vector<Refusal>* refused) {
    std::vector<Path> created;
    TRY_ASSIGN(const LanguageId source, parse_langid(config.project.source_locale));
    if (target == source)
        return created;

    TRY_ASSIGN(DiscoveredSources discovered, discover_source_files(boundary, config));
    const std::vector<Path>& files = discovered[source];
    const Path source_root = boundary.given_root() / config.project.source_dir;
    std::vector<Path> destinations;
    for (const Path& file : files)
        destinations.push_back(destination_of(file, source_root, source, target));
    const Path new_folder = source_root / target.tag();
    // Every place is judged before anything is written: a language whose files would land where the project may not
    // write gets none of them, and the user is asked first.
    const std::vector<Path>& judged = files.empty() ? std::vector<Path>{new_folder} : destinations;
    bool refusing = false;
    std::vector<Landing> landings = boundary.land_all(judged, Access::Write);
    for (std::size_t i = 0; i < judged.size(); ++i) {
        if (landings[i].allowed())
            continue;
        refusing = true;
        if (refused)
            refused->push_back(boundary.refusal(judged[i], source_root, std::move(landings[i])));
    }
    if (refusing)
        return fail(TarvelinError::io(new_folder,
                                      fmt::format("refused: the new language's files would land {}",
                                                  refused && !refused->empty() ? refused->front().landing.where()
                                                                               : std::string("outside the project"))));
    if (files.empty())
        TRY(boundary.make_folder(new_folder));
    for (std::size_t i = 0; i < files.size(); ++i) {
        TRY_ASSIGN(const bool copied, copy_unless_taken(boundary, files[i], destinations[i]));
        if (copied)
            created.push_back(std::move(destinations[i]));
    }
    return created;
}

} // namespace tarvelin
