/*
 * Brings the messages of each target locale into line with the source locale's keys: what is
 * missing is added with the source's text, and what the source lacks is removed. `prepare` first
 * syncs the store from disk, checks the source files, and then compares stored entries to make a
 * plan for each locale. `plan_target_keys` returns only a summary of those plans, while
 * `sync_target_keys` prepares afresh, checks the removals against what was confirmed, and applies
 * each locale in its own transaction. The plans point into the entries held beside them, so the
 * prepared work must live until they are applied.
 */
#include "core/storage/sync/key_sync.h"

#include "base/files.h"
#include "core/compile/discovery.h"
#include "core/model/entry_codec.h"
#include "core/storage/documents/locale_document.h"
#include "core/storage/entries/entry_columns.h"
#include "core/storage/entries/entry_rows.h"
#include "core/storage/entries/entry_writes.h"
#include "core/storage/entries/state_refresh.h"
#include "core/storage/projects/projects.h"
#include "core/storage/sync/disk_sync.h"
#include "core/storage/sync/source_files.h"
#include "core/storage/sync/source_render.h"

#include <fmt/format.h>

#include <set>

namespace tarvelin {
namespace {

// One stored message, of the source or a target. `has_value` tells a message with text of its own
// from one that has only attributes, which matters wherever texts are counted or named.
struct SyncEntry {
    std::string key;
    std::string raw_body;
    OrderedMap<std::string, std::string> attributes;
    std::optional<std::string> comment;
    std::optional<std::string> rel_path;
    std::int64_t id = 0;
    std::optional<std::int64_t> file_id;
    bool has_value = false;
};

// The cached entry decides where it decodes against this body; without a cache, or where decoding
// fails, any non-empty body counts as a value.
bool has_value(const std::optional<sql::Blob>& ir_cache, std::string_view raw_body) {
    if (ir_cache) {
        if (auto entry = decode_message_entry_beside_row(*ir_cache, raw_body))
            return entry->value.has_value();
    }
    return !raw_body.empty();
}

// The left join keeps entries that belong to no file. With `by_file` these come first, then the
// files by path, and by id within each; the source is read this way, so keys to add are planned in
// that order.
Result<std::vector<SyncEntry>> collect_entries(sql::Database& database, std::int64_t project_id,
                                               std::string_view locale, bool by_file) {
    const std::string statement = fmt::format(
        "SELECT e.entry_key, e.raw_body, e.attributes_json, e.ir_cache, e.comment, f.rel_path, e.id, e.file_id "
        "FROM entries e LEFT JOIN source_files f ON f.id = e.file_id WHERE e.project_id = ?1 AND e.locale = ?2 "
        "AND e.entry_kind = 'message' ORDER BY {}",
        by_file ? "f.rel_path IS NOT NULL, f.rel_path, e.id" : "e.id");
    return database.query(statement, {project_id, locale}, [](sql::Row& row) {
        using enum EntryColumn;
        SyncEntry entry;
        entry.key = at(row, Key).text();
        entry.raw_body = at(row, RawBody).text();
        entry.attributes = attributes_from_json(at(row, Attributes).text_view());
        entry.has_value = has_value(at(row, IrCache).optional_blob(), entry.raw_body);
        entry.comment = at(row, Comment).optional_text();
        entry.rel_path = row.at("rel_path").optional_text();
        entry.id = row.at("id").integer();
        entry.file_id = at(row, FileId).optional_integer();
        return entry;
    });
}

struct LocalePlan {
    std::vector<EntryUpsert> to_add;
    // Points into the `targets` that the plan was made from, which must outlive it and not be
    // changed.
    std::vector<const SyncEntry*> to_remove;
    /// The attributes, as "id.attribute", that it drops from keys it keeps.
    std::vector<std::string> attributes_removed;
    // `added` and `removed` count texts, `new_keys` counts messages: a new key with a value and
    // two attributes adds 3 to `added` and 1 to `new_keys`.
    std::size_t added = 0;
    std::size_t removed = 0;
    std::size_t new_keys = 0;
};

// Two passes: the first walks the source for keys and attributes to add or drop, the second walks
// the targets for keys that the source never named. `unparsed` is given every key in the locale's
// files, and is consulted only for a key that has no stored entry.
LocalePlan plan_locale_key_sync(const std::vector<SyncEntry>& sources, const std::vector<SyncEntry>& targets,
                                const std::set<std::string>& unparsed) {
    StringMap<const SyncEntry*> by_key;
    // Should a key occur twice among the targets, the last one is compared.
    for (const SyncEntry& target : targets)
        by_key[target.key] = &target;
    std::set<std::string_view> source_keys;
    LocalePlan plan;
    for (const SyncEntry& source : sources) {
        source_keys.insert(source.key);
        const auto found = by_key.find(source.key);
        if (found == by_key.end()) {
            // A translation that does not parse is still the translator's.
            if (unparsed.contains(source.key))
                continue;
            // A new key takes the source's body, attributes and comment, but no path, as the
            // source's path is not the target's.
            plan.to_add.push_back({source.key, source.raw_body, source.attributes, source.comment, std::nullopt});
            plan.added += source.attributes.size() + (source.has_value ? 1 : 0);
            ++plan.new_keys;
            continue;
        }
        const SyncEntry& target = *found->second;
        // Starts from the target's attributes, so a translated one keeps its text and only missing
        // names are filled in from the source.
        OrderedMap<std::string, std::string> merged = target.attributes;
        std::size_t changes = 0;
        for (const auto& [name, text] : source.attributes) {
            if (!merged.contains(name)) {
                merged.emplace(name, text);
                ++plan.added;
                ++changes;
            }
        }
        // Keeps just the names that the source has. A target with `a` and `b` against a source
        // with `b` and `c` merges to all three and keeps `b` and `c`: one added, one removed, two
        // changes.
        OrderedMap<std::string, std::string> kept;
        for (const auto& [name, text] : merged) {
            if (source.attributes.contains(name))
                kept.emplace(name, text);
            else {
                plan.attributes_removed.push_back(fmt::format("{}.{}", target.key, name));
                ++plan.removed;
                ++changes;
            }
        }
        // Only a change in attributes queues a kept key for writing, and it goes with its own body
        // and path; a body that differs from the source's is a translation and queues nothing.
        if (changes > 0)
            plan.to_add.push_back({target.key, target.raw_body, std::move(kept), std::nullopt, target.rel_path});
    }
    // With no source entries this would plan the removal of every target, so the source files have
    // to be checked before planning.
    for (const SyncEntry& target : targets) {
        if (source_keys.contains(target.key))
            continue;
        plan.to_remove.push_back(&target);
        plan.removed += target.attributes.size() + (target.has_value ? 1 : 0);
    }
    return plan;
}

// Removes the messages from the locale's document, the search documents, the entry rows and the
// files' key lists, which must all agree. It opens no transaction itself, so the caller runs it
// inside one.
Result<> delete_locale_messages(TranslationStore& store, const ProjectRecord& project, std::string_view locale,
                                const std::vector<const SyncEntry*>& removals) {
    sql::Database& database = store.database();
    TRY_ASSIGN(LoadedLocaleDoc loaded, load_or_create_locale_doc(database, project.id, locale, project.source_format));
    // Grouped so that a file's key list is rewritten once, however many of its keys go. Entries
    // without a file are in no such list.
    std::map<std::int64_t, std::set<std::string>> by_file;
    for (const SyncEntry* entry : removals) {
        TRY(loaded.doc.delete_entry(EntryCollection::Messages, entry->key));
        TRY(delete_entry_search_docs(database, project.id, entry->id));
        TRY(database.execute("DELETE FROM entries WHERE id = ?1", {entry->id}));
        if (entry->file_id)
            by_file[*entry->file_id].insert(entry->key);
    }
    for (const auto& [file_id, keys] : by_file) {
        TRY_ASSIGN(const std::optional<std::string> order_json,
                   database.query_optional("SELECT entry_order_json FROM source_file_lists WHERE file_id = ?1",
                                           {file_id}, [](sql::Row& row) { return row.text(); }));
        // A file with no stored list has nothing to correct.
        if (!order_json)
            continue;
        std::vector<std::string> order = string_list_from_json(*order_json);
        std::erase_if(order, [&keys = keys](const std::string& key) { return keys.contains(key); });
        TRY(write_entry_order(database, file_id, order));
    }
    TRY(persist_locale_doc_commit(database, loaded, store.author(),
                                  fmt::format("Remove {} extraneous key(s) in {}", removals.size(), locale)));
    // Limited to the one locale whose entries changed.
    TRY(refresh_translation_states(database, project, std::set<std::string>{std::string(locale)}));
    return {};
}

/// The keys that the locale's files define, whether or not they parse.
Result<std::set<std::string>> keys_on_disk(const ProjectBoundary& boundary, const std::vector<Path>& files,
                                           SourceFormat format) {
    std::set<std::string> keys;
    for (const Path& file : files) {
        // A file that cannot be read fails the whole sync. Were it skipped, its keys would be
        // missing from the set, and the source's text could be planned for a key that the file
        // already defines.
        TRY_ASSIGN(const std::string text, boundary.read(file));
        for (const auto& [key, slice] : scan_raw_entries(text, format))
            keys.insert(key);
    }
    return keys;
}

/// Key sync trusts the source locale to say which keys exist; a source that does not read says nothing.
Result<> check_source_files(const ProjectBoundary& boundary, const ProjectRecord& project,
                            const std::vector<Path>& files) {
    if (files.empty())
        return fail(TarvelinError::storage(fmt::format(
            "the source locale {} has no source file; this project's keys were not synced", project.source_locale)));
    // Stops at the first file that fails to read or parse: keys lost to a syntax error would look
    // like keys deleted from the source, and be planned for removal in the targets.
    for (const Path& file : files) {
        TRY_ASSIGN(const std::string text, boundary.read_text(file));
        if (parse_disk_file(project.source_format, project.source_locale, display_path(file), text).has_syntax_error)
            return fail(TarvelinError::storage(
                fmt::format("{} has a syntax error; fix it before syncing keys", display_path(file))));
    }
    return {};
}

/// One target locale's entries and what the sync does to them; the plan points into the entries.
struct LocaleWork {
    std::string locale;
    std::vector<SyncEntry> targets;
    LocalePlan plan;
};

/// Every target locale's plan, from the files as they are now: the store reads them first.
struct ProjectWork {
    ProjectRecord project;
    Path source_dir;
    std::vector<LocaleWork> locales;

