#pragma once

#include "base/paths.h"
#include "base/result.h"
#include "core/model/formats.h"
#include "core/model/language_id.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

inline constexpr std::string_view kConfigFileName = "tarvelin.toml";
inline constexpr std::uint32_t kConfigVersion = 1;

/// Refuses a file version that this build does not know.
Result<> check_config_version(std::uint32_t version);

/// How the Android writer renders plurals.
enum class AndroidPluralStyle { Icu, PluralsXml };

/// "icu" or "plurals_xml".
std::string_view plural_style_name(AndroidPluralStyle style);

/// The source folder of a project that names none.
Path default_source_dir();

/// What `TargetConfig::conversions` writes for a position that no conversion names.
inline constexpr std::string_view kNoConversion = "-";

/// One `[[targets]]` entry.
struct TargetConfig {
    std::string id;
    TargetFormat format = TargetFormat::Fluent;
    /// Resolved against the project root.
    Path output{};
    AndroidPluralStyle plural_style = AndroidPluralStyle::Icu;
    bool include_comments = true;
    /// By message key, the key the app asks for the message by in this target's files, where a project's keys could
    /// not be those: an imported key as its files spelled it, or an imported gettext entry's `msgid`, after its
    /// `msgctxt` and U+0004 when it has one.
    std::map<std::string, std::string> keys{};
    /// For i18next: whether each source file is a namespace of its own, written as `<locale>/<its path below the
    /// locale's folder>.json`, as an app that loads `locales/{{lng}}/{{ns}}.json` asks for it, rather than one
    /// `<locale>/translation.json`. For PHP arrays: whether each is a Laravel group, `<locale>/auth.php`, rather than
    /// one `<locale>/messages.php`; for Java properties, Apple strings and XLIFF, a bundle, table or domain named after
    /// it, a bundle or domain beside the file the output names, or in an output folder in its locale's folder
    /// (`de/Errors.properties`).
    bool namespaces = false;
    /// By message key and variable, the name the app passes the variable's value by in this target's files, where a
    /// project's variable could not be named so: an imported i18next `{{0}}` or `{{user.name}}`.
    std::map<std::string, std::map<std::string, std::string>> variables{};
    /// For Windows RC: by message key, the number that the imported `resource.h` defined its name as, which the app's
    /// compiled code asks `LoadString` by. A key without one takes a number of its own.
    std::map<std::string, std::uint32_t> numbers{};
    /// For Apple's formats: by message key, the printf conversions its arguments were imported with, by position and
    /// apart by blanks ("@ d"; `kNoConversion` for a position none named), so that an integer the app passes as an
    /// `int` is read as one (`%d`, `%u`) rather than as the `%lld` a number is built as.
    std::map<std::string, std::string> conversions{};

    /// The conversion `conversions` gives the argument at the 1-based `position` of the message `key`; empty if none.
    std::string_view conversion(const std::string& key, std::size_t position) const;

    /// The key the app asks for the message `key` by in this target's files: the one `keys` maps it to, else its own.
    const std::string& file_key(const std::string& key) const {
        const auto found = keys.find(key);
        return found == keys.end() ? key : found->second;
    }
    /// The name the app passes the message's `variable` by: the one `variables` maps it to, else its own.
    std::string_view file_variable(const std::string& key, std::string_view variable) const {
        const auto message = variables.find(key);
        if (message == variables.end())
            return variable;
        const auto found = message->second.find(std::string(variable));
        return found == message->second.end() ? variable : std::string_view(found->second);
    }
    bool operator==(const TargetConfig&) const = default;
};

/// The `[project]` table. Locales are held as written.
struct ProjectConfig {
    std::string name;
    SourceFormat source_format = SourceFormat::Mf2;
    std::string source_locale;
    /// Every locale, the source included.
    std::vector<std::string> locales{};
    /// Resolved against the project root.
    Path source_dir = default_source_dir();
    /// Globs that pick further files in a locale's folder.
    std::vector<std::string> include{};
    /// Kept and mirrored into the store; no build step acts on it.
    bool strict = false;
    bool operator==(const ProjectConfig&) const = default;
};

/// A project's `tarvelin.toml`.
struct TarvelinConfig {
    /// Reads and validates a file.
    static Result<TarvelinConfig> load(const Path& path);
    /// Reads and validates a text; `path` only names it in errors.
    static Result<TarvelinConfig> from_toml_str(std::string_view text, const Path& path);

    /// Checks the version, name, locales and target ids, and puts the source locale first if `locales` lacks it.
    Result<> normalize_and_validate();
    /// The canonical layout, with every key written.
    Result<std::string> to_toml_string() const;
    /// One identifier per entry of `locales`.
    Result<std::vector<LanguageId>> parsed_locales() const;
    /// The target with exactly this id, or null.
    const TargetConfig* find_target(std::string_view id) const;

    bool operator==(const TarvelinConfig&) const = default;

    std::uint32_t version = kConfigVersion;
    ProjectConfig project{};
    std::vector<TargetConfig> targets{};
};

/// Where a project or workspace lives.
struct ConfigLocation {
    Path root;
    Path config_path;
};

/// Locates a project or workspace given by its folder or by its configuration file. Neither has to exist.
ConfigLocation resolve_config_path(const Path& path);

/// The text of a configuration file, read as its folder's own (`read_text_file_within`): a repository someone else
/// wrote may make its `tarvelin.toml` a link to any file of the user's, whose bytes would reach every view, error and
/// request that shows the configuration.
Result<std::string> read_config_text(const Path& config_path);

/// The folder's last component as a display name, or `fallback` when it has none that can be shown.
std::string name_from_folder(const Path& folder, std::string_view fallback);

} // namespace tarvelin
