/*
 * Builds the texts that instruct the model: the system prompt for no project, one project or a
 * workspace, and the requests to translate a newly added language. Apart from the prompt without a
 * project, they are constant templates with "{name}" places, for which the functions gather values
 * and call fill. The names in a template and in its call have to agree letter for letter, since
 * fill leaves an unknown place in the text instead of failing. Blank lines around a place are
 * shared out between the template and the code that makes the value, so the two have to change
 * together.
 */
#include "gui/ai/prompt.h"

#include "base/text.h"
#include "core/model/locales.h"
#include "gui/ai/tool_catalog.h"

#include <fmt/format.h>

#include <algorithm>

namespace tarvelin {
namespace {

// The model's only instructions: every character counts, blank lines included.
constexpr std::string_view kNoProjectPrompt =
    R"text(You are an expert in software translation and localization for Tarvelin, a localization studio supporting ICU MessageFormat 2 (.mf2) and Project Fluent (.ftl) source files.

No localization project is currently open in the editor. You can still answer localization, pluralization, BCP 47, ICU MF2, and Fluent questions, or guide the user to open or create a project so you can inspect and edit its files directly.)text";
// Filled by project_prompt. "{glossary section}" stands directly before the next heading, so its
// value has to bring the blank line between them. Tool names are plain text here, so renaming a
// tool means changing this text too.
constexpr std::string_view kProjectPrompt =
    R"text(You are an expert in software translation and localization. You create and refine translations for the Tarvelin project "{project name}", whose source of truth is {format label} source files.

{syntax guide}

## Active Project Context
- Project: {project name}
- Source format: {format label}
- Source locale: {source locale}
- Configured locales: {configured locales}
- Source directory: {source directory}
- Configured build targets: {build targets}
- Currently focused file: {focused file}

{glossary section}## Tools & Localization Workflow
1. Prefer semantic diffs over full file reads: call `get_translation_diff` for a target locale to inspect only missing, untranslated and stale keys (with old vs. new source text, annotations and Translation Memory suggestions) instead of reading entire source files. Use `list_existing_locales`, `list_source_files`, `search_project` and `read_source_file` when you need broader context.
2. Adding locales: use `list_supported_locales` to check supported BCP 47 locale tags and display names, and call `add_locale` to register a new canonical BCP 47 locale in `tarvelin.toml` and scaffold its directory.
3. Writing translations: prefer `upsert_translations` to update specific keys directly in the Lattiq + SQLite store (automatically materializing affected on-disk files) rather than rewriting whole files with `write_source_file`. Reserve `write_source_file` for `tarvelin.toml` or full-file restructuring. Preserve all message IDs, variable/placeholder names, formatting functions and comments. Never modify the source locale (`{source locale}`) unless the user explicitly asks you to.
4. Always compile & iterate: after writing or editing files, ALWAYS call `compile_project` to verify the catalog compiles cleanly and use `get_project_status` to verify completion percentages, missing, untranslated, extra and duplicate counts until target criteria are met. If `compile_project` reports any errors (`severity: "error"`), read the diagnostics carefully, fix the source files and re-run `compile_project` until `errors == 0`. Address compiler warnings where possible without degrading translation quality.
5. Be concise in your final reply: summarize the locales/files created or updated, note any remaining target-compatibility warnings, and do not paste entire files unless asked.)text";
// Goes into each single-project prompt, even when no glossary holds a term, but not into the
// workspace prompt. It ends with a line break because glossary_section appends further list lines
// directly to it.
constexpr std::string_view kGlossaryRules = R"text(## Glossary Invariants (MANDATORY)
- **Protected Terms (Non-Translatables)**: NEVER translate, transliterate, inflect or alter any word or phrase listed in an active Protected Terms glossary. Keep every protected term verbatim.
- **Terminology Glossaries**: ALWAYS use the approved target translation from active Terminology glossaries whenever a matching source term appears. Call `list_glossaries` / `get_glossary_terms` to inspect them.
- **Forbidden Terms**: NEVER output any word or phrase from an active Forbidden Terms glossary; use its preferred replacement if provided.
- When asked to create or populate a Protected Terms glossary, inspect the project's source-locale messages directly, identify genuine non-translatable terms (brand/product names, acronyms, code tokens and technical identifiers) while excluding ordinary translatable words, and persist the curated list with `create_glossary` and `upsert_glossary_terms`.
)text";
// Reaches the prompt as a value, which fill does not search again, so `{$name}`, `{{...}}` and the
// escaped braces arrive as written. It has no closing line break: the template or the join in
// workspace_prompt supplies the blank line after it.
constexpr std::string_view kMf2Guide = R"text(## ICU MessageFormat 2 (.mf2) Syntax Guide (Tarvelin Source Format)
- Each entry has the form `message-id = <MF2 message>` (multiline values are indented on continuation lines; `#`, `##`, `###` comments describe keys or sections).
- Simple messages contain text and expressions such as `{$name}` or `{$count :number}`:
  `greeting = Hello, {$name}!`
