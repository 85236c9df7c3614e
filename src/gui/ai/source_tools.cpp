/*
 * Gives the assistant its tools to read, write and list a project's source files, along with the
 * configuration and discovery helpers they share. A path from the model is first judged by the
 * guards and then opened through the project boundary, which checks the way to the file again.
 * After a write the translation store is synced, so that it follows the files. The listing shows
 * paths in the same form that reading compares for sources outside the project, so a listed name
 * can be sent back. Failures become error outcomes with a text for the model.
 */
#include "base/files.h"
#include "base/text.h"
#include "core/compile/boundary.h"
#include "core/compile/discovery.h"
#include "core/config/config.h"
#include "gui/ai/path_guard.h"
#include "gui/ai/tool_bodies.h"
#include "gui/i18n/i18n.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tarvelin {
namespace fs = std::filesystem;
namespace {

// Counted in bytes, not characters. Content of exactly this size is still accepted.
constexpr std::size_t kMaxWriteBytes = 1'048'576;

std::string shown_below_root(const Path& path, const Path& root) {
    // With root /p, the file /p/text/en is shown as text/en, while /shared/en, which is not below
    // it, is shown by its whole path. The root itself would leave an empty remainder, so it too is
    // shown whole.
    const std::optional<Path> below = path_below(path, root);
    return display_rel_path(below && !below->empty() ? *below : path);
}

Json target_summary(const TargetConfig& target) {
    JsonObject summary;
    summary.emplace("id", target.id);
    summary.emplace("format", display_label(target.format));
    summary.emplace("output", display_rel_path(target.output));
    return summary;
}

/// A source that the compile reads from a folder outside the project that the user allowed, named as the listing names
/// it. The tools write nothing there.
std::optional<Path> allowed_outside_source(const ProjectHandle& project, std::string_view sent) {
    // Without an allowed folder outside there is nothing to find, which spares the ordinary
    // project a configuration load and a discovery on each read.
    if (project.allowed_outside.empty())
        return std::nullopt;
    // A configuration that does not load becomes an empty set of sources. The search then finds
    // nothing, and the caller goes on to its own checks.
    const Result<TarvelinConfig, std::string> config = load_tool_config(project);
    const ProjectBoundary boundary = project.boundary();
    const Result<DiscoveredSources> sources =
        config ? discover_source_files(boundary, *config) : Result<DiscoveredSources>(DiscoveredSources());
    if (!sources)
        return std::nullopt;
    for (const auto& [locale, files] : *sources) {
        for (const Path& file : files) {
            // Both tests must hold. The resolved path has to lie outside the root, so a file
            // inside the project never skips the ordinary checks, and the text sent must equal the
            // name in the listing, apart from blanks around it. Another spelling of the same
            // outside path is not matched.
            if (!path_below(resolved_path(file), boundary.root()) && shown_below_root(file, project.root) == trim(sent))
                return file;
        }
    }
    return std::nullopt;
}

/// Reads may reach what writes may, and the files that discovery finds, judged on where their links lead.
Result<Path, std::string> readable_file(const ProjectHandle& project, std::string_view sent) {
    // Outside sources are settled first, because the checks below all place the path under the
    // project root and would look for the file in the wrong place.
    if (std::optional<Path> outside = allowed_outside_source(project, sent))
        return std::move(*outside);
    TRY_ASSIGN(const Path relative, validate_relative_path(sent));
    const Path full = project.root / relative;
    TRY(ensure_within_canonical_root(project.root, full));
    // Stands in when the configuration does not load. It carries just the source format known from
    // the handle, so a path that the guard accepts on that basis stays readable while
    // tarvelin.toml is broken.
    const TarvelinConfig fallback{.project = {.source_format = project.source_format}};
    Result<TarvelinConfig, std::string> config = load_tool_config(project);
    Result<ProjectFile, std::string> guarded =
        guard_writable_file(project.root, project.config_path, config ? *config : fallback, sent);
    if (guarded)
        return full;
    // The guard refused the path, and the second chance below needs the real configuration for
    // discovery. Its load error is therefore reported in place of the guard's.
    if (!config)
        return fail(std::move(config.error()));
    // Include patterns may pick other files; a link among them must still lead to a source file.
    const std::string_view extension = format_info(config->project.source_format).extension;
    // A failed discovery is not reported as such: the path simply gets no second chance and falls
    // through to the messages below.
    if (Result<DiscoveredSources> sources = discover_source_files(project.boundary(), *config);
        sources && link_target_has_extension(full, extension)) {
        for (const auto& [locale, files] : *sources) {
            if (std::ranges::any_of(files, [&](const Path& file) { return same_path(file, full); }))
                return full;
        }
    }
    // The link itself is looked at, not its target. A dangling link therefore counts as existing
    // and gets the message about the extension.
    if (std::error_code error; !fs::exists(fs::symlink_status(full, error)))
        return fail(fmt::format("File '{}' does not exist", sent));
    return fail(fmt::format("File '{}' does not match this project's source extension (.{})", sent, extension));
}

} // namespace

