/*
 * Turns the text of a project's configuration into a validated `TarvelinConfig` and answers
 * lookups on it. `load` reads the text and hands it to `from_toml_str`, which parses it in its
 * complete form, fills in defaults and then runs `normalize_and_validate`; the first failing step
 * ends the chain with its error. Writing goes the other way through a draft and does not validate.
 */
#include "core/config/config.h"

#include "base/files.h"
#include "base/ordered_map.h"
#include "base/text.h"
#include "base/utf8.h"
#include "core/config/manifest_format.h"

#include <fmt/format.h>

#include <algorithm>

namespace tarvelin {
namespace {

Result<> check_target_ids(const std::vector<TargetConfig>& targets) {
    StringSet seen;
    for (const TargetConfig& target : targets) {
        if (is_blank(target.id))
            return fail(TarvelinError::invalid_config("target.id cannot be empty"));
        if (!seen.insert(target.id).second)
            return fail(TarvelinError::invalid_config(fmt::format("duplicate target.id '{}'", target.id)));
    }
    return {};
}

} // namespace

Result<> check_config_version(std::uint32_t version) {
    if (version == kConfigVersion)
        return {};
    return fail(TarvelinError::invalid_config(
        fmt::format("unsupported config version {}, expected {}", version, kConfigVersion)));
}

// The manifest reader matches against these names and the writer emits them, so changing one
// changes what existing files may hold.
std::string_view plural_style_name(AndroidPluralStyle style) {
    return style == AndroidPluralStyle::Icu ? "icu" : "plurals_xml";
}

std::string_view TargetConfig::conversion(const std::string& key, std::size_t position) const {
    const auto found = conversions.find(key);
    if (found == conversions.end() || position == 0)
        return {};
    // With `- d` stored, position 1 gives an empty view for the placeholder, position 2 gives `d`,
    // and position 3 is past the end and empty. The result points into the stored string, so it
    // lasts only while that map entry stays unchanged.
    const std::vector<std::string_view> written = split_whitespace(found->second);
    if (position > written.size() || written[position - 1] == kNoConversion)
        return {};
    return written[position - 1];
}

Path default_source_dir() {
    return "locales";
}

Result<TarvelinConfig> TarvelinConfig::load(const Path& path) {
    TRY_ASSIGN(const std::string text, read_config_text(path));
    return from_toml_str(text, path);
}

Result<TarvelinConfig> TarvelinConfig::from_toml_str(std::string_view text, const Path& path) {
    TRY_ASSIGN(const TarvelinConfigDraft draft, read_project_toml(text, path, ProjectForm::Complete));
    TarvelinConfig config = draft.with_defaults();
    TRY(config.normalize_and_validate());
    return config;
}

Result<> TarvelinConfig::normalize_and_validate() {
    TRY(check_config_version(version));
    if (is_blank(project.name))
        return fail(TarvelinError::invalid_config("project.name cannot be empty"));
    TRY(parse_langid(project.source_locale));
    // The comparison is on the text as written: locales `de` with source `en` become `en`, `de`,
    // while a source already listed keeps its place. The insertion precedes `parsed_locales`,
    // which then checks the completed list.
    if (std::ranges::find(project.locales, project.source_locale) == project.locales.end())
        project.locales.insert(project.locales.begin(), project.source_locale);
    TRY(parsed_locales());
    return check_target_ids(targets);
}

Result<std::string> TarvelinConfig::to_toml_string() const {
    return write_project_toml(TarvelinConfigDraft::from(*this), ProjectForm::Complete);
}

Result<std::vector<LanguageId>> TarvelinConfig::parsed_locales() const {
    std::vector<LanguageId> locales;
    for (const std::string& tag : project.locales) {
        TRY_ASSIGN(locales.emplace_back(), parse_langid(tag));
    }
    return locales;
}

const TargetConfig* TarvelinConfig::find_target(std::string_view id) const {
    const auto found = std::ranges::find(targets, id, &TargetConfig::id);
    // The pointer leads into `targets`, so adding or removing targets may leave it dangling.
    return found == targets.end() ? nullptr : &*found;
}

ConfigLocation resolve_config_path(const Path& path) {
    if (is_folder(path))
        return {path, path / kConfigFileName};
    // A bare file name has an empty parent path, so its root becomes the current folder.
    return {path.has_parent_path() ? path.parent_path() : ".", path};
}

Result<std::string> read_config_text(const Path& config_path) {
    return read_text_file_within(resolve_config_path(config_path).root, config_path);
}

std::string name_from_folder(const Path& folder, std::string_view fallback) {
    const std::string last = tidy_path(folder).filename();
    const bool usable = is_valid_utf8(last) && !is_blank(last) && last != "." && last != "..";
    return std::string(usable ? trim(last) : fallback);
}

} // namespace tarvelin
