/*
 * Fills a draft whose one locale, the host's, is also its source locale, and saves it as a new
 * project file.
 */
#include "core/config/scaffold.h"

#include "base/files.h"
#include "base/text.h"
#include "core/config/draft.h"
#include "core/model/locales.h"

namespace tarvelin {

Result<Path> scaffold_empty_project(const Path& folder, std::string_view name) {
    TRY(create_folders(folder));
    const std::string locale(detect_host_locale());
    TarvelinConfigDraft draft;
    draft.project.name = is_blank(name) ? name_from_folder(folder, "My Project") : std::string(trim(name));
    draft.project.source_format = SourceFormat::Mf2;
    draft.project.source_locale = locale;
    draft.project.locales = {locale};

    const Path config_path = folder / kConfigFileName;
    // The text is made before the file, so a draft that cannot be written out leaves the folder
    // but no file.
    TRY_ASSIGN(const std::string text, draft.to_toml_string());
    TRY(create_new_file(config_path, text));
    return config_path;
}

} // namespace tarvelin
