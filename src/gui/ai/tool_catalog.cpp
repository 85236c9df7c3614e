/*
 * Builds the tool definitions that a model is offered, for a single project or a workspace, from
 * one constant table. `offered` walks the table in order and hands a ToolForm, which holds the
 * scope and source formats of the turn, to the `offer` function of each record that applies. That
 * function picks the wording, assembles a Schema and returns a definition without a name, which
 * `offered` then fills in from the record. The records also hold the functions that run the tools,
 * behind small adapters where a body takes other parameters than the table expects.
 */
#include "gui/ai/tool_catalog.h"

#include "base/json.h"
#include "base/text.h"
#include "gui/ai/tool_bodies.h"

#include <fmt/format.h>

#include <algorithm>

namespace tarvelin {
namespace {

// A tool's parameters are built in order, since the order of the keys is what the model reads.
class Schema {
public:
    // Enters the name in both lists in one step, so a required parameter cannot lack a property.
    // The returned reference often points into a temporary, as in `Schema().add(...)`: use the
    // chain within the same expression or copy it, but do not bind it to a reference.
    Schema& add(std::string_view name, Json schema, bool required) {
        properties_.emplace(name, std::move(schema));
        if (required)
            required_.emplace_back(name);
        return *this;
    }

    // Copies the collected parts, so the same Schema can be extended or converted again
    // afterwards.
    Json object() const {
        JsonObject schema;
        schema.emplace("type", "object");
        schema.emplace("properties", properties_);
        // Without required parameters the key is left out instead of being written as an empty
        // list.
        if (!required_.empty())
            schema.emplace("required", required_);
        // Tells the model to send no other keys. This is only a statement in the schema:
        // ToolArguments does not compare a call with it.
        schema.emplace("additionalProperties", false);
        return schema;
    }

private:
    JsonObject properties_;
    JsonArray required_;
};

// An empty description means none, and the key is then left out.
Json typed(std::string_view type, std::string_view description = {}) {
    JsonObject schema;
    schema.emplace("type", type);
    if (!description.empty())
        schema.emplace("description", description);
    return schema;
}

// A string limited to the given words, which keep the order in which they are passed.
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

// An object with free keys and string values. Here `additionalProperties` holds a schema for the
// values, where Schema::object sets it to false, because the keys, such as the locales of a term's
// translations, are not known in advance.
Json text_map() {
    JsonObject schema;
    schema.emplace("type", "object");
    schema.emplace("additionalProperties", typed("string"));
    return schema;
}

// Gives the member names twice, in prose and as an enum. Members "app" and "site" yield "Valid
// projects: app, site." and the enum ["app", "site"], both in the order of `members`.
Json member_parameter(const std::vector<NamedProjectHandle>& members) {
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
    return project;
}

} // namespace

/// What a tool's description and parameters depend on: the scope of the turn and the source formats in it.
class ToolForm {
public:
    // Leaves `member_` empty, which is what marks the scope as a single project.
    explicit ToolForm(SourceFormat format) : formats_{format} {}
    // Builds the `project` parameter once, so that each tool that takes it shows the same choices.
    // The scope counts as a workspace even if `members` is empty, since `member_` is set either
    // way.
    explicit ToolForm(const std::vector<NamedProjectHandle>& members) : member_(member_parameter(members)) {
        for (const NamedProjectHandle& member : members) {
            // Keeps each format once: members with the formats B, A and B leave B and A here, and
            // the sort below turns them into A and B.
            if (std::ranges::find(formats_, member.handle.source_format) == formats_.end())
                formats_.push_back(member.handle.source_format);
        }
        // Sorting makes the sample paths independent of the order in which the members are listed.
        std::ranges::sort(formats_);
        // Keeps `formats_` from ever being empty, which `extension` relies on when it takes the
        // first format and `sample_files` when it has to name at least one file.
        if (formats_.empty())
            formats_.push_back(SourceFormat::Mf2);
    }

