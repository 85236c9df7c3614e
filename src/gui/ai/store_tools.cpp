/*
 * Gives the assistant its tools over the translation store: the diff, saving translations,
 * searches and annotations. A tool checks its required arguments, then calls open_synced_store,
 * which loads the configuration, opens the database and brings it up to date with the files on
 * disk, and only then queries or changes it. Results return as JSON for the model with a summary
 * for the interface. Saving translations also writes source files, so their paths are judged once
 * before the store is opened and again by a check that the store calls. Two helpers serve other
 * tools and swallow their failures.
 */
#include "base/text.h"
#include "core/compile/discovery.h"
#include "core/config/config.h"
#include "core/status/protected_terms.h"
#include "core/storage/annotations/annotations.h"
#include "core/storage/assistant/store_json.h"
#include "core/storage/entries/entry_upsert.h"
#include "core/storage/entries/semantic_diff.h"
#include "core/storage/glossaries/glossary_digest.h"
#include "core/storage/memory/translation_memory.h"
#include "core/storage/projects/projects.h"
#include "core/storage/schema/store.h"
#include "core/storage/search/search.h"
#include "core/storage/sync/disk_sync.h"
#include "gui/ai/path_guard.h"
#include "gui/ai/synced_store.h"
#include "gui/ai/tool_bodies.h"
#include "gui/i18n/i18n.h"

#include <fmt/format.h>

#include <algorithm>