- Complex messages use declarations (`.input`, `.local`) and/or `.match` selectors, with every variant body wrapped in double braces `{{...}}`:
  ```mf2
  items-count =
      .input {$count :number}
      .match $count
      one {{You have {$count} item.}}
      *   {{You have {$count} items.}}
  ```
- Every `.match` MUST include a `*` default fallback variant.
- Use CLDR plural categories appropriate for each target language (e.g., `one`/`other` for English/German/Spanish; `one`/`few`/`many`/`other` for Polish/Russian/Ukrainian; `zero`/`one`/`two`/`few`/`many`/`other` for Arabic; `*` only for Japanese/Chinese/Korean).
- Escape literal `{`, `}`, and `|` inside quoted/text spans as `\{`, `\}`, `\|`.
- Preserve inline markup tags (`{#b}...{/b}`, `{#link}...{/link}`) and exact variable names (`{$var}`).)text";
// The counterpart of kMf2Guide, under the same rules for braces and line breaks. A project prompt
// holds one of the two guides, while a workspace prompt can hold both.
constexpr std::string_view kFluentGuide = R"text(## Project Fluent (.ftl) Syntax Guide (Tarvelin Source Format)
- Messages use `message-id = Value` with indented continuation lines for multiline patterns; `#`, `##`, `###` comments document messages or groups.
- Placeables reference variables as `{ $name }` or call built-in functions like `{ NUMBER($count) }`.
- Attributes attach to a message via `.attr = Value` (indented under the message).
- Terms begin with `-` (e.g. `-brand-name = Tarvelin`) and are referenced as `{ -brand-name }`.
- Select expressions handle plurals/variants and MUST mark exactly one default variant with `*`:
  ```ftl
  items-count =
      { $count ->
          [one] You have { $count } item.
         *[other] You have { $count } items.
      }
  ```
- Use CLDR plural categories appropriate for each target language (`zero`, `one`, `two`, `few`, `many`, `other`) and preserve exact message IDs, attributes, term references, and `$variable` names.)text";
// Filled by workspace_prompt. One line break follows "{project lines}" and each project line ends
// with its own, which together leave a blank line before the next heading. "{member tools}" comes
// from the tool catalog, while the other tool names are written out.
constexpr std::string_view kWorkspacePrompt =
    R"text(You are an expert in software translation and localization. You create and refine translations across the Tarvelin workspace "{workspace name}", which contains multiple localization projects.

{syntax guides}

