/*
 * Finds translations that differ from a source text which is exactly a protected term, and writes
 * the source text over them. Planning mirrors the files into the store, collects the protected
 * values and attributes of the source locale, and compares every other locale's entries with them
 * by pattern hash. The plan holds the ready updates per locale and the set of places they touch.
 * One public function returns that set for confirmation, the other computes a fresh plan, narrows
 * it to what was confirmed and writes it locale by locale.
 */
#include "core/storage/glossaries/term_enforcement.h"

#include "base/text.h"
#include "core/model/entry_codec.h"
#include "core/status/fingerprint.h"
#include "core/status/pattern_text.h"
#include "core/storage/entries/entry_columns.h"
#include "core/storage/entries/entry_rows.h"
#include "core/storage/entries/entry_writes.h"
#include "core/storage/glossaries/glossary_digest.h"
#include "core/storage/projects/projects.h"
#include "core/storage/sync/disk_sync.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace tarvelin {
namespace {

// The hash of the parsed pattern decides whether a translation differs, while the raw text is what
// gets written in its place.
struct ProtectedAttribute {
    std::string raw_text;
    std::uint64_t hash = 0;
};

// An empty `value_hash` means that the value is not a protected term. `raw_body` is filled in
// either way, so the hash must be tested before the body is used. `attributes` holds the protected
// ones alone.
struct SourceProtectedEntry {
    std::optional<std::uint64_t> value_hash;
    std::string raw_body;
    OrderedMap<std::string, ProtectedAttribute> attributes;
};

// The raw texts are what an update writes back, and `message` is the parsed form used for
// comparing. It is empty if the row has no cached form or the cache does not decode.
struct EntryRow {
    std::string key;
    std::string raw_body;
    OrderedMap<std::string, std::string> attributes;
    std::optional<MessageEntry> message;
    std::optional<std::string> rel_path;
};

std::optional<MessageEntry> decoded(const std::optional<sql::Blob>& ir_cache, std::string_view raw_body) {
    if (!ir_cache)
        return std::nullopt;
    auto entry = decode_message_entry_beside_row(*ir_cache, raw_body);
    return entry ? std::optional(std::move(*entry)) : std::nullopt;
}

// The whole text has to be the term: a sentence that merely contains one is not protected. A
// pattern for which `exact_plain_text` gives no text never counts.
bool is_protected(const Pattern& pattern, const ProtectedTermMatcher& matcher) {
    const std::optional<std::string> text = exact_plain_text(pattern);
    return text && matcher.is_exact_match(*text);
}

// A pattern without elements counts as blank too, since `all_of` holds for an empty range. Any
// element other than text makes the value count as filled.
bool is_blank_value(const Pattern& pattern) {
    return std::ranges::all_of(pattern.elements, [](const PatternElement& element) {
        const auto* text = std::get_if<Text>(&element);
        return text && is_blank(text->text);
    });
}

// The left join keeps entries that belong to no source file; their `rel_path` is empty.
Result<std::vector<EntryRow>> read_rows(sql::Database& database, std::int64_t project_id, std::string_view locale) {
    return database.query("SELECT e.entry_key, e.raw_body, e.attributes_json, e.ir_cache, f.rel_path FROM entries e "
                          "LEFT JOIN source_files f ON f.id = e.file_id WHERE e.project_id = ?1 AND e.locale = ?2 "
                          "AND e.entry_kind = 'message' ORDER BY e.id",
                          {project_id, locale}, [](sql::Row& row) {
                              using enum EntryColumn;
                              EntryRow entry;
                              entry.key = at(row, Key).text();
                              entry.raw_body = at(row, RawBody).text();
                              entry.attributes = attributes_from_json(at(row, Attributes).text_view());
                              // Decoding checks the cache beside the raw body, so `raw_body` has
                              // to be filled in before this line.
                              entry.message = decoded(at(row, IrCache).optional_blob(), entry.raw_body);
                              entry.rel_path = row.at("rel_path").optional_text();
                              return entry;
                          });
}

StringMap<SourceProtectedEntry> collect_source_protected_entries(const std::vector<EntryRow>& rows,
                                                                 const ProtectedTermMatcher& matcher) {
    StringMap<SourceProtectedEntry> entries;
    for (const EntryRow& row : rows) {
        // Without a parsed message there is nothing to match against the terms, so such a source
        // entry protects nothing.
        if (!row.message)
            continue;
        SourceProtectedEntry entry{.raw_body = row.raw_body};
        if (row.message->value && is_protected(*row.message->value, matcher))
            entry.value_hash = hash_pattern(*row.message->value);
        for (const auto& [name, pattern] : row.message->attributes) {
            // An attribute needs both forms, the parsed one to match and hash, the raw one to
            // copy. If the row lacks the raw text, it is left out.
            const auto raw = row.attributes.find(name);
            if (raw != row.attributes.end() && is_protected(pattern, matcher))
                entry.attributes.emplace(name, ProtectedAttribute{raw->second, hash_pattern(pattern)});
        }
        // Entries with nothing protected are dropped, so an empty map tells `plan_reverts` that
        // there is no work.
        if (entry.value_hash || !entry.attributes.empty())
            entries.emplace(row.key, std::move(entry));
    }
    return entries;
}

/// Whether the confirmation, if any, named this locale's value or attribute.
bool named(const std::set<LocaleKey>* confirmed, const LocaleKey& item) {
    return !confirmed || confirmed->contains(item);
}

std::size_t build_update(const std::string& locale, const EntryRow& target, const SourceProtectedEntry& source,
                         const std::set<LocaleKey>* confirmed, std::set<LocaleKey>& reverts,
                         std::vector<EntryUpsert>& updates) {
    // The update starts as a full copy of the target entry, and only the protected parts are
    // overwritten below. Ordinary attributes beside a protected value therefore keep their
    // translation.
    EntryUpsert update{target.key, target.raw_body, target.attributes, std::nullopt, target.rel_path};
    std::size_t count = 0;
    // An entry that has no value in this locale, or no parsed message, is left alone here: a value
    // is replaced but never added.
    if (source.value_hash && target.message && target.message->value && named(confirmed, {locale, target.key})) {
        const Pattern& value = *target.message->value;
        // With the source value "Nimbus", the translation "Nimbo" has another hash and is
        // replaced, as is a blank one, while "Nimbus" is left and not counted.
        if (is_blank_value(value) || hash_pattern(value) != *source.value_hash) {
            update.body = source.raw_body;
            reverts.insert({locale, target.key});
            ++count;
        }
    }
    for (const auto& [name, attribute] : source.attributes) {
        LocaleKey item{locale, fmt::format("{}.{}", target.key, name)};
        // An attribute the translation does not have is not added. The item is named like
        // "menu.title", the same form in which a confirmation lists it.
        if (!update.attributes.contains(name) || !named(confirmed, item))
            continue;
        // An attribute is spared only if its parsed form is present, not blank and equal in hash.
        // If it cannot be compared, it is replaced.
        if (target.message) {
            const auto pattern = target.message->attributes.find(name);
            if (pattern != target.message->attributes.end() && !is_blank_value(pattern->second) &&
                hash_pattern(pattern->second) == attribute.hash)
                continue;
        }
        update.attributes[name] = attribute.raw_text;
        reverts.insert(std::move(item));
        ++count;
    }
    // An entry that already agrees with the source produces no update, so it is not rewritten.
    if (count > 0)
        updates.push_back(std::move(update));
    return count;
}

/// One locale's reverts, ready to be written.
struct LocaleReverts {
    std::string locale;
    std::vector<EntryUpsert> updates;
    /// The texts replaced: a value and each attribute count one.
    std::size_t replaced = 0;
};

/// What enforcing would write now, after mirroring the files into the store; `reverts` gathers each locale's values
/// and attributes. With `confirmed`, only what it names.
struct RevertPlan {
    ProjectRecord project;
    std::vector<LocaleReverts> locales;
    std::set<LocaleKey> reverts;
};

Result<RevertPlan> plan_reverts(TranslationStore& store, const ProjectBoundary& boundary, const TarvelinConfig& config,
                                const std::set<LocaleKey>* confirmed) {
    // The order counts: the files are mirrored first, so that the rows read below reflect what is
    // on disk, and the project's id from the next step is needed to find its terms.
    TRY(sync_project_from_disk(store, boundary, config, ChangeCheck::Contents));
    TRY_ASSIGN(ProjectRecord project, sync_project_config(store, boundary.given_root(), config.project));
    TRY_ASSIGN(const ProtectedTermMatcher matcher, protected_term_matcher_for_project_id(store, project.id));
    RevertPlan plan{.project = std::move(project)};
    // The early returns give a plan with the project but no locales, which the callers handle as
    // nothing to do.
    if (matcher.empty())
        return plan;
    sql::Database& database = store.database();
    TRY_ASSIGN(const std::vector<EntryRow> source_rows,
               read_rows(database, plan.project.id, plan.project.source_locale));
    const StringMap<SourceProtectedEntry> sources = collect_source_protected_entries(source_rows, matcher);
    if (sources.empty())
        return plan;
    TRY_ASSIGN(const std::vector<std::string> locales,
               database.query("SELECT DISTINCT locale FROM entries WHERE project_id = ?1 AND locale != ?2 "
                              "AND entry_kind = 'message' ORDER BY locale",
                              {plan.project.id, plan.project.source_locale}, [](sql::Row& row) { return row.text(); }));
    for (const std::string& locale : locales) {
        TRY_ASSIGN(const std::vector<EntryRow> targets, read_rows(database, plan.project.id, locale));
        LocaleReverts reverts{.locale = locale};
        for (const EntryRow& target : targets) {
            // Matching runs from the entries the locale has, so a key missing from it is not
            // created.
            if (auto source = sources.find(target.key); source != sources.end())
                reverts.replaced +=
                    build_update(locale, target, source->second, confirmed, plan.reverts, reverts.updates);
        }
        if (!reverts.updates.empty())
            plan.locales.push_back(std::move(reverts));
    }
    return plan;
}

} // namespace

