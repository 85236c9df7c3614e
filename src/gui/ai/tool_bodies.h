#pragma once

// The body of every tool, each given the project that the call acts on.

#include "core/compile/discovery.h"
#include "gui/ai/tools.h"

#include <fmt/format.h>

#include <optional>
#include <vector>

namespace tarvelin {

class TranslationStore;
struct TarvelinConfig;
class ProtectedTermMatcher;

// Locales
ToolOutcome tool_list_existing_locales(const ProjectHandle& project);
ToolOutcome tool_list_supported_locales(const ToolArguments& arguments);
ToolOutcome tool_add_locale(const ProjectHandle& project, const ToolArguments& arguments);

// Source files
ToolOutcome tool_list_source_files(const ProjectHandle& project, const ToolArguments& arguments);
ToolOutcome tool_read_source_file(const ProjectHandle& project, const ToolArguments& arguments);
ToolOutcome tool_write_source_file(const ProjectHandle& project, const ToolArguments& arguments);

// Compile and status
ToolOutcome tool_compile_project(const ProjectHandle& project);
ToolOutcome tool_get_project_status(const ProjectHandle& project);
ToolOutcome tool_get_workspace_status(const std::vector<NamedProjectHandle>& members);

// The store
ToolOutcome tool_get_translation_diff(const ProjectHandle& project, const ToolArguments& arguments);
ToolOutcome tool_upsert_translations(const ProjectHandle& project, const ToolArguments& arguments);
ToolOutcome tool_search_tm(const ProjectHandle& project, const ToolArguments& arguments);
ToolOutcome tool_search_project(const ProjectHandle& project, const ToolArguments& arguments);
ToolOutcome tool_list_annotations(const ProjectHandle& project, const ToolArguments& arguments);
ToolOutcome tool_add_annotation(const ProjectHandle& project, const ToolArguments& arguments);

// Glossaries
ToolOutcome tool_list_glossaries(const ProjectHandle& project);
ToolOutcome tool_get_glossary_terms(const ProjectHandle& project, const ToolArguments& arguments);
ToolOutcome tool_create_glossary(const ProjectHandle& project, const ToolArguments& arguments);
ToolOutcome tool_upsert_glossary_terms(const ProjectHandle& project, const ToolArguments& arguments);
ToolOutcome tool_delete_glossary_terms(const ProjectHandle& project, const ToolArguments& arguments);

/// How the store names the assistant as the author of what its tools change.
inline constexpr std::string_view kAssistantAuthor = "ai-assistant";

/// The error text of a call that lacks a required parameter.
std::string missing_parameter(std::string_view parameter);

/// The protected terms of the project's glossaries; none if the store cannot tell.
ProtectedTermMatcher protected_terms_of(const Path& root);
/// Brings the store up to date with a file just written; a failure only leaves it behind until the next sync.
void sync_store_after_write(const ProjectHandle& project);

/// The files that a locale should have, below the project root: the source locale's, mirrored into the locale's folder.
std::vector<Path> expected_locale_files(const ProjectHandle& project, const TarvelinConfig& config,
                                        const LanguageId& locale);

/// The project's configuration; a failure says so in the words every tool uses.
Result<TarvelinConfig, std::string> load_tool_config(const ProjectHandle& project);
/// The project's source files by locale; a failure says so in the words every tool uses.
Result<DiscoveredSources, std::string> discover_tool_sources(const ProjectHandle& project,
                                                             const TarvelinConfig& config);

/// The items of the list `field`, each read by `read`; a failure says what is missing or which item is wrong.
template <class Item>
Result<std::vector<Item>, std::string> payload_items(const ToolArguments& arguments, std::string_view field,
                                                     Result<Item> (*read)(const Json&)) {
    const Json* payload = arguments.find(field);
    if (!payload)
        return fail(missing_parameter(field));
    if (!payload->is_array())
        return fail(fmt::format("Invalid `{0}` payload: expected an array of {0}", field));
    std::vector<Item> items;
    for (const Json& value : payload->get_array()) {
        Result<Item> item = read(value);
        if (!item)
            return fail(fmt::format("Invalid `{}` payload: {}", field, item.error().text()));
        items.push_back(std::move(*item));
    }
    return items;
}

/// The number of lines a line iterator yields: "a\n" has one, "a\nb" two.
std::size_t line_count(std::string_view text);

} // namespace tarvelin