// Loads the file on each call and keeps nothing on the handle, so a tool call works with the
// configuration as it is on disk then.
Result<TarvelinConfig, std::string> load_tool_config(const ProjectHandle& project) {
    Result<TarvelinConfig> config = TarvelinConfig::load(project.config_path);
    if (!config)
        return fail(fmt::format("Failed to load tarvelin.toml: {}", config.error().text()));
    return std::move(*config);
}

Result<DiscoveredSources, std::string> discover_tool_sources(const ProjectHandle& project,
                                                             const TarvelinConfig& config) {
    Result<DiscoveredSources> sources = discover_source_files(project.boundary(), config);
    if (!sources)
        return fail(fmt::format("Failed to discover source files: {}", sources.error().text()));
    return std::move(*sources);
}

std::size_t line_count(std::string_view text) {
    // A last line without a line break counts too: "" gives 0, "a" and "a\n" both give 1, and
    // "a\nb" gives 2.
    const auto breaks = static_cast<std::size_t>(std::ranges::count(text, '\n'));
    return breaks + (!text.empty() && !text.ends_with('\n') ? 1 : 0);
}

ToolOutcome tool_read_source_file(const ProjectHandle& project, const ToolArguments& arguments) {
    // Without a path there is nothing to name, so this failure has a general label; all later ones
    // carry the label with the path.
    const std::optional<std::string_view> sent = arguments.text("path");
    if (!sent)
        return error_outcome(t("ai-chat-tool-read-failed"), "Missing required string argument 'path'");
    const std::string label = tf("ai-chat-tool-read", {{"path", *sent}});

    Result<Path, std::string> full = readable_file(project, *sent);
    if (!full)
        return error_outcome(label, std::move(full.error()));
    // An allowed path is returned by readable_file without a test that it exists, so a missing
    // file or a folder is caught here.
    if (!is_file(*full))
        return error_outcome(label, fmt::format("File '{}' does not exist", *sent));
    // As the compile reads it: a link put on the way since the check is refused, not followed.
    Result<std::string> content = project.boundary().read_text(*full);
    if (!content)
        return error_outcome(label, fmt::format("Failed to read '{}': {}", *sent, content.error().text()));

    JsonObject result;
    result.emplace("path", *sent);
    // Must come before the next step, which moves the text out of `content`.
    result.emplace("lines", line_count(*content));
    result.emplace("content", std::move(*content));
    return success_outcome(result, label);
}