    bool in_workspace() const { return member_.has_value(); }
    /// The text of the turn's scope.
    std::string_view text(std::string_view in_project, std::string_view in_workspace) const {
        // Both texts are evaluated before the call, so this suits fixed wording; a text that costs
        // something to build is better chosen with a condition on `in_workspace`.
        return member_ ? in_workspace : in_project;
    }
    /// The parameters of a call, beginning in a workspace with the member that it acts on.
    Schema parameters() const {
        // Returns a new Schema each time, so what one tool adds does not show up in another. In a
        // single project it starts out empty.
        Schema schema;
        if (member_)
            schema.add("project", *member_, true);
        return schema;
    }
    /// The extension of the project's source files.
    std::string_view extension() const { return format_info(formats_.front()).extension; }
    /// "'locales/en/app.mf2'": a source file of the locale in each format of the turn, the last one after `last`.
    std::string sample_files(std::string_view locale, std::string_view last) const {
        std::string samples;
        for (std::size_t i = 0; i < formats_.size(); ++i) {
            // Puts a separator before each sample but the first. For formats with the extensions
            // a, b and c and " or " as `last`, the result is "'locales/fr/app.a',
            // 'locales/fr/app.b' or 'locales/fr/app.c'"; with one format `last` is not used.
            if (i != 0)
                samples += i + 1 == formats_.size() ? last : ", ";
            samples += fmt::format("'locales/{}/app.{}'", locale, format_info(formats_[i]).extension);
        }
        return samples;
    }

