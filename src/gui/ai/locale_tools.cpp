#include "base/files.h"
#include "base/text.h"
#include "core/compile/discovery.h"
#include "core/config/config.h"
#include "core/model/bcp47.h"
#include "core/model/locales.h"
#include "gui/ai/path_guard.h"
#include "gui/ai/tool_bodies.h"
#include "gui/i18n/i18n.h"

#include <fmt/format.h>

#include <algorithm>

namespace tarvelin {
namespace {

/// The supported language's names and direction, each null for a language outside the table.
void add_language_facts(JsonObject& object, const LanguageId& locale) {
    const SupportedLocale* known = find_supported_locale(locale);
    object.emplace("english_name", known ? Json(known->english_name) : Json());
    object.emplace("native_name", known ? Json(known->native_name) : Json());
    object.emplace("rtl", known ? Json(known->rtl) : Json());
}

Json locale_json(const SupportedLocale& locale) {
    JsonObject object;
    object.emplace("tag", locale.tag);
    object.emplace("english_name", locale.english_name);
    object.emplace("native_name", locale.native_name);
    object.emplace("rtl", locale.rtl);
    return object;
}

} // namespace

std::vector<Path> expected_locale_files(const ProjectHandle& project, const TarvelinConfig& config,
                                        const LanguageId& locale) {
    const Path& source_dir = config.project.source_dir;
    const std::string_view extension = format_info(config.project.source_format).extension;
    const Path folder = locale_folder("", config.project, locale);
    std::vector<Path> expected;
    const Result<LanguageId> source_locale = parse_langid(config.project.source_locale);
    Result<DiscoveredSources> sources = discover_source_files(project.boundary(), config);
    if (source_locale && sources) {
        const auto source = sources->find(*source_locale);
        // The source's folder as discovery found it: by its tag, or as the configuration spells it.
        const Path folders[] = {locale_folder(project.root, config.project, *source_locale),
                                project.root / source_dir / config.project.source_locale};
        const auto below_source = [&](const Path& file) -> std::optional<Path> {
            for (const Path& source_folder : folders) {
                if (std::optional<Path> below = path_below(file, source_folder); below && !below->empty())
                    return below;
            }
            return std::nullopt;
        };
        if (source != sources->end()) {
            for (const Path& file : source->second) {
                const std::optional<Path> below = below_source(file);
                expected.push_back(below ? folder / *below
                                         : source_dir / fmt::format("{}.{}", locale.tag(), extension));
            }
        }
    }
    if (expected.empty())
        expected.push_back(folder / fmt::format("messages.{}", extension));
    return expected;
}

namespace {

/// One folder per language, unless every file lies directly in the source folder.
Result<> create_locale_folder(const ProjectHandle& project, const TarvelinConfig& config, const LanguageId& locale,
                              const std::vector<Path>& expected) {
    const Path source_folder = project.root / config.project.source_dir;
    const bool needs_folder = std::ranges::any_of(expected, [&](const Path& file) {
        return !file.has_parent_path() || !same_path(project.root / file.parent_path(), source_folder);
    });
    if (!needs_folder)
        return {};
    return project.boundary().make_folder(locale_folder(project.root, config.project, locale));
}

} // namespace

ToolOutcome tool_list_existing_locales(const ProjectHandle& project) {
    const std::string label = t("ai-chat-tool-listed-locales");
    Result<TarvelinConfig, std::string> config = load_tool_config(project);
    if (!config)
        return error_outcome(label, std::move(config.error()));
    Result<DiscoveredSources, std::string> sources = discover_tool_sources(project, *config);
    if (!sources)
        return error_outcome(label, std::move(sources.error()));

    JsonArray locales;
    for (const auto& [locale, files] : *sources) {
        JsonObject entry;
        entry.emplace("locale", locale.tag());
        entry.emplace("is_source_locale", equals_ignoring_ascii_case(locale.tag(), config->project.source_locale));
        add_language_facts(entry, locale);
        entry.emplace("file_count", files.size());
        locales.push_back(std::move(entry));
    }
    const std::size_t count = locales.size();
    JsonObject result;
    result.emplace("project", config->project.name);
    result.emplace("source_format", format_info(config->project.source_format).debug_name);
    result.emplace("source_locale", config->project.source_locale);
    result.emplace("locales", std::move(locales));
    return success_outcome(result, fmt::format("{} ({})", label, count));
}

ToolOutcome tool_list_supported_locales(const ToolArguments& arguments) {
    const std::optional<std::string_view> query = arguments.text("query");
    const std::vector<SupportedLocale> found = search_supported_locales(query.value_or(""));
    JsonArray locales;
    for (const SupportedLocale& locale : found)
        locales.push_back(locale_json(locale));

    JsonObject result;
    result.emplace("standard", "BCP 47 language tags, validated against the IANA Language Subtag Registry");
    result.emplace("query", query ? Json(*query) : Json());
    result.emplace("count", found.size());
    result.emplace("note", "Any valid IANA-registered BCP 47 tag is accepted by add_locale, including regional or "
                           "script variants beyond this curated list.");
    result.emplace("locales", std::move(locales));

    const std::string label = t("ai-chat-tool-listed-supported");
    if (const std::optional<std::string_view> trimmed = arguments.trimmed_text("query"))
        return success_outcome(result, fmt::format("{} ({}: {})", label, *trimmed, found.size()));
    return success_outcome(result, fmt::format("{} ({})", label, found.size()));
}

ToolOutcome tool_add_locale(const ProjectHandle& project, const ToolArguments& arguments) {
    const std::optional<std::string_view> sent = arguments.text("locale");
    if (!sent)
        return error_outcome(t("ai-chat-tool-add-locale-failed"), "Missing required string argument 'locale'");
    const Result<LanguageId> id = parse_and_canonicalize_bcp47(*sent);
    if (!id)
        return error_outcome(tf("ai-chat-tool-added-locale", {{"locale", *sent}}), id.error().text());
    const std::string tag = id->bcp47();
    const std::string label = tf("ai-chat-tool-added-locale", {{"locale", tag}});

    Result<TarvelinConfig, std::string> config = load_tool_config(project);
    if (!config)
        return error_outcome(label, std::move(config.error()));
    const bool already_present = std::ranges::any_of(
        config->project.locales, [&](const std::string& locale) { return equals_ignoring_ascii_case(locale, tag); });
    if (!already_present) {
        config->project.locales.push_back(tag);
        if (Result<> valid = config->normalize_and_validate(); !valid)
            return error_outcome(label,
                                 fmt::format("Invalid configuration after adding locale: {}", valid.error().text()));
    }
    // The language's folder first: where the project may not write, nothing is written, the configuration neither.
    const std::vector<Path> expected = expected_locale_files(project, *config, *id);
    if (Result<> folder = create_locale_folder(project, *config, *id, expected); !folder)
        return error_outcome(label, fmt::format("Failed to create locale directory: {}", folder.error().text()));
    if (!already_present) {
        Result<std::string> text = config->to_toml_string();
        if (!text)
            return error_outcome(label, fmt::format("Failed to serialize tarvelin.toml: {}", text.error().text()));
        if (Result<> written = project.boundary().replace(project.config_path, *text, Durability::Synced); !written)
            return error_outcome(label, fmt::format("Failed to write tarvelin.toml: {}", written.error().text()));
    }

    JsonArray files;
    for (const Path& file : expected)
        files.emplace_back(display_rel_path(file));
    JsonObject result;
    result.emplace("ok", true);
    result.emplace("locale", tag);
    result.emplace("already_present", already_present);
    add_language_facts(result, *id);
    result.emplace("expected_files", std::move(files));
    return success_outcome(result, label,
                           already_present ? std::optional<std::string>("Already configured in tarvelin.toml")
                                           : std::nullopt,
                           tool_effect::FileWritten{.config_path = project.config_path, .file = project.config_path});
}

} // namespace tarvelin