ToolOutcome tool_write_source_file(const ProjectHandle& project, const ToolArguments& arguments) {
    const std::optional<std::string_view> sent = arguments.text("path");
    if (!sent)
        return error_outcome(t("ai-chat-tool-write-failed"), "Missing required string argument 'path'");
    const std::string label = tf("ai-chat-tool-wrote", {{"path", *sent}});
    const std::optional<std::string_view> content = arguments.text("content");
    if (!content)
        return error_outcome(label, "Missing required string argument 'content'");
    if (content->size() > kMaxWriteBytes)
        return error_outcome(label, fmt::format("Content exceeds maximum allowed size of {} bytes", kMaxWriteBytes));

    // Unlike a read, a write has no fallback. While the tarvelin.toml on disk does not load, every
    // write ends here, one to tarvelin.toml itself too.
    Result<TarvelinConfig, std::string> config = load_tool_config(project);
    if (!config)
        return error_outcome(label, std::move(config.error()));
    Result<ProjectFile, std::string> file = guard_writable_file(project.root, project.config_path, *config, *sent);
    if (!file)
        return error_outcome(label, std::move(file.error()));

    // Stays empty for a source file; only a new configuration can name folders that still need the
    // user's consent.
    std::vector<std::string> awaiting_consent;
    if (file->kind == ProjectFile::Kind::Config) {
        // The new text is parsed before anything is written, so an invalid one never replaces a
        // configuration that loads. It is then compared with the current one to find the folders
        // it adds.
        Result<TarvelinConfig> written = TarvelinConfig::from_toml_str(*content, file->full);
        if (!written)
            return error_outcome(label,
                                 fmt::format("Refused to write invalid tarvelin.toml: {}", written.error().text()));
        // A new output or source folder never leads the next compile or upsert where the user did not allow.
        Result<std::vector<std::string>, std::string> folders =
            guard_new_folders(project.boundary(), *written, &*config);
        if (!folders)
            return error_outcome(label, fmt::format("Refused to write invalid tarvelin.toml: {}", folders.error()));
        // These folders do not stop the write. They are handed to the model in the result, so that
        // it knows the user still has to agree.
        awaiting_consent = std::move(*folders);
    }
    // A missing file passes, since a write may create it. What exists must be a regular file once
    // links are followed, so a folder or a pipe is refused before the replacement.
    std::error_code error;
    if (const fs::file_status status = fs::status(file->full, error);
        fs::exists(status) && !fs::is_regular_file(status))
        return error_outcome(label, fmt::format("Failed to write '{}': not a regular file", *sent));
    // As the compile writes: through the project's opened folders, a link that appeared since refused.
    if (Result<> written = project.boundary().replace(file->full, *content, Durability::Synced); !written)
        return error_outcome(label, fmt::format("Failed to write '{}': {}", *sent, written.error().text()));

    // Runs only after the file is in place, since the sync reads it from disk. It returns nothing,
    // so a failed sync does not turn a finished write into an error.
    sync_store_after_write(project);
    JsonObject result;
    result.emplace("ok", true);
    result.emplace("path", *sent);
    result.emplace("bytes", content->size());
    result.emplace("lines", line_count(*content));
    if (!awaiting_consent.empty()) {
        JsonArray folders;
        for (std::string& folder : awaiting_consent)
            folders.emplace_back(std::move(folder));
        result.emplace("awaiting_user_consent", std::move(folders));
    }
    return success_outcome(result, label, std::nullopt,
                           tool_effect::FileWritten{.config_path = project.config_path, .file = file->full});
}

ToolOutcome tool_list_source_files(const ProjectHandle& project, const ToolArguments& arguments) {
    const std::string label = t("ai-chat-tool-listed-files");
    const std::optional<std::string_view> filter = arguments.trimmed_text("locale");

    Result<TarvelinConfig, std::string> config = load_tool_config(project);
    if (!config)
        return error_outcome(label, std::move(config.error()));
    Result<DiscoveredSources, std::string> sources = discover_tool_sources(project, *config);
    if (!sources)
        return error_outcome(label, std::move(sources.error()));

    JsonObject files_by_locale;
    std::size_t file_count = 0;
    for (const auto& [locale, files] : *sources) {
        // The whole tag must match, whatever its case: "pt-br" selects pt-BR, but "pt" does not. A
        // filter that matches no locale gives an empty object and a count of 0, not an error.
        if (filter && !equals_ignoring_ascii_case(locale.tag(), *filter))
            continue;
        JsonArray paths;
        for (const Path& file : files)
            paths.emplace_back(shown_below_root(file, project.root));
        // Counts only the locales that passed the filter; two of them with three files each put
        // "(6)" after the label.
        file_count += files.size();
        files_by_locale.emplace(locale.tag(), std::move(paths));
    }
    JsonArray targets;
    for (const TargetConfig& target : config->targets)
        targets.push_back(target_summary(target));
    const SourceFormatInfo& format = format_info(config->project.source_format);

    JsonObject result;
    result.emplace("project", config->project.name);
    result.emplace("source_format", format.debug_name);
    result.emplace("extensions", JsonArray{Json(format.extension)});
    result.emplace("source_locale", config->project.source_locale);
    result.emplace("source_dir", display_rel_path(config->project.source_dir));
    result.emplace("targets", std::move(targets));
    result.emplace("files_by_locale", std::move(files_by_locale));
    return success_outcome(result, fmt::format("{} ({})", label, file_count));
}

} // namespace tarvelin