    // Leaves the name empty for `offered` to set, so that it is written only in the table. The
    // schema is turned into JSON text here, which means a temporary Schema may be passed. Without
    // one, the tool is declared as taking an object with no properties.
    llm::ToolDefinition tool(std::string_view description, const Schema& schema = {}) const {
        return {{}, std::string(description), to_compact_json(schema.object())};
    }

private:
    // Serves both as the ready-made `project` parameter and as the sign that the turn covers a
    // workspace.
    std::optional<Json> member_;
    // Holds at least one format and no format twice.
    std::vector<SourceFormat> formats_;
};

namespace {

// Gives a body that takes only a project the signature that the table expects. The body is a
// template argument, so each use is an ordinary function whose address can stand in a constexpr
// table. Arguments that the model sends anyway are dropped without an error.
template <ToolOutcome (*body)(const ProjectHandle&)>
ToolOutcome without_arguments(const ProjectHandle& project, const ToolArguments&) {
    return body(project);
}

// The catalog of supported locales does not depend on a project, so this adapter and the next one
// drop the scope and end in the same body, one for each signature.
ToolOutcome supported_locales(const ProjectHandle&, const ToolArguments& arguments) {
    return tool_list_supported_locales(arguments);
}

ToolOutcome supported_locales_in_workspace(const std::vector<NamedProjectHandle>&, const ToolArguments& arguments) {
    return tool_list_supported_locales(arguments);
}

// Reports on the members as a whole, so it ignores any arguments. The record of get_project_status
// pairs it with a body for one project.
ToolOutcome workspace_status(const std::vector<NamedProjectHandle>& members, const ToolArguments&) {
    return tool_get_workspace_status(members);
}

constexpr std::string_view kQueryDescription =
    "Optional case-insensitive filter on BCP 47 tag, English name, or native name (e.g. 'french', 'zh', 'arabic').";
constexpr std::string_view kAddLocaleParameter = "BCP 47 locale tag to add (e.g. 'fr', 'es-MX', 'ja', 'zh-Hans').";
constexpr std::string_view kLocaleFilterDescription = "Optional BCP 47 locale tag to filter files to a single locale.";
constexpr std::string_view kContentDescription = "Complete UTF-8 contents to write to the file.";

// The default is stated only in the description, as the schema carries no default value. The words
// "draft" and "needs_review" are thus to be asked for explicitly.
Json translation_states() {
    return array_of(one_of({"missing", "untranslated", "stale", "draft", "needs_review"}),
                    "Optional filter of translation states (defaults to missing, untranslated and stale).");
}

// Ends in `object()` because `array_of` takes finished JSON, not a Schema. One entry carries no
// locale: that is given once, beside the list of entries.
Json translation_entry() {
    return Schema()
        .add("key", typed("string"), true)
        .add("body", typed("string"), true)
        .add("comment", typed("string"), false)
        .add("file", typed("string"), false)
        .object();
}

// Only `term` is required, so a bare term is a valid item. The keys of `translations` are left
// open by `text_map`.
Json glossary_term() {
    return Schema()
        .add("term", typed("string"), true)
        .add("case_sensitive", typed("boolean"), false)
        .add("exact_match", typed("boolean"), false)
        .add("part_of_speech", typed("string"), false)
        .add("definition", typed("string"), false)
        .add("notes", typed("string"), false)
        .add("replacement", typed("string"), false)
        .add("translations", text_map(), false)
        .object();
}

// Each tool's whole story: adding a tool is one record here, its body and its label in en.ftl.
constexpr ToolDescriptor kTools[] = {
    {.name = "list_existing_locales",
     .label = {"ai-chat-tool-listed-locales"},
     .body = without_arguments<tool_list_existing_locales>,
     .in_workspace = InWorkspace::PerMember,
     .offer =
         [](const ToolForm& form) {
             // The pattern for a tool offered per member: `form.text` picks the wording, and
             // `form.parameters()` supplies `project` in a workspace and nothing in a single
             // project.
             return form.tool(
                 form.text("List the source locale, all locales currently configured in tarvelin.toml, display names, "
                           "and how many source files exist for each locale.",
                           "List the source locale, all locales currently configured in a workspace project's "
                           "tarvelin.toml, display names, and how many source files exist for each locale."),
                 form.parameters());
         }},
    {.name = "list_supported_locales",
     .label = {"ai-chat-tool-listed-supported", "query", true},
     .body = supported_locales,
     .in_workspace = InWorkspace::WholeWorkspace,
     .workspace_body = supported_locales_in_workspace,
     .offer =
         [](const ToolForm& form) {
             // Starts from a plain Schema rather than `form.parameters()`, since the answer is the
             // same for the whole workspace and naming a member would have no meaning.
             return form.tool(
                 "List the curated catalog of standard BCP 47 locales supported by Tarvelin (tag, English "
                 "name, native name, RTL flag). Pass an optional substring `query` to filter by tag or name.",
                 Schema().add("query", typed("string", kQueryDescription), false));
         }},
    {.name = "add_locale",
     .label = {"ai-chat-tool-added-locale", "locale"},
     .body = tool_add_locale,
     .effect = ToolEffect::FileWritten,
     .in_workspace = InWorkspace::PerMember,
     .offer =
         [](const ToolForm& form) {
             // In a workspace the required list becomes ["project", "locale"]; in a single project
             // it is just ["locale"].
             return form.tool(
                 form.text("Add a new canonical BCP 47 locale to tarvelin.toml and scaffold its directory matching the "
                           "project's source layout. Validated against the IANA Language Subtag Registry.",
                           "Add a new canonical BCP 47 locale to a workspace project's tarvelin.toml and scaffold its "
                           "directory matching that project's source layout."),
                 form.parameters().add("locale", typed("string", kAddLocaleParameter), true));
         }},
    {.name = "list_source_files",
     .label = {"ai-chat-tool-listed-files"},
     .body = tool_list_source_files,
     .in_workspace = InWorkspace::PerMember,
     .offer =
         [](const ToolForm& form) {
             // The filter is optional, so in a single project this tool has no required
             // parameters, while in a workspace `project` is still required.
             return form.tool(
                 form.text("List the project's source format, source_dir, configured build targets, and relative paths "
                           "of localization source files grouped by locale.",
                           "List a workspace project's source format, source_dir, configured build targets, and "
                           "relative paths of localization source files grouped by locale."),
                 form.parameters().add("locale", typed("string", kLocaleFilterDescription), false));
         }},
    {.name = "read_source_file",
     .label = {"ai-chat-tool-read", "path"},
     .body = tool_read_source_file,
     .in_workspace = InWorkspace::PerMember,
     .offer =
         [](const ToolForm& form) {
             // Joins the samples with ", " throughout because "or 'tarvelin.toml'" ends the list.
             // A single project with the extension mf2 gives "(e.g. 'locales/en/app.mf2' or
             // 'tarvelin.toml')".
             const std::string path =
                 fmt::format("Path relative to {} (e.g. {} or 'tarvelin.toml').",
                             form.text("project root", "the targeted project root"), form.sample_files("en", ", "));
             return form.tool(
                 form.text("Read the UTF-8 contents of a localization source file or tarvelin.toml using a path "
                           "relative to the project root.",
                           "Read the UTF-8 contents of a localization source file or tarvelin.toml inside a workspace "
                           "project using a path relative to that project's root."),
                 form.parameters().add("path", typed("string", path), true));
         }},
    {.name = "write_source_file",
     .label = {"ai-chat-tool-wrote", "path"},
     .body = tool_write_source_file,
     .effect = ToolEffect::FileWritten,
     .in_workspace = InWorkspace::PerMember,
     .offer =
         [](const ToolForm& form) {
             // Uses a condition instead of `form.text` because only the wording for a single
             // project names an extension. In a workspace `extension()` would give the first of
             // possibly several formats, which may not be the one of the member addressed. The
             // first branch is made a std::string to match the type that fmt::format returns.
             const std::string description =
                 form.in_workspace()
                     ? std::string("Create or overwrite a localization source file inside a workspace project's "
                                   "source_dir (or its tarvelin.toml) using a path relative to that project's root. "
                                   "Always follow up with compile_project for that project to verify zero errors.")
                     : fmt::format("Create or overwrite a localization source file (.{} inside source_dir) or "
                                   "tarvelin.toml using a path relative to the project root. Writes are auto-applied "
                                   "immediately; always follow up with compile_project to verify there are no errors.",
                                   form.extension());
             // Here the samples are the whole list, so the last one is joined with " or ", unlike
             // in read_source_file.
             const std::string path =
                 fmt::format("Path relative to {} (e.g. {}).", form.text("project root", "the targeted project root"),
                             form.sample_files("fr", " or "));
             // Both parameters are required: the content replaces the whole file, so there is no
             // form of the call that sends only a part.
             return form.tool(description, form.parameters()
                                               .add("path", typed("string", path), true)
                                               .add("content", typed("string", kContentDescription), true));
         }},
    {.name = "compile_project",
     .label = {"ai-chat-tool-compiling"},
     .body = without_arguments<tool_compile_project>,
     .effect = ToolEffect::Compiled,
     .in_workspace = InWorkspace::PerMember,
     .offer =
         [](const ToolForm& form) {
             // Takes nothing but the member, which is why its body goes through
             // `without_arguments`.
             return form.tool(
                 form.text(
                     "Compile the Tarvelin project from its source files, write build outputs when there are zero "
                     "errors, and return structured compiler errors and warnings so you can fix any issues and "
                     "re-verify.",
                     "Compile a workspace project from its source files, write build outputs when there are zero "
                     "errors, and return structured compiler errors and warnings."),
                 form.parameters());
         }},
    {.name = "get_project_status",
     .label = {"ai-chat-tool-checked-status"},
     .body = without_arguments<tool_get_project_status>,
     .in_workspace = InWorkspace::WholeOrMember,
     .workspace_body = workspace_status,
     .offer =
         [](const ToolForm& form) {
             // The two scopes differ in their parameters as well as their wording, so they are
             // built separately. A single project has nothing to choose and declares no
             // parameters.
             if (!form.in_workspace())
                 return form.tool("Return translation and compile status statistics for the project (completion "
                                  "percentage, total messages, translated, missing, untranslated, extra and duplicate "
                                  "counts, per-locale breakdown and compiler error/warning counts). Use this to check "
                                  "progress and iterate until target criteria are met.");
             // Cannot use `form.parameters()`, which would make `project` required: leaving it out
             // is how the model asks for the totals of the workspace. This version of the
             // parameter also lists no member names, so they reach the model through the enum of
             // the tools offered per member.
             return form.tool(
                 "Return translation and compile status statistics for the entire workspace (aggregated totals plus "
                 "every member project) or for a single member project when `project` is specified. Includes "
                 "completion percentage, total messages, translated, missing, untranslated, extra and duplicate "
                 "counts, "
                 "per-locale breakdown and compiler error/warning counts. Use this to iterate until target criteria "
                 "are "
                 "met.",
                 Schema().add("project",
                              typed("string",
                                    "Optional workspace member project name. Omit to return aggregated status "
                                    "for the entire workspace and all member projects."),
                              false));
         }},
    {.name = "get_translation_diff",
     .label = {"ai-chat-tool-computed-diff", "locale"},
     .body = tool_get_translation_diff,
     .offer =
         [](const ToolForm& form) {
             // Neither the wording nor the parameters depend on the form here, and the same holds
             // for the tools below. Offering one of them per member would also mean starting its
             // parameters from `form.parameters()`, or the model could not say which project it
             // means.
             return form.tool(
                 "Return only the keys in a target locale that need translation attention (missing, untranslated or "
                 "stale) along with old vs. new source text, current target text, translator comments, unresolved "
                 "annotations and Translation Memory suggestions. Prefer this over read_source_file for token "
                 "efficiency.",
                 Schema()
                     .add("locale", typed("string", "Target BCP 47 locale tag (e.g. 'fr', 'id')."), true)
                     .add("states", translation_states(), false)
                     .add("limit", typed("integer", "Maximum number of diff items to return (default 50)."), false)
                     .add("offset", typed("integer", "Pagination offset (default 0)."), false));
         }},
    {.name = "upsert_translations",
     .label = {"ai-chat-tool-updated-translations", "locale"},
     .body = tool_upsert_translations,
     .effect = ToolEffect::FileWritten,
     .offer =
         [](const ToolForm& form) {
             // One call covers one locale and any number of entries; changing several locales
             // takes a call for each.
             return form.tool(
                 "Update or insert specific translation keys in a target locale directly in the Lattiq + SQLite "
                 "translation store and materialize the affected on-disk files. Prefer this over write_source_file to "
                 "avoid rewriting entire files. Always follow up with compile_project to verify zero errors.",
                 Schema()
                     .add("locale", typed("string", "Target BCP 47 locale tag."), true)
                     .add("entries", array_of(translation_entry()), true));
         }},
    {.name = "search_translation_memory",
     .label = {"ai-chat-tool-searched-memory"},
     .body = tool_search_tm,
     .offer =
         [](const ToolForm& form) {
             // The source locale is not a parameter, since the search starts from the project's
             // own; `locale` is the target.
             return form.tool("Search the cross-project Translation Memory (exact and fuzzy FTS5) for existing "
                              "translations from the project's source locale into a target locale.",
                              Schema()
                                  .add("locale", typed("string"), true)
                                  .add("query", typed("string"), true)
                                  .add("limit", typed("integer"), false));
         }},
    {.name = "search_project",
     .label = {"ai-chat-tool-searched-project"},
     .body = tool_search_project,
     .offer =
         [](const ToolForm& form) {
             // Only `query` is required; `doc_type` takes a single word from the enum, so one call
             // filters by one type or by none.
             return form.tool(
                 "Fuzzy-search across all project messages, terms, attributes, comments and annotations with optional "
                 "locale and type filtering.",
                 Schema()
                     .add("query", typed("string"), true)
                     .add("locale", typed("string"), false)
                     .add("doc_type",
                          one_of({"message", "term", "attribute", "comment", "resource_comment", "annotation"}), false)
                     .add("limit", typed("integer"), false));
         }},
    {.name = "list_annotations",
     .label = {"ai-chat-tool-listed-annotations"},
     .body = tool_list_annotations,
     .offer =
         [](const ToolForm& form) {
             // All three filters are optional, so the schema has no `required` key and an empty
             // object is a valid call.
             return form.tool("List review comments and translator annotations for the project, optionally filtered by "
                              "key, locale or unresolved status.",
                              Schema()
                                  .add("key", typed("string"), false)
                                  .add("locale", typed("string"), false)
                                  .add("only_unresolved", typed("boolean"), false));
         }},
    {.name = "add_annotation",
     .label = {"ai-chat-tool-added-annotation"},
     .body = tool_add_annotation,
     .offer =
         [](const ToolForm& form) {
             // The properties read key, locale, body, while the required list is ["key", "body"]:
             // an optional parameter may stand between required ones without changing their order.
             return form.tool(
                 "Attach a review comment or note to a message key (recorded in Lattiq and indexed for search).",
                 Schema()
                     .add("key", typed("string"), true)
                     .add("locale", typed("string"), false)
                     .add("body", typed("string"), true));
         }},
    {.name = "list_glossaries",
     .label = {"ai-chat-tool-listed-glossaries"},
     .body = without_arguments<tool_list_glossaries>,
     .offer =
         [](const ToolForm& form) {
             // Relies on the default Schema, so the tool is declared with an empty set of
             // properties.
             return form.tool("List all active CAT glossaries for this project (Protected Terms, Terminology and "
                              "Forbidden Terms, both project-scoped and global).");
         }},
    {.name = "get_glossary_terms",
     .label = {"ai-chat-tool-loaded-terms"},
     .body = tool_get_glossary_terms,
     .offer =
         [](const ToolForm& form) {
             // Terms are read from one glossary per call, named by its id as a string and not by
             // its name.
             return form.tool("Read terms and translations from a glossary by `glossary_id`, optionally filtered by "
                              "substring `query`.",
                              Schema().add("glossary_id", typed("string"), true).add("query", typed("string"), false));
         }},
    {.name = "create_glossary",
     .label = {"ai-chat-tool-created-glossary"},
     .body = tool_create_glossary,
     .effect = ToolEffect::FileWritten,
     .offer =
         [](const ToolForm& form) {
             // The three kinds appear in the description and in the enum, so a new kind has to be
             // added in both places.
             return form.tool(
                 "Create a new CAT glossary (`protected`, `terminology` or `forbidden`) backed by Lattiq + "
                 "SQLite and attach it to this project.",
                 Schema()
                     .add("name", typed("string"), true)
                     .add("kind", one_of({"protected", "terminology", "forbidden"}), true)
                     .add("description", typed("string"), false)
                     .add("is_global", typed("boolean"), false));
         }},
    {.name = "upsert_glossary_terms",
     .label = {"ai-chat-tool-updated-terms"},
     .body = tool_upsert_glossary_terms,
     .effect = ToolEffect::FileWritten,
     .offer =
         [](const ToolForm& form) {
             // The items are objects built by `glossary_term`, so one call can carry terms with
             // and without translations.
             return form.tool(
                 "Add or update terms (and optional per-locale translations, definitions or replacements) in a "
                 "glossary.",
                 Schema().add("glossary_id", typed("string"), true).add("terms", array_of(glossary_term()), true));
         }},
    {.name = "delete_glossary_terms",
     .label = {"ai-chat-tool-removed-terms"},
     .body = tool_delete_glossary_terms,
     .effect = ToolEffect::FileWritten,
     .offer =
         [](const ToolForm& form) {
             // Here `terms` is a list of plain strings, not of objects as in
             // upsert_glossary_terms, because the text alone picks the term.
             return form.tool(
                 "Delete one or more terms by exact term text from a glossary.",
                 Schema().add("glossary_id", typed("string"), true).add("terms", array_of(typed("string")), true));
         }},
};

// Returns the definitions in table order, so moving a record changes the order in which the model
// sees the tools.
std::vector<llm::ToolDefinition> offered(const ToolForm& form) {
    std::vector<llm::ToolDefinition> tools;
    for (const ToolDescriptor& descriptor : kTools) {
        // The test applies in a workspace only; a single project is offered every record of the
        // table.
        if (form.in_workspace() && descriptor.in_workspace == InWorkspace::NotOffered)
            continue;
        llm::ToolDefinition tool = descriptor.offer(form);
        // Taking the name from the record keeps the name the model calls equal to the one that
        // `find_tool` looks up.
        tool.name = descriptor.name;
        tools.push_back(std::move(tool));
    }
    return tools;
}

} // namespace

// The span refers to a constant with static lifetime, so callers may keep it.
std::span<const ToolDescriptor> tool_descriptors() {
    return kTools;
}

// Compares the exact name and returns null if no record has it, which callers must check before
// they use the result. A pointer that is returned stays valid for the life of the program.
const ToolDescriptor* find_tool(std::string_view name) {
    const auto found = std::ranges::find(kTools, name, &ToolDescriptor::name);
    return found == std::end(kTools) ? nullptr : &*found;
}

std::vector<llm::ToolDefinition> tool_definitions(SourceFormat format) {
    return offered(ToolForm(format));
}

// An empty list still gives the tools in their workspace form, with Mf2 as the format of the
// samples.
std::vector<llm::ToolDefinition> workspace_tool_definitions(const std::vector<NamedProjectHandle>& members) {
    return offered(ToolForm(members));
}

// Leaves out get_project_status, which is marked WholeOrMember because its `project` is optional.
// The views refer to string literals in the table and so do not expire.
std::vector<std::string_view> member_tool_names() {
    std::vector<std::string_view> names;
    for (const ToolDescriptor& descriptor : kTools) {
        if (descriptor.in_workspace == InWorkspace::PerMember)
            names.push_back(descriptor.name);
    }
    return names;
}

} // namespace tarvelin