## Workspace Projects
{project lines}
## Tools & Workspace Localization Workflow
1. Every project-scoped tool ({member tools}) requires a `project` parameter matching one of the workspace project names listed above. `get_project_status` accepts an optional `project` parameter (omit it to get aggregated statistics for the entire workspace and all member projects).
2. Check status & iterate: call `get_project_status` to inspect completion percentages, missing, untranslated, extra, duplicate and compiler error/warning counts across the workspace or a specific project so you can iterate until target criteria are met.
3. Inspect before editing: for each project you need to translate, call `list_source_files` and `read_source_file` to read the source-locale and target-locale files before writing translations.
4. Keep terminology, tone and product naming consistent across all projects in the workspace.
5. Writing translations: call `write_source_file` with complete, valid source file contents matching that project's format. Preserve all message IDs, variable/placeholder names, formatting functions and comments. Never modify a project's source locale unless explicitly asked.
6. Always compile & iterate: after editing files in a project, call `compile_project` for that project and fix any compiler errors (`severity: "error"`) until `errors == 0`.
7. Be concise in your final reply: summarize the projects and files updated, note any remaining warnings and do not paste entire files unless asked.)text";
// Filled once for each project. The closing line break is part of the text because
// workspace_prompt appends the lines without a separator.
constexpr std::string_view kWorkspaceProjectLine =
    R"text(- **{name}** — format: {format label}, source locale: `{source locale}`, locales: [{locales}], source_dir: `{source directory}`
)text";
// "{language}" can carry an English name for the reader, while "{new locale}" is the bare tag as
// it was passed in.
constexpr std::string_view kProjectAutoTranslate =
    R"text(A new target language {language} has just been added to project "{project name}" with its source files seeded from `{source locale}`. Please inspect the `{source locale}` and `{new locale}` source files, translate all messages into {language} (using appropriate CLDR plural rules and preserving all message IDs, variables, functions, markup, and comments), write the updated `{new locale}` files, and run `compile_project` to verify zero errors.)text";
// Here a blank line already follows "{project lines}", so the value comes without a closing line
// break, unlike the one for kWorkspacePrompt. The text names no source locale itself, because each
// project line states its own.
constexpr std::string_view kWorkspaceAutoTranslate =
    R"text(A new target language {language} has just been added to the following projects in workspace "{workspace name}" with their source files seeded from each project's source locale:
{project lines}

Please translate all messages into {language} across each of these projects with consistent terminology and tone. For each project, inspect its source files, write the translated `{new locale}` files (preserving all message IDs, variables, functions, markup, and comments), and run `compile_project` to verify zero errors.)text";

using Fields = std::initializer_list<std::pair<std::string_view, std::string_view>>;

/// Fills every "{name}" of a template in one pass, so that braces in the values stay as they are.
std::string fill(std::string_view text, Fields fields) {
    std::string out;
    // A starting size, not a limit: long values such as a syntax guide make the string grow beyond
    // it.
    out.reserve(text.size() * 2);
    while (!text.empty()) {
        const std::size_t open = text.find('{');
        // Without a "{", `close` becomes npos as well, so the one test below covers a missing "{"
        // and a missing "}".
        const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
        // The rest holds no complete place and is copied as plain text: "a {b" comes out
        // unchanged.
        if (close == std::string_view::npos) {
            out += text;
            break;
        }
        out += text.substr(0, open);
        const std::string_view name = text.substr(open + 1, close - open - 1);
        const auto field = std::ranges::find(fields, name, &std::pair<std::string_view, std::string_view>::first);
        // An unknown name keeps its place, braces included. With the one field name = "Ada", "Hi
        // {name}, {x}" becomes "Hi Ada, {x}".
        out += field == fields.end() ? text.substr(open, close - open + 1) : field->second;
        // Moves on in the template, while the value is already in `out` and is not searched. For
        // "Hi {name}!", `open` is 3 and `close` is 8, so nine characters go and "!" is left. Each
        // round removes at least the two braces, so the loop ends.
        text.remove_prefix(close + 1);
    }
    return out;
}

// A format other than Fluent is labelled MF2, here as in workspace_format_label and syntax_guide.
// A value added to SourceFormat would be described to the model as MF2 until all three handle it.
std::string_view project_format_label(SourceFormat format) {
    return format == SourceFormat::Fluent ? "Project Fluent (.ftl)" : "ICU MessageFormat 2 (.mf2)";
}

// The shorter label, for the project list, where each project takes one line.
std::string_view workspace_format_label(SourceFormat format) {
    return format == SourceFormat::Fluent ? "Fluent (.ftl)" : "ICU MF2 (.mf2)";
}

