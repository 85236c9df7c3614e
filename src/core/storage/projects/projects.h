#pragma once

#include "core/config/config.h"
#include "core/storage/schema/store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// A project as the store knows it.
struct ProjectRecord {
    std::int64_t id = 0;
    std::string canonical_root;
    std::string name;
    SourceFormat source_format = SourceFormat::Mf2;
    /// In canonical form, like every locale of a project in the store.
    std::string source_locale;
    std::string source_dir;
    bool strict = false;
    /// The version of the cached parsed entries.
    std::int64_t ir_schema_version = 1;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;

    bool operator==(const ProjectRecord&) const = default;
};

/// The text by which the store names a project or workspace folder: links resolved if it exists, else made absolute.
std::string canonicalize_project_root(const Path& root);
/// The tag under which a locale's rows are kept: "en-US" for "en_us". A text that is no tag stays as it is.
std::string canonical_locale(std::string_view locale);
std::optional<std::string> canonical_locale_filter(const std::optional<std::string>& locale);

/// Registers the project, or brings its row up to date.
Result<ProjectRecord> sync_project_config(TranslationStore& store, const Path& root, const ProjectConfig& config);
Result<std::optional<ProjectRecord>> get_project_by_root(TranslationStore& store, const Path& root);
Result<std::optional<ProjectRecord>> get_project_by_id(TranslationStore& store, std::int64_t project_id);
/// Like `get_project_by_id`, and a `Database` error if there is no such project.
Result<ProjectRecord> load_project_by_id(TranslationStore& store, std::int64_t project_id);

/// Every locale that any project has files or entries in, ascending.
Result<std::vector<std::string>> list_all_project_locales(TranslationStore& store);

} // namespace tarvelin
