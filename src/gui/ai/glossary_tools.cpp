#include "core/storage/glossaries/glossaries.h"
#include "core/storage/glossaries/glossary_json.h"
#include "core/storage/glossaries/glossary_terms.h"
#include "gui/ai/synced_store.h"
#include "gui/ai/tool_bodies.h"
#include "gui/i18n/i18n.h"

#include <fmt/format.h>

namespace tarvelin {
namespace {

ToolUiEffect glossary_changed(const ProjectHandle& project) {
    // The window reloads the project, whose tree lists its glossaries, and compiles it with the new terms.
    return tool_effect::FileWritten{.config_path = project.config_path, .file = std::nullopt};
}

constexpr std::string_view kAwaitingConsent =
    "The user is asked to confirm this, since a global glossary applies in every project; nothing is written until "
    "they agree.";

/// The glossary, when it is global: its terms change only once the user agrees.
Result<std::optional<GlossaryRecord>, std::string> global_glossary(TranslationStore& store, std::string_view id) {
    Result<std::optional<GlossaryRecord>> found = get_glossary(store, id);
    if (!found)
        return fail(fmt::format("Failed to load glossary: {}", found.error().text()));
    if (!*found || !(*found)->is_global)
        return std::optional<GlossaryRecord>();
    return std::move(*found);
}

ToolOutcome asked_outcome(const ProjectHandle& project, const GlossaryRecord& glossary, std::string summary,
                          tool_effect::GlobalGlossaryAsked asked) {
    asked.config_path = project.config_path;
    asked.glossary_id = glossary.id;
    asked.glossary_name = glossary.name;
    JsonObject result;
    result.emplace("ok", true);
    result.emplace("glossary_id", glossary.id);
    result.emplace("awaiting_user_consent", kAwaitingConsent);
    return success_outcome(result, std::move(summary), std::string(kAwaitingConsent), std::move(asked));
}

} // namespace

ToolOutcome tool_list_glossaries(const ProjectHandle& project) {
    const std::string summary = t("ai-chat-tool-listed-glossaries");
    Result<SyncedStore, std::string> synced = open_synced_store(project);
    if (!synced)
        return error_outcome(summary, std::move(synced.error()));
    Result<std::vector<GlossaryRecord>> glossaries = list_glossaries_for_project(synced->store, synced->project_id);
    if (!glossaries)
        return error_outcome(summary, fmt::format("Failed to list glossaries: {}", glossaries.error().text()));
    JsonArray items;
    for (const GlossaryRecord& glossary : *glossaries)
        items.push_back(to_json(glossary));
    JsonObject result;
    result.emplace("glossaries", std::move(items));
    return success_outcome(result, summary, fmt::format("{} glossaries", glossaries->size()));
}

ToolOutcome tool_get_glossary_terms(const ProjectHandle& project, const ToolArguments& arguments) {
    const std::string summary = t("ai-chat-tool-loaded-terms");
    const std::optional<std::string_view> id = arguments.text("glossary_id");
    if (!id)
        return error_outcome(summary, missing_parameter("glossary_id"));
    const std::string_view query = arguments.text("query").value_or("");
    Result<SyncedStore, std::string> synced = open_synced_store(project);
    if (!synced)
        return error_outcome(summary, std::move(synced.error()));
    Result<std::vector<GlossaryTermRecord>> terms = list_glossary_terms(synced->store, *id, query);
    if (!terms)
        return error_outcome(summary, fmt::format("Failed to load glossary terms: {}", terms.error().text()));
    JsonArray items;
    for (const GlossaryTermRecord& term : *terms)
        items.push_back(to_json(term));
    JsonObject result;
    result.emplace("glossary_id", *id);
    result.emplace("terms", std::move(items));
    return success_outcome(result, summary, fmt::format("{} terms", terms->size()));
}

ToolOutcome tool_create_glossary(const ProjectHandle& project, const ToolArguments& arguments) {
    const std::string summary = t("ai-chat-tool-created-glossary");
    const std::optional<std::string_view> name = arguments.text("name");
    if (!name)
        return error_outcome(summary, missing_parameter("name"));
    const std::string_view kind_text = arguments.text("kind").value_or("protected");
    const std::optional<GlossaryKind> kind = parse_glossary_kind(kind_text);
    if (!kind)
        return error_outcome(summary, fmt::format("Invalid glossary kind '{}'", kind_text));
    const std::optional<std::string_view> description = arguments.text("description");
    Result<SyncedStore, std::string> synced = open_synced_store(project);
    if (!synced)
        return error_outcome(summary, std::move(synced.error()));

    // A glossary of the project's until the user agrees that it applies in every project.
    Result<GlossaryRecord> created = create_glossary(
        synced->store, {.name = std::string(*name),
                        .kind = *kind,
                        .source_locale = synced->config.project.source_locale,
                        .description = description ? std::optional<std::string>(*description) : std::nullopt,
                        .is_global = false,
                        .project_id = synced->project_id});
    if (!created)
        return error_outcome(summary, fmt::format("Failed to create glossary: {}", created.error().text()));
    if (arguments.flag("is_global")) {
        Json result = to_json(*created);
        result.as_object().emplace("awaiting_user_consent", kAwaitingConsent);
        return success_outcome(result, summary, created->name,
                               tool_effect::GlobalGlossaryAsked{.config_path = project.config_path,
                                                                .glossary_id = created->id,
                                                                .glossary_name = created->name,
                                                                .make_global = true});
    }
    return success_outcome(to_json(*created), summary, created->name, glossary_changed(project));
}

ToolOutcome tool_upsert_glossary_terms(const ProjectHandle& project, const ToolArguments& arguments) {
    const std::string summary = t("ai-chat-tool-updated-terms");
    const std::optional<std::string_view> id = arguments.text("glossary_id");
    if (!id)
        return error_outcome(summary, missing_parameter("glossary_id"));
    Result<std::vector<GlossaryTermUpsert>, std::string> terms =
        payload_items(arguments, "terms", glossary_term_from_json);
    if (!terms)
        return error_outcome(summary, std::move(terms.error()));
    Result<SyncedStore, std::string> synced = open_synced_store(project);
    if (!synced)
        return error_outcome(summary, std::move(synced.error()));

    Result<std::optional<GlossaryRecord>, std::string> global = global_glossary(synced->store, *id);
    if (!global)
        return error_outcome(summary, std::move(global.error()));
    if (*global)
        return asked_outcome(project, **global, summary, {.upserts = std::move(*terms)});
    Result<std::vector<GlossaryTermRecord>> saved =
        upsert_glossary_terms(synced->store, *id, *terms, std::string(kAssistantAuthor));
    if (!saved)
        return error_outcome(summary, fmt::format("Failed to save glossary terms: {}", saved.error().text()));
    JsonObject result;
    result.emplace("ok", true);
    result.emplace("glossary_id", *id);
    result.emplace("saved_count", saved->size());
    return success_outcome(result, summary, fmt::format("{} term(s) saved", saved->size()), glossary_changed(project));
}

ToolOutcome tool_delete_glossary_terms(const ProjectHandle& project, const ToolArguments& arguments) {
    const std::string summary = t("ai-chat-tool-removed-terms");
    const std::optional<std::string_view> id = arguments.text("glossary_id");
    if (!id)
        return error_outcome(summary, missing_parameter("glossary_id"));
    std::vector<std::string> texts;
    if (const JsonArray* terms = arguments.list("terms")) {
        for (const Json& term : *terms) {
            if (term.is_string())
                texts.emplace_back(term.get_string());
        }
    }
    Result<SyncedStore, std::string> synced = open_synced_store(project);
    if (!synced)
        return error_outcome(summary, std::move(synced.error()));

    Result<std::optional<GlossaryRecord>, std::string> global = global_glossary(synced->store, *id);
    if (!global)
        return error_outcome(summary, std::move(global.error()));
    if (*global)
        return asked_outcome(project, **global, summary, {.deletions = std::move(texts)});
    Result<std::size_t> deleted = delete_glossary_terms(synced->store, *id, texts, std::string(kAssistantAuthor));
    if (!deleted)
        return error_outcome(summary, fmt::format("Failed to delete glossary terms: {}", deleted.error().text()));
    JsonObject result;
    result.emplace("ok", true);
    result.emplace("deleted_count", *deleted);
    return success_outcome(result, summary, fmt::format("{} removed", *deleted), glossary_changed(project));
}

} // namespace tarvelin