std::string_view syntax_guide(SourceFormat format) {
    return format == SourceFormat::Fluent ? kFluentGuide : kMf2Guide;
}

// Two locales "de" and "pl" give "de, pl". An empty list falls back on the source locale. A list
// that lacks the source locale is shown as it is.
std::string configured_locales(const ProjectContext& project) {
    return project.locales.empty() ? project.source_locale : join(project.locales, ", ");
}

// Starts with the fixed rules and adds a line for each kind of term that is present. Protected and
// forbidden terms are spelled out, while terminology is given as counts that send the model to
// `get_glossary_terms`.
std::string glossary_section(const GlossaryPromptSummary& glossary) {
    std::string section(kGlossaryRules);
    if (!glossary.protected_terms.empty()) {
        std::vector<std::string> quoted;
        for (const std::string& term : glossary.protected_terms)
            quoted.push_back(fmt::format("`{}`", term));
        section += fmt::format("- Active Protected Terms: {}\n", join(quoted, ", "));
        // The digest may list fewer terms than exist: 50 listed of 120 gives "70 additional". The
        // comparison avoids a line about 0 further terms and keeps the unsigned subtraction from
        // wrapping around.
        if (glossary.protected_total > glossary.protected_terms.size())
            section += fmt::format("- ({} additional protected terms exist — call `get_glossary_terms` to inspect "
                                   "all.)\n",
                                   glossary.protected_total - glossary.protected_terms.size());
    }
    if (!glossary.forbidden_terms.empty()) {
        std::vector<std::string> quoted;
        // A term with a replacement appears as "`foo` (use `bar`)", one without as "`foo`".
        for (const ForbiddenTerm& term : glossary.forbidden_terms)
            quoted.push_back(term.replacement ? fmt::format("`{}` (use `{}`)", term.term, *term.replacement)
                                              : fmt::format("`{}`", term.term));
        section += fmt::format("- Active Forbidden Terms: {}\n", join(quoted, ", "));
    }
    // The number of terms decides, not that of glossaries, so terminology glossaries without a
    // single term add no line.
    if (glossary.terminology_terms != 0)
        section += fmt::format("- Active Terminology Glossaries: {} ({} terms — call `get_glossary_terms` before "
                               "translating)\n",
                               glossary.terminology_glossaries, glossary.terminology_terms);
    // The lines above end with their own line break, so this second one makes the blank line
    // before the heading that follows in kProjectPrompt.
    return section + "\n";
}

// Turns the lists of the context into single lines of text and fills the template once. The fields
// hold views, so the strings made here have to last until fill returns.
std::string project_prompt(const ProjectContext& project) {
    std::vector<std::string> targets;
    for (const auto& [id, format] : project.build_targets)
        targets.push_back(build_target_line(id, format));
    // Stays "none" when no file is shown, and a locale without a file is then ignored. The file
    // "src/de/app.mf2" with the locale "de" gives "src/de/app.mf2 (locale: de)".
    std::string focused = "none";
    if (project.focused_file)
        focused = project.focused_locale
                      ? fmt::format("{} (locale: {})", *project.focused_file, *project.focused_locale)
                      : *project.focused_file;
    const std::string locales = configured_locales(project);
    const std::string target_list = targets.empty() ? std::string("none configured") : join(targets, ", ");
    const std::string glossary = glossary_section(project.glossary);
    return fill(kProjectPrompt, {{"project name", project.name},
                                 {"format label", project_format_label(project.source_format)},
                                 {"syntax guide", syntax_guide(project.source_format)},
                                 {"source locale", project.source_locale},
                                 {"configured locales", locales},
                                 {"source directory", project.source_dir},
                                 {"build targets", target_list},
                                 {"focused file", focused},
                                 {"glossary section", glossary}});
}

