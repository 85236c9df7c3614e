#include "gui/ai/tool_catalog.h"

#include "base/json.h"
#include "base/text.h"

#include <fmt/format.h>

namespace tarvelin {
namespace {

// A tool's parameters are built in order, since the order of the keys is what the model reads.
class Schema {
public:
    Schema& add(std::string_view name, Json schema, bool required) {
        properties_.emplace(name, std::move(schema));
        if (required)
            required_.emplace_back(name);
        return *this;
    }

    Json object() const {
        JsonObject schema;
        schema.emplace("type", "object");
        schema.emplace("properties", properties_);
        if (!required_.empty())
            schema.emplace("required", required_);
        schema.emplace("additionalProperties", false);
        return schema;
    }

private:
    JsonObject properties_;
    JsonArray required_;
};

Json typed(std::string_view type, std::string_view description = {}) {
    JsonObject schema;
    schema.emplace("type", type);
    if (!description.empty())
        schema.emplace("description", description);
    return schema;
}

Json one_of(std::initializer_list<std::string_view> values) {
    JsonArray names;
    for (const std::string_view value : values)
        names.emplace_back(value);
    JsonObject schema;
    schema.emplace("type", "string");
    schema.emplace("enum", std::move(names));
    return schema;
}

Json array_of(Json items, std::string_view description = {}) {
    JsonObject schema;
    schema.emplace("type", "array");
    schema.emplace("items", std::move(items));
    if (!description.empty())
        schema.emplace("description", description);
    return schema;
}

Json text_map() {
    JsonObject schema;
    schema.emplace("type", "object");
    schema.emplace("additionalProperties", typed("string"));
    return schema;
}

llm::ToolDefinition tool(std::string_view name, std::string_view description, const Schema& schema = {}) {
    return {std::string(name), std::string(description), to_compact_json(schema.object())};
}

constexpr std::string_view kSupportedLocalesDescription =
    "List the curated catalog of standard BCP 47 locales supported by Tarvelin (tag, English name, native name, RTL "
    "flag). Pass an optional substring `query` to filter by tag or name.";
constexpr std::string_view kQueryDescription =
    "Optional case-insensitive filter on BCP 47 tag, English name, or native name (e.g. 'french', 'zh', 'arabic').";
constexpr std::string_view kAddLocaleParameter = "BCP 47 locale tag to add (e.g. 'fr', 'es-MX', 'ja', 'zh-Hans').";
constexpr std::string_view kLocaleFilterDescription = "Optional BCP 47 locale tag to filter files to a single locale.";
constexpr std::string_view kContentDescription = "Complete UTF-8 contents to write to the file.";

Schema supported_locales_schema() {
    return Schema().add("query", typed("string", kQueryDescription), false);
}

} // namespace

std::vector<llm::ToolDefinition> tool_definitions(SourceFormat format) {
    const std::string_view ext = format_info(format).extension;
    const Json states =
        array_of(one_of({"missing", "untranslated", "stale", "draft", "needs_review"}),
                 "Optional filter of translation states (defaults to missing, untranslated and stale).");
    const Json entry = Schema()
                           .add("key", typed("string"), true)
                           .add("body", typed("string"), true)
                           .add("comment", typed("string"), false)
                           .add("file", typed("string"), false)
                           .object();
    const Json term = Schema()
                          .add("term", typed("string"), true)
                          .add("case_sensitive", typed("boolean"), false)
                          .add("exact_match", typed("boolean"), false)
                          .add("part_of_speech", typed("string"), false)
                          .add("definition", typed("string"), false)
                          .add("notes", typed("string"), false)
                          .add("replacement", typed("string"), false)
                          .add("translations", text_map(), false)
                          .object();
    return {
        tool("list_existing_locales",
             "List the source locale, all locales currently configured in tarvelin.toml, display names, and how many "
             "source files exist for each locale."),
        tool("list_supported_locales", kSupportedLocalesDescription, supported_locales_schema()),
        tool("add_locale",
             "Add a new canonical BCP 47 locale to tarvelin.toml and scaffold its directory matching the project's "
             "source layout. Validated against the IANA Language Subtag Registry.",
             Schema().add("locale", typed("string", kAddLocaleParameter), true)),
        tool("list_source_files",
             "List the project's source format, source_dir, configured build targets, and relative paths of "
             "localization source files grouped by locale.",
             Schema().add("locale", typed("string", kLocaleFilterDescription), false)),
        tool("read_source_file",
             "Read the UTF-8 contents of a localization source file or tarvelin.toml using a path relative to the "
             "project root.",
             Schema().add("path",
                          typed("string", fmt::format("Path relative to project root (e.g. 'locales/en/app.{}' or "
                                                      "'tarvelin.toml').",
                                                      ext)),
                          true)),
        tool("write_source_file",
             fmt::format("Create or overwrite a localization source file (.{} inside source_dir) or tarvelin.toml "
                         "using a path relative to the project root. Writes are auto-applied immediately; always "
                         "follow up with compile_project to verify there are no errors.",
                         ext),
             Schema()
                 .add("path",
                      typed("string", fmt::format("Path relative to project root (e.g. 'locales/fr/app.{}').", ext)),
                      true)
                 .add("content", typed("string", kContentDescription), true)),
        tool("compile_project",
             "Compile the Tarvelin project from its source files, write build outputs when there are zero errors, and "
             "return structured compiler errors and warnings so you can fix any issues and re-verify."),
        tool("get_project_status",
             "Return translation and compile status statistics for the project (completion percentage, total "
             "messages, translated, missing, untranslated, extra and duplicate counts, per-locale breakdown and "
             "compiler error/warning counts). Use this to check progress and iterate until target criteria are met."),
        tool("get_translation_diff",
             "Return only the keys in a target locale that need translation attention (missing, untranslated or "
             "stale) along with old vs. new source text, current target text, translator comments, unresolved "
             "annotations and Translation Memory suggestions. Prefer this over read_source_file for token efficiency.",
             Schema()
                 .add("locale", typed("string", "Target BCP 47 locale tag (e.g. 'fr', 'id')."), true)
                 .add("states", states, false)
                 .add("limit", typed("integer", "Maximum number of diff items to return (default 50)."), false)
                 .add("offset", typed("integer", "Pagination offset (default 0)."), false)),
        tool("upsert_translations",
             "Update or insert specific translation keys in a target locale directly in the Lattiq + SQLite "
             "translation store and materialize the affected on-disk files. Prefer this over write_source_file to "
             "avoid rewriting entire files. Always follow up with compile_project to verify zero errors.",
             Schema()
                 .add("locale", typed("string", "Target BCP 47 locale tag."), true)
                 .add("entries", array_of(entry), true)),
        tool("search_translation_memory",
             "Search the cross-project Translation Memory (exact and fuzzy FTS5) for existing translations from the "
             "project's source locale into a target locale.",
             Schema()
                 .add("locale", typed("string"), true)
                 .add("query", typed("string"), true)
                 .add("limit", typed("integer"), false)),
        tool("search_project",
             "Fuzzy-search across all project messages, terms, attributes, comments and annotations with optional "
             "locale and type filtering.",
             Schema()
                 .add("query", typed("string"), true)
                 .add("locale", typed("string"), false)
                 .add("doc_type", one_of({"message", "term", "attribute", "comment", "resource_comment", "annotation"}),
                      false)
                 .add("limit", typed("integer"), false)),
        tool("list_annotations",
             "List review comments and translator annotations for the project, optionally filtered by key, locale or "
             "unresolved status.",
             Schema()
                 .add("key", typed("string"), false)
                 .add("locale", typed("string"), false)
                 .add("only_unresolved", typed("boolean"), false)),
        tool("add_annotation",
             "Attach a review comment or note to a message key (recorded in Lattiq and indexed for search).",
             Schema()
                 .add("key", typed("string"), true)
                 .add("locale", typed("string"), false)
                 .add("body", typed("string"), true)),
        tool("list_glossaries",
             "List all active CAT glossaries for this project (Protected Terms, Terminology and Forbidden Terms, both "
             "project-scoped and global)."),
        tool("get_glossary_terms",
             "Read terms and translations from a glossary by `glossary_id`, optionally filtered by substring `query`.",
             Schema().add("glossary_id", typed("string"), true).add("query", typed("string"), false)),
        tool("create_glossary",
             "Create a new CAT glossary (`protected`, `terminology` or `forbidden`) backed by Lattiq + SQLite and "
             "attach it to this project.",
             Schema()
                 .add("name", typed("string"), true)
                 .add("kind", one_of({"protected", "terminology", "forbidden"}), true)
                 .add("description", typed("string"), false)
                 .add("is_global", typed("boolean"), false)),
        tool("upsert_glossary_terms",
             "Add or update terms (and optional per-locale translations, definitions or replacements) in a glossary.",
             Schema().add("glossary_id", typed("string"), true).add("terms", array_of(term), true)),
        tool("delete_glossary_terms", "Delete one or more terms by exact term text from a glossary.",
             Schema().add("glossary_id", typed("string"), true).add("terms", array_of(typed("string")), true)),
    };
}

std::vector<llm::ToolDefinition> workspace_tool_definitions(const std::vector<NamedProjectHandle>& members) {
    std::vector<std::string_view> names;
    JsonArray choices;
    for (const NamedProjectHandle& member : members) {
        names.push_back(member.name);
        choices.emplace_back(member.name);
    }
    JsonObject project;
    project.emplace("type", "string");
    project.emplace("description",
                    fmt::format("Target project name in this workspace. Valid projects: {}.", join(names, ", ")));
    project.emplace("enum", std::move(choices));
    const auto in_member = [&] { return Schema().add("project", project, true); };

    return {
        tool("list_existing_locales",
             "List the source locale, all locales currently configured in a workspace project's tarvelin.toml, "
             "display names, and how many source files exist for each locale.",
             in_member()),
        tool("list_supported_locales", kSupportedLocalesDescription, supported_locales_schema()),
        tool("add_locale",
             "Add a new canonical BCP 47 locale to a workspace project's tarvelin.toml and scaffold its directory "
             "matching that project's source layout.",
             in_member().add("locale", typed("string", kAddLocaleParameter), true)),
        tool("list_source_files",
             "List a workspace project's source format, source_dir, configured build targets, and relative paths of "
             "localization source files grouped by locale.",
             in_member().add("locale", typed("string", kLocaleFilterDescription), false)),
        tool("read_source_file",
             "Read the UTF-8 contents of a localization source file or tarvelin.toml inside a workspace project using "
             "a path relative to that project's root.",
             in_member().add("path",
                             typed("string", "Path relative to the targeted project root (e.g. 'locales/en/app.mf2' "
                                             "or 'tarvelin.toml')."),
                             true)),
        tool("write_source_file",
             "Create or overwrite a localization source file inside a workspace project's source_dir (or its "
             "tarvelin.toml) using a path relative to that project's root. Always follow up with compile_project for "
             "that project to verify zero errors.",
             in_member()
                 .add("path",
                      typed("string", "Path relative to the targeted project root (e.g. 'locales/fr/app.mf2')."), true)
                 .add("content", typed("string", kContentDescription), true)),
        tool("compile_project",
             "Compile a workspace project from its source files, write build outputs when there are zero errors, and "
             "return structured compiler errors and warnings.",
             in_member()),
        tool("get_project_status",
             "Return translation and compile status statistics for the entire workspace (aggregated totals plus every "
             "member project) or for a single member project when `project` is specified. Includes completion "
             "percentage, total messages, translated, missing, untranslated, extra and duplicate counts, per-locale "
             "breakdown and compiler error/warning counts. Use this to iterate until target criteria are met.",
             Schema().add("project",
                          typed("string", "Optional workspace member project name. Omit to return aggregated status "
                                          "for the entire workspace and all member projects."),
                          false)),
    };
}

} // namespace tarvelin