Result<std::set<LocaleKey>> plan_protected_reverts(TranslationStore& store, const ProjectBoundary& boundary,
                                                   const TarvelinConfig& config) {
    TRY_ASSIGN(RevertPlan plan, plan_reverts(store, boundary, config, nullptr));
    return std::move(plan.reverts);
}

Result<SyncTargetKeysReport> enforce_protected_terms(TranslationStore& store, const ProjectBoundary& boundary,
                                                     const TarvelinConfig& config,
                                                     const std::set<LocaleKey>* confirmed) {
    // The plan is computed anew rather than taken from the confirmation, which can only narrow it.
    // A confirmed item that has since come to match the source is not written.
    TRY_ASSIGN(const RevertPlan plan, plan_reverts(store, boundary, config, confirmed));
    const Path source_dir = boundary.given_root() / config.project.source_dir;
    SyncTargetKeysReport report;
    for (const LocaleReverts& locale : plan.locales) {
        // Each locale has a transaction of its own. If one fails, the function returns its error,
        // and the locales handled before it stay written.
        TRY_ASSIGN(const std::vector<Path> written, store.transaction([&] {
            return write_locale_entries(
                store, boundary, plan.project, source_dir,
                {locale.locale, locale.updates, TranslationOrigin::Human, std::nullopt, "Enforce protected terms"});
        }));
        report.added += locale.replaced;
        report.locales.push_back(locale.locale);
        report.written_files.insert(report.written_files.end(), written.begin(), written.end());
    }
    // The same key reverted in several locales counts once here. If "menu" and "menu.title" are
    // reverted in both "de" and "fr", `added` is 4 and `removed` is 2. The views point into
    // `plan.reverts`, which outlives this set.
    std::set<std::string_view> distinct;
    for (const LocaleKey& item : plan.reverts)
        distinct.insert(item.key);
    report.removed = distinct.size();
    return report;
}

} // namespace tarvelin