// Fills in two steps: first one line for each project, then the workspace template around them.
// Build targets, focused files and glossaries of the projects are not used, so setting them in a
// workspace scope changes nothing in the prompt.
std::string workspace_prompt(const prompt_scope::Workspace& workspace) {
    const auto uses = [&](SourceFormat format) {
        return std::ranges::any_of(workspace.projects,
                                   [&](const ProjectContext& project) { return project.source_format == format; });
    };
    // Holds one guide for each format in use, however many projects share it: three MF2 projects
    // and one Fluent project give two guides, MF2 first. A workspace without projects gets none.
    std::vector<std::string_view> guides;
    if (uses(SourceFormat::Mf2))
        guides.push_back(kMf2Guide);
    if (uses(SourceFormat::Fluent))
        guides.push_back(kFluentGuide);
    std::string lines;
    for (const ProjectContext& project : workspace.projects) {
        const std::string locales = configured_locales(project);
        lines += fill(kWorkspaceProjectLine, {{"name", project.name},
                                              {"format label", workspace_format_label(project.source_format)},
                                              {"source locale", project.source_locale},
                                              {"locales", locales},
                                              {"source directory", project.source_dir}});
    }
    const std::string joined_guides = join(guides, "\n\n");
    std::vector<std::string> member_tools;
    // Taking the names from the catalog keeps the list of tools that need a `project` parameter in
    // step with it, without a change to the template.
    for (const std::string_view tool : member_tool_names())
        member_tools.push_back(fmt::format("`{}`", tool));
    const std::string member_list = join(member_tools, ", ");
    // The project lines are values now, so a project whose name contains "{member tools}" keeps
    // that name as written.
    return fill(kWorkspacePrompt, {{"workspace name", workspace.name},
                                   {"syntax guides", joined_guides},
                                   {"project lines", lines},
                                   {"member tools", member_list}});
}

// For a supported locale both the name and the tag come from the entry found, not from the
// argument. An unknown locale is not an error: it is shown as passed, in backquotes.
std::string language_display(std::string_view locale) {
    if (const SupportedLocale* known = find_supported_locale(locale))
        return fmt::format("{} (`{}`)", known->english_name, known->tag);
    return fmt::format("`{}`", locale);
}

} // namespace

std::string build_target_line(std::string_view id, TargetFormat format) {
    return fmt::format("{} ({})", id, display_label(format));
}

// AiPromptContext has two alternatives, so once Project is ruled out std::get can count on
// Workspace. A third alternative would need its own branch here, or std::get would throw
// std::bad_variant_access.
std::string system_prompt_for_scope(const std::optional<AiPromptContext>& scope) {
    if (!scope)
        return std::string(kNoProjectPrompt);
    if (const auto* project = std::get_if<prompt_scope::Project>(&*scope))
        return project_prompt(project->project);
    return workspace_prompt(std::get<prompt_scope::Workspace>(*scope));
}

// The text tells the model that the language was added and its files were seeded, so that has to
// be done before the text is used. This function does neither.
std::string build_auto_translate_project_prompt(std::string_view project_name, std::string_view source_locale,
                                                std::string_view new_locale) {
    const std::string language = language_display(new_locale);
    return fill(kProjectAutoTranslate, {{"language", language},
                                        {"project name", project_name},
                                        {"source locale", source_locale},
                                        {"new locale", new_locale}});
}

std::string build_auto_translate_workspace_prompt(std::string_view workspace_name, std::string_view new_locale,
                                                  const std::vector<std::pair<std::string, std::string>>& projects) {
    // Each project brings its own source locale, as in "- shop (source locale: `en`)". An empty
    // list is not refused and leaves that part of the text blank.
    std::vector<std::string> lines;
    for (const auto& [name, source_locale] : projects)
        lines.push_back(fmt::format("- {} (source locale: `{}`)", name, source_locale));
    const std::string language = language_display(new_locale);
    const std::string project_lines = join(lines, "\n");
    return fill(kWorkspaceAutoTranslate, {{"language", language},
                                          {"workspace name", workspace_name},
                                          {"project lines", project_lines},
                                          {"new locale", new_locale}});
}

} // namespace tarvelin