namespace tarvelin {
namespace {

// Copies the text so that the query or record owns it. Only an absent argument gives no value; an
// empty text stays an empty text.
std::optional<std::string> optional_text(const ToolArguments& arguments, std::string_view key) {
    const std::optional<std::string_view> found = arguments.text(key);
    return found ? std::optional<std::string>(*found) : std::nullopt;
}

/// The model names the locale and the files. An explicit file that the store could not use is refused here, in the
/// model's terms, where the store would quietly put the entry elsewhere.
Result<void, std::string> check_upsert_files(const ProjectHandle& project, const TarvelinConfig& config,
                                             std::string_view locale, const std::vector<EntryUpsert>& entries) {
    // Both sides are compared in canonical form, so a different spelling of the same locale is
    // found. From here on the configured spelling is used, so the folder follows the project's
    // configuration and not what the model typed.
    const auto configured = std::ranges::find_if(config.project.locales, [&](const std::string& tag) {
        return canonical_locale(tag) == canonical_locale(locale);
    });
    if (configured == config.project.locales.end())
        return fail(fmt::format("locale '{}' is not configured in tarvelin.toml", locale));

    const Result<LanguageId> id = parse_langid(*configured);
    if (!id)
        return fail(id.error().text());
    const Path folder = locale_folder(project.root, config.project, *id);
    for (const EntryUpsert& entry : entries) {
        // A blank text names no file, as null does, and as the store takes it.
        if (!entry.file || is_blank(*entry.file))
            continue;
        // The name is relative to the locale's folder, not to the project. With the folder
        // text/de, "ui/menu" is judged as text/de/ui/menu. It has to pass as a relative path
        // before it is joined, and the guard then judges the joined path. The first refusal ends
        // the whole check.
        TRY_ASSIGN(const Path relative, validate_relative_path(*entry.file));
        TRY(guard_source_file(project.root, config, folder / relative));
    }
    return {};
}

/// Every file the store is about to write for the model, derived ones such as a new key's fallback file too, must be
/// one that a write of the model's own would be allowed to make.
WriteCheck source_file_guard(const Path& root, const TarvelinConfig& config) {
    // Root and configuration are captured by value, because the returned function is called after
    // this one has ended. The guard's plain text is wrapped into the error type that the store
    // expects.
    return [root, config](const Path& file) -> Result<> {
        if (Result<void, std::string> allowed = guard_source_file(root, config, file); !allowed)
            return fail(TarvelinError::message(allowed.error()));
        return {};
    };
}

// Serves record types whose to_json cannot fail. Search hits have one that can, so
// tool_search_project builds its list itself. No records give an empty array and still a success.
ToolOutcome records_outcome(std::string_view key, const auto& records, std::string summary) {
    JsonArray items;
    for (const auto& record : records)
        items.push_back(to_json(record));
    JsonObject result;
    result.emplace(key, std::move(items));
    return success_outcome(result, std::move(summary));
}

} // namespace

std::string missing_parameter(std::string_view parameter) {
    return fmt::format("Missing required parameter `{}`", parameter);
}

Result<SyncedStore, std::string> open_synced_store(const ProjectHandle& project) {
    // The order matters: the sync needs both the configuration and the open store, and it yields
    // the project id by which the tools query. The three are returned together, so a tool works
    // with the same configuration that the sync used.
    Result<TarvelinConfig, std::string> config = load_tool_config(project);
    if (!config)
        return fail(std::move(config.error()));
    // A tool never creates the database: if it is missing, the call fails with a message.
    Result<TranslationStore> store = TranslationStore::open_default(TranslationStore::IfMissing::Fail);
    if (!store)
        return fail(fmt::format("Failed to open translation database: {}", store.error().text()));
    Result<SyncReport> synced = sync_project_from_disk(*store, project.boundary(), *config);
    if (!synced)
        return fail(fmt::format("Failed to sync project to database: {}", synced.error().text()));
    return SyncedStore{std::move(*config), std::move(*store), synced->project_id};
}

// Reads the store as it stands, without a sync. Any failure gives an empty matcher, so a caller
// cannot tell a missing database from a project without protected terms.
ProtectedTermMatcher protected_terms_of(const Path& root) {
    Result<TranslationStore> store = TranslationStore::open_default(TranslationStore::IfMissing::Fail);
    if (!store)
        return {};
    Result<ProtectedTermMatcher> matcher = protected_term_matcher_for_project(*store, root);
    return matcher ? std::move(*matcher) : ProtectedTermMatcher();
}

void sync_store_after_write(const ProjectHandle& project) {
    // Loaded again here, because the file just written may have been tarvelin.toml itself. If the
    // configuration or the store does not open, the sync is skipped without a word; the file is
    // already written, and the next tool that opens the store syncs anyway.
    Result<TarvelinConfig> config = TarvelinConfig::load(project.config_path);
    Result<TranslationStore> store = TranslationStore::open_default(TranslationStore::IfMissing::Fail);
    // Two writes within one tick share a modification time, so the written file is hashed whatever its time.
    if (config && store)
        (void)sync_project_from_disk(*store, project.boundary(), *config, ChangeCheck::Contents);
}

ToolOutcome tool_get_translation_diff(const ProjectHandle& project, const ToolArguments& arguments) {
    const std::optional<std::string_view> sent = arguments.text("locale");
    if (!sent)
        return error_outcome(t("ai-chat-tool-diff-failed"), missing_parameter("locale"));
    const std::string locale(trim(*sent));
    const std::string summary = tf("ai-chat-tool-computed-diff", {{"locale", locale}});
    Result<SyncedStore, std::string> synced = open_synced_store(project);
    if (!synced)
        return error_outcome(summary, std::move(synced.error()));

    // Without arguments the first 50 entries are asked for. To page on, the model sends an offset:
    // 50 with the default limit asks for the second page.
    SemanticDiffQuery query{.target_locale = locale,
                            .limit = arguments.count("limit").value_or(50),
                            .offset = arguments.count("offset").value_or(0)};
    if (const JsonArray* states = arguments.list("states")) {
        // Entries that are not strings or not known states are passed over without an error. If
        // none is left, the query has no states, just as when the argument is absent.
        for (const Json& state : *states) {
            if (!state.is_string())
                continue;
            if (const std::optional<TranslationStateKind> kind = parse_translation_state(state.get_string()))
                query.states.push_back(*kind);
        }
    }
    Result<SemanticDiffReport> report = compute_semantic_diff(synced->store, synced->project_id, query);
    if (!report)
        return error_outcome(summary, fmt::format("Failed to compute diff: {}", report.error().text()));
    // The summary stays general, while the counts go into a separate detail text, such as "3
    // missing, 0 untranslated, 1 stale".
    return success_outcome(to_json(*report), summary,
                           fmt::format("{} missing, {} untranslated, {} stale", report->missing_count,
                                       report->untranslated_count, report->stale_count));
}

ToolOutcome tool_upsert_translations(const ProjectHandle& project, const ToolArguments& arguments) {
    const std::optional<std::string_view> sent = arguments.text("locale");
    if (!sent)
        return error_outcome(t("ai-chat-tool-upsert-failed"), missing_parameter("locale"));
    // Trimmed once and owned here, so the file check, the batch, the message and the result all
    // use the same text.
    const std::string locale(trim(*sent));
    const std::string summary = tf("ai-chat-tool-updated-translations", {{"locale", locale}});
    // All entries are parsed before any is used, and an error from parsing refuses the call, so
    // nothing has been saved at that point.
    Result<std::vector<EntryUpsert>, std::string> entries = payload_items(arguments, "entries", entry_upsert_from_json);
    if (!entries)
        return error_outcome(summary, std::move(entries.error()));

    // Judged before the store is touched; a configuration that does not load fails the sync below.
    if (Result<TarvelinConfig> config = TarvelinConfig::load(project.config_path); config) {
        if (Result<void, std::string> allowed = check_upsert_files(project, *config, locale, *entries); !allowed)
            return error_outcome(summary, fmt::format("Failed to upsert translations: {}", allowed.error()));
    }
    Result<SyncedStore, std::string> synced = open_synced_store(project);
    if (!synced)
        return error_outcome(summary, std::move(synced.error()));
    // Taken before the entries are moved into the batch, where their number could no longer be
    // read from here. It is the number of entries sent, not of those that differ from what was
    // stored.
    const std::size_t count = entries->size();
    // The check in `may_write` uses the configuration that the sync loaded, which may be newer
    // than the one judged above. It also covers files that the store derives itself, which the
    // earlier check could not know, since that one sees only the names the model gave.
    const EntryBatch batch{.locale = locale,
                           .entries = std::move(*entries),
                           .origin = TranslationOrigin::Ai,
                           .author_label = std::string(kAssistantAuthor),
                           .message = fmt::format("AI updated {} key(s) in {}", count, locale),
                           .may_write = source_file_guard(project.root, synced->config),
                           .named_file_or_nothing = true};
    Result<std::vector<Path>> written = upsert_entries(synced->store, project.boundary(), synced->config, batch);
    if (!written)
        return error_outcome(summary, fmt::format("Failed to upsert translations: {}", written.error().text()));

    JsonArray files;
    // A path is shown relative to the project where it lies below the root, and whole otherwise.
    for (const Path& file : *written) {
        const std::optional<Path> below = path_below(file, project.root);
        files.emplace_back(display_rel_path(below && !below->empty() ? *below : file));
    }
    JsonObject result;
    result.emplace("ok", true);
    result.emplace("locale", locale);
    result.emplace("updated_count", count);
    result.emplace("materialized_files", std::move(files));
    // The effect has room for one file, so it names the first one written, or none when nothing
    // was; the full list is in the result under "materialized_files".
    return success_outcome(
        result, summary, fmt::format("{} key(s) saved", count),
        tool_effect::FileWritten{.config_path = project.config_path,
                                 .file = written->empty() ? std::nullopt : std::optional<Path>(written->front())});
}

ToolOutcome tool_search_tm(const ProjectHandle& project, const ToolArguments& arguments) {
    const std::string summary = t("ai-chat-tool-searched-memory");
    const std::optional<std::string_view> locale = arguments.text("locale");
    if (!locale)
        return error_outcome(summary, missing_parameter("locale"));
    const std::optional<std::string_view> query = arguments.text("query");
    if (!query)
        return error_outcome(summary, missing_parameter("query"));
    Result<SyncedStore, std::string> synced = open_synced_store(project);
    if (!synced)
        return error_outcome(summary, std::move(synced.error()));

    // The model chooses only the target locale. Source locale and format come from the
    // configuration just synced, so the lookup stays with the language pair and format of this
    // project.
    const TmScope scope{.source_locale = synced->config.project.source_locale,
                        .target_locale = std::string(trim(*locale)),
                        .source_format = synced->config.project.source_format};
    // Up to 10 suggestions are asked for unless the model sets a limit. Finding none is a success
    // with an empty list.
    Result<std::vector<TmSuggestion>> matches =
        lookup_tm_fuzzy(synced->store, scope, *query, arguments.count("limit").value_or(10));
    if (!matches)
        return error_outcome(summary, fmt::format("TM search failed: {}", matches.error().text()));
    return records_outcome("matches", *matches, summary);
}

ToolOutcome tool_search_project(const ProjectHandle& project, const ToolArguments& arguments) {
    const std::string summary = t("ai-chat-tool-searched-project");
    const std::optional<std::string_view> text = arguments.text("query");
    if (!text)
        return error_outcome(summary, missing_parameter("query"));
    // A type that the parser does not know leaves this filter unset, exactly as an absent one
    // does, so the search then covers all types instead of failing.
    const std::optional<std::string_view> doc_type = arguments.text("doc_type");
    SearchQuery query{.text = std::string(*text),
                      .locale = optional_text(arguments, "locale"),
                      .doc_type = doc_type ? parse_search_doc_type(*doc_type) : std::nullopt,
                      .limit = arguments.count("limit").value_or(25)};
    Result<SyncedStore, std::string> synced = open_synced_store(project);
    if (!synced)
        return error_outcome(summary, std::move(synced.error()));

    Result<std::vector<SearchHit>> hits = search_project(synced->store, synced->project_id, query);
    if (!hits)
        return error_outcome(summary, fmt::format("Search failed: {}", hits.error().text()));
    JsonArray items;
    for (const SearchHit& hit : *hits) {
        // Turning a hit into JSON can fail, and one failure discards the whole answer, so the
        // model never takes a partial list for a complete one.
        Result<Json> item = to_json(hit);
        if (!item)
            return error_outcome(summary, fmt::format("Search failed: {}", item.error().text()));
        items.push_back(std::move(*item));
    }
    JsonObject result;
    result.emplace("hits", std::move(items));
    return success_outcome(result, summary);
}

ToolOutcome tool_list_annotations(const ProjectHandle& project, const ToolArguments& arguments) {
    const std::string summary = t("ai-chat-tool-listed-annotations");
    // An absent key or locale sets no filter, so a call without arguments is valid and no
    // parameter is reported as missing.
    const AnnotationFilter filter{.entry_key = optional_text(arguments, "key"),
                                  .locale = optional_text(arguments, "locale"),
                                  .unresolved_only = arguments.flag("only_unresolved")};
    Result<SyncedStore, std::string> synced = open_synced_store(project);
    if (!synced)
        return error_outcome(summary, std::move(synced.error()));
    Result<std::vector<AnnotationRecord>> annotations = list_annotations(synced->store, synced->project_id, filter);
    if (!annotations)
        return error_outcome(summary, fmt::format("Failed to list annotations: {}", annotations.error().text()));
    return records_outcome("annotations", *annotations, summary);
}

ToolOutcome tool_add_annotation(const ProjectHandle& project, const ToolArguments& arguments) {
    const std::string summary = t("ai-chat-tool-added-annotation");
    const std::optional<std::string_view> key = arguments.text("key");
    if (!key)
        return error_outcome(summary, missing_parameter("key"));
    const std::optional<std::string_view> body = arguments.text("body");
    if (!body)
        return error_outcome(summary, missing_parameter("body"));
    Result<SyncedStore, std::string> synced = open_synced_store(project);
    if (!synced)
        return error_outcome(summary, std::move(synced.error()));

    // Adding needs the full project record, but the sync gives only its id, so the record is
    // loaded first. If that fails, the annotation is not attempted, and the error of either step
    // arrives at the one test below.
    Result<AnnotationRecord> added =
        load_project_by_id(synced->store, synced->project_id).and_then([&](const ProjectRecord& record) {
            // Signed with the same author label as the translations the assistant saves. An absent
            // locale is passed on as no locale rather than as an empty text.
            return add_annotation(synced->store, record,
                                  {.entry_key = std::string(*key),
                                   .body = std::string(*body),
                                   .locale = optional_text(arguments, "locale"),
                                   .author_label = std::string(kAssistantAuthor)});
        });
    if (!added)
        return error_outcome(summary, fmt::format("Failed to add annotation: {}", added.error().text()));
    // Answers with the record that add_annotation returned, not with the arguments sent.
    return success_outcome(to_json(*added), summary);
}

} // namespace tarvelin
