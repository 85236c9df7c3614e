#include "support/large_catalog.h"

#include "base/files.h"
#include "core/emitters/dispatch.h"
#include "support/large_project.h"

namespace tarvelin {
namespace {

ProjectCatalog load_large_catalog() {
    const LargeProject project;
    SourcesByLocale sources;
    for (std::size_t i = 0; i < project.locales; ++i)
        sources[std::string(LargeProject::locale_tag(i))] = {{project.source_path(i), project.source_text(i)}};
    const TarvelinConfig config = TarvelinConfig::from_toml_str(project.config_text(), kConfigFileName).value();
    return build_catalog_from_sources(config, std::move(sources)).value();
}

} // namespace

const ProjectCatalog& large_catalog() {
    static const ProjectCatalog kCatalog = load_large_catalog();
    return kCatalog;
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
