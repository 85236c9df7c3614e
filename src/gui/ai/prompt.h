#pragma once

#include "core/model/formats.h"
#include "core/storage/glossaries/glossary_digest.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarvelin {

/// What the system prompt says about one project.
struct ProjectContext {
    std::string name;
    SourceFormat source_format = SourceFormat::Mf2;
    std::string source_locale;
    std::vector<std::string> locales;
    std::string source_dir;
    /// Target ids with their formats, in configuration order.
    std::vector<std::pair<std::string, TargetFormat>> build_targets;
    /// The source file that the window shows, relative to the project with "/" separators.
    std::optional<std::string> focused_file;
    std::optional<std::string> focused_locale;
    GlossaryPromptSummary glossary;
};

namespace prompt_scope {

struct Project {
    ProjectContext project;
};
struct Workspace {
    std::string name;
    std::vector<ProjectContext> projects;
};

} // namespace prompt_scope

/// The scope of a system prompt; none when no project is open.
using AiPromptContext = std::variant<prompt_scope::Project, prompt_scope::Workspace>;

std::string system_prompt_for_scope(const std::optional<AiPromptContext>& scope);

/// Asks for a new language of one project to be translated.
std::string build_auto_translate_project_prompt(std::string_view project_name, std::string_view source_locale,
                                                std::string_view new_locale);

/// Asks for a new language of several workspace projects, each given with its source locale, to be translated.
std::string build_auto_translate_workspace_prompt(std::string_view workspace_name, std::string_view new_locale,
                                                  const std::vector<std::pair<std::string, std::string>>& projects);

/// "main (Fluent (.ftl))": a build target as the project prompt lists it.
std::string build_target_line(std::string_view id, TargetFormat format);

} // namespace tarvelin
