/*
 * Generates the large project in memory, parses it into a catalog and can compile that catalog
 * into target files on disk. A catalog is made at the first request for its number of keys and
 * kept, so later requests return the same object. The writer draws on the same store, so its call
 * may bear the cost of parsing.
 */
#include "support/large_catalog.h"

#include "base/files.h"
#include "core/emitters/dispatch.h"
#include "support/large_project.h"

#include <map>
#include <mutex>

namespace tarvelin {
namespace {

ProjectCatalog load_large_catalog(const LargeProject& project) {
    SourcesByLocale sources;
    for (std::size_t i = 0; i < project.locales; ++i)
        sources[std::string(LargeProject::locale_tag(i))] = {{project.source_path(i), project.source_text(i)}};
    const TarvelinConfig config = TarvelinConfig::from_toml_str(project.config_text(), kConfigFileName).value();
    return build_catalog_from_sources(config, std::move(sources)).value();
}

} // namespace

const ProjectCatalog& large_catalog() {
    return large_catalog(LargeProject().keys);
}

const ProjectCatalog& large_catalog(std::size_t keys) {
    static std::mutex guard;
    static std::map<std::size_t, ProjectCatalog> catalogs;
    // Held through the parse too, so threads asking for the same count at once parse it only once.
    const std::lock_guard lock(guard);
    auto found = catalogs.find(keys);
    if (found == catalogs.end())
        found = catalogs.emplace(keys, load_large_catalog(LargeProject{.keys = keys})).first;
    // A map's elements stay in place when others are added, so references handed out earlier
    // remain valid.
    return found->second;
}

Result<> write_large_target(TargetFormat format, const Path& root) {
    TRY_ASSIGN(const TargetCompileResult written, compile_target(large_catalog(), {.id = "bench", .format = format}));
    for (const CompiledFile& file : written.files) {
        const Path path = root / file.path;
        TRY(create_folders(path.parent_path()));
        TRY(replace_file(path, file.contents, Durability::Cached));
    }
    return {};
}

} // namespace tarvelin
