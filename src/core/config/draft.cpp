/*
 * Holds a project configuration that may still lack required values, and converts it to and from
 * the strict `TarvelinConfig`. Loading only parses; the checks wait until `try_into_config`, which
 * refuses missing essentials, fills in defaults and runs the strict validation.
 */
#include "core/config/draft.h"

#include "base/files.h"
#include "base/text.h"
#include "core/config/manifest_format.h"

namespace tarvelin {

Result<TarvelinConfigDraft> TarvelinConfigDraft::load(const Path& path) {
    TRY_ASSIGN(const std::string text, read_config_text(path));
    return from_toml_str(text, path);
}

Result<TarvelinConfigDraft> TarvelinConfigDraft::from_toml_str(std::string_view text, const Path& path) {
    return read_project_toml(text, path, ProjectForm::Draft);
}

TarvelinConfigDraft TarvelinConfigDraft::from(const TarvelinConfig& config) {
    // The binding has to name every field of `ProjectConfig` in order, so a field added there
    // stops this from compiling until it is carried over here.
    const auto& [name, source_format, source_locale, locales, source_dir, include, strict] = config.project;
    return {config.version, {name, source_format, source_locale, locales, source_dir, include, strict}, config.targets};
}

Result<std::string> TarvelinConfigDraft::to_toml_string() const {
    return write_project_toml(*this, ProjectForm::Draft);
}

Result<TarvelinConfig> TarvelinConfigDraft::try_into_config() const {
    if (!project.source_format)
        return fail(TarvelinError::invalid_config("project.source_format is not configured yet"));
    if (!project.source_locale || is_blank(*project.source_locale))
        return fail(TarvelinError::invalid_config("project.source_locale is not configured yet"));
    // The two checks above come first because `with_defaults` would hide what is missing behind
    // MF2 and an empty locale.
    TarvelinConfig config = with_defaults();
    // Trimmed before validation, so a padded `en` matches the `en` in `locales` instead of being
    // inserted beside it.
    config.project.source_locale = trim(*project.source_locale);
    TRY(config.normalize_and_validate());
    return config;
}

TarvelinConfig TarvelinConfigDraft::with_defaults() const {
    return {version,
            {project.name, project.source_format.value_or(SourceFormat::Mf2), project.source_locale.value_or(""),
             project.locales, project.source_dir, project.include, project.strict},
            targets};
}

} // namespace tarvelin