    /// What it removes is named as the status names a locale's texts, so that a confirmation covers each: a value by
    /// its key and an attribute as "id.attribute", those of a key it removes too.
    KeySyncPlan summary() const {
        // A removed message with a value and an attribute `title` gives two removals, `key` and
        // `key.title`; one without a value is named by its attributes alone. `added_keys` is
        // summed over the locales, so a key missing from two of them counts twice.
        KeySyncPlan plan;
        for (const LocaleWork& work : locales) {
            for (const SyncEntry* entry : work.plan.to_remove) {
                if (entry->has_value)
                    plan.removals.insert({work.locale, entry->key});
                for (const auto& [name, text] : entry->attributes)
                    plan.removals.insert({work.locale, fmt::format("{}.{}", entry->key, name)});
            }
            for (const std::string& attribute : work.plan.attributes_removed)
                plan.removals.insert({work.locale, attribute});
            plan.added_keys += work.plan.new_keys;
            plan.locales.insert(work.locale);
        }
        return plan;
    }
};

// The order matters: entries are collected only after the disk sync has updated the store, and
// after the source files have passed their check.
Result<ProjectWork> prepare(TranslationStore& store, const ProjectBoundary& boundary, const TarvelinConfig& config) {
    TRY(sync_project_from_disk(store, boundary, config, ChangeCheck::Contents));
    const Path& root = boundary.given_root();
    TRY_ASSIGN(ProjectRecord project, sync_project_config(store, root, config.project));
    TRY_ASSIGN(const DiscoveredSources sources, discover_source_files(boundary, config));
    StringMap<const std::vector<Path>*> files_of;
    // The map borrows the file lists from `sources`, which stays alive to the end of this
    // function.
    for (const auto& [locale, files] : sources)
        files_of[locale.tag()] = &files;
    // Static, so that a pointer to it can stand for the files of a locale that has none.
    static const std::vector<Path> kNoFiles;
    const auto files_for = [&](const std::string& locale) {
        const auto found = files_of.find(locale);
        return found == files_of.end() ? &kNoFiles : found->second;
    };
    TRY(check_source_files(boundary, project, *files_for(project.source_locale)));

    sql::Database& database = store.database();
    TRY_ASSIGN(const std::vector<SyncEntry> source_entries,
               collect_entries(database, project.id, project.source_locale, true));
    // Target locales come from discovery, so one that only the store knows gets no plan. The set
    // also gives them a fixed order.
    std::set<std::string> locales;
    for (const auto& [locale, files] : sources) {
        if (locale.tag() != project.source_locale)
            locales.insert(locale.tag());
    }
    // `project` is moved from here on; the code below reads `work.project`.
    ProjectWork work{std::move(project), root / config.project.source_dir, {}};
    work.locales.reserve(locales.size());
    for (const std::string& locale : locales) {
        TRY_ASSIGN(std::vector<SyncEntry> targets, collect_entries(database, work.project.id, locale, false));
        TRY_ASSIGN(const std::set<std::string> on_disk,
                   keys_on_disk(boundary, *files_for(locale), work.project.source_format));
        // The targets are put in their final owner before planning, because the plan keeps
        // pointers to them.
        LocaleWork& added = work.locales.emplace_back(LocaleWork{locale, std::move(targets), {}});
        added.plan = plan_locale_key_sync(source_entries, added.targets, on_disk);
        // Dropped attributes need no test of their own, since a key that loses one is also in
        // `to_add`. Locales with nothing to do appear in neither the summary nor the report.
        if (added.plan.to_add.empty() && added.plan.to_remove.empty())
            work.locales.pop_back();
    }
    return work;
}

} // namespace

// Applies none of the planned changes, but is not read-only: `prepare` syncs the store with the
// files and the project's configuration.
Result<KeySyncPlan> plan_target_keys(TranslationStore& store, const ProjectBoundary& boundary,
                                     const TarvelinConfig& config) {
    TRY_ASSIGN(const ProjectWork work, prepare(store, boundary, config));
    return work.summary();
}

// `confirmed` may be null, and then nothing is checked. Otherwise the removals are worked out
// again from the present files, as they may have changed since they were confirmed.
Result<SyncTargetKeysReport> sync_target_keys(TranslationStore& store, const ProjectBoundary& boundary,
                                              const TarvelinConfig& config, const std::set<LocaleKey>* confirmed) {
    TRY_ASSIGN(const ProjectWork work, prepare(store, boundary, config));
    SyncTargetKeysReport report;
    if (confirmed) {
        KeySyncPlan now = work.summary();
        // Every removal must have been confirmed, while confirmed ones that are no longer needed
        // do no harm: confirming `a` and `b` covers `a` alone, but not `a` and `c`. In that case
        // the new plan is returned before any of it is applied. Additions need no confirmation.
        if (!std::ranges::includes(*confirmed, now.removals)) {
            report.unconfirmed = std::move(now);
            return report;
        }
    }
    sql::Database& database = store.database();
    const ProjectRecord& project = work.project;
    // A failure ends the loop with an error, but locales handled before it have had their own
    // transactions and are not undone.
    for (const LocaleWork& locale_work : work.locales) {
        const std::string& locale = locale_work.locale;
        const LocalePlan& plan = locale_work.plan;
        TRY_ASSIGN(std::vector<Path> written, store.transaction([&]() -> Result<std::vector<Path>> {
            std::set<std::string> removed;
            if (!plan.to_remove.empty()) {
                // Deletions come before additions, and the deleted keys are collected for
                // whichever call below writes the locale's files.
                TRY(delete_locale_messages(store, project, locale, plan.to_remove));
                for (const SyncEntry* entry : plan.to_remove)
                    removed.insert(entry->key);
            }
            // With nothing to add there are no entries to write, but the files must still be
            // written out without the removed keys.
            if (plan.to_add.empty())
                return materialize_locale(database, boundary, project, work.source_dir, locale, removed);
            return write_locale_entries(
                store, boundary, project, work.source_dir,
                {locale, plan.to_add, TranslationOrigin::Human, std::nullopt, "Sync missing keys"}, removed);
        }));
        // Counted only once the locale's transaction has succeeded.
        report.added += plan.added;
        report.removed += plan.removed;
        report.locales.push_back(locale);
        report.written_files.insert(report.written_files.end(), written.begin(), written.end());
    }
    return report;
}

} // namespace tarvelin
