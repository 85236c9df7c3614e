#include "base/files.h"
#include "core/storage/documents/locale_doc_digest.h"
#include "core/storage/documents/locale_document.h"
#include "core/storage/projects/projects.h"
#include "core/storage/search/search.h"
#include "core/storage/sync/disk_sync.h"
#include "core/storage/sync/source_parse.h"
#include "support/large_project.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <numeric>
#include <vector>

namespace tarvelin {
namespace {

/// A large project in a new folder with an empty store beside it.
struct StoreFixture {
    explicit StoreFixture(std::size_t keys, std::size_t messages_per_file = 0)
        : project{.keys = keys, .locales = 20, .messages_per_file = messages_per_file} {
        root = temp_output_path(std::filesystem::temp_directory_path() / "store_bench");
        outcome = project.write(root);
        if (outcome)
            config = TarvelinConfig::load(root / "tarvelin.toml");
        if (outcome && !config)
            outcome = fail(config.error());
    }
    ~StoreFixture() { std::filesystem::remove_all(root); }

    Result<TranslationStore> open() { return TranslationStore::open_at(root / "store" / "tarvelin.db"); }

    /// Edits one message of a target locale, or adds a blank line above every message of the source, and makes sure
    /// that the file's time moves. Gives the file's path.
    Result<Path> edit(std::size_t round, bool line_above, std::size_t locale = 1) {
        const std::size_t index = 1 + round % (project.keys - 1);
        const std::size_t file = line_above || project.messages_per_file == 0 ? 0 : index / project.messages_per_file;
        const Path path = root / project.source_path(line_above ? 0 : locale, file);
        TRY_ASSIGN(std::string text, read_file(path));
        if (line_above) {
            text.insert(0, "\n");
        } else {
            const std::string key = LargeProject::key(index);
            const std::size_t at = text.find("\n" + key + " =");
            if (at == std::string::npos)
                return fail(TarvelinError::storage("no such key"));
            text.insert(at + key.size() + 3, fmt::format(" edit {}", round));
        }
        TRY(replace_file(path, text, Durability::Cached));
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() +
                                                   std::chrono::seconds(round + 1));
        return path;
    }

    LargeProject project;
    Path root;
    Result<> outcome;
    Result<TarvelinConfig> config = fail(TarvelinError::storage("not loaded"));
};

/// Runs once: a second run would find the store filled.
void first_sync(benchmark::State& state) {
    StoreFixture fixture(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        Result<SyncReport> report = fixture.outcome.and_then([&] { return fixture.open(); }).and_then([&](auto store) {
            return sync_project_from_disk(store, ProjectBoundary::of_project(fixture.root, {}), *fixture.config);
        });
        if (!report)
            state.SkipWithError(report.error().text().c_str());
    }
}

/// The fixture's store after a first sync.
Result<TranslationStore> synced_store(StoreFixture& fixture) {
    Result<TranslationStore> store = fixture.outcome.and_then([&] { return fixture.open(); });
    if (store && !sync_project_from_disk(*store, ProjectBoundary::of_project(fixture.root, {}), *fixture.config))
        return fail(TarvelinError::storage("first sync failed"));
    return store;
}

/// The sync after a store's fingerprints are dropped, as opening a store of an older program's fingerprints drops
/// them: every file is read and parsed again and found as stored. Runs once, as `first_sync` does.
void sync_without_fingerprints(benchmark::State& state) {
    StoreFixture fixture(static_cast<std::size_t>(state.range(0)));
    Result<TranslationStore> store = synced_store(fixture);
    if (store && !store->database().execute("UPDATE source_files SET disk_hash = NULL"))
        store = fail(TarvelinError::storage("dropping the fingerprints failed"));
    if (!store) {
        state.SkipWithError(store.error().text().c_str());
        return;
    }
    for (auto _ : state) {
        if (Result<SyncReport> report =
                sync_project_from_disk(*store, ProjectBoundary::of_project(fixture.root, {}), *fixture.config);
            !report)
            state.SkipWithError(report.error().text().c_str());
    }
}

enum class Edit : std::uint8_t { None, OneKey, LineAbove };

/// After the first sync: a sync that finds nothing, one after a one-key edit or after a line that moves every message
/// of the source, and the database's growth an edit. `told`: the sync is told which file was written, as the window
/// tells it after its own writes.
void later_syncs(benchmark::State& state, Edit change, ChangeCheck check = ChangeCheck::Time,
                 std::size_t messages_per_file = 0, bool told = false) {
    const bool edit = change != Edit::None;
    StoreFixture fixture(static_cast<std::size_t>(state.range(0)), messages_per_file);
    Result<TranslationStore> store = synced_store(fixture);
    if (!store) {
        state.SkipWithError(store.error().text().c_str());
        return;
    }
    // What the window keeps after each sync for the locale it shows, the one edited here.
    const auto keep_shown = [&] {
        const auto project = get_project_by_root(*store, fixture.root);
        if (project && *project)
            (void)keep_locale_for_edit(store->database(), **project, ProjectBoundary::of_project(fixture.root, {}),
                                       LargeProject::locale_tag(1));
    };
    keep_shown();
    const auto size = [&] { return std::filesystem::file_size(fixture.root / "store" / "tarvelin.db"); };
    const std::uintmax_t before = size();
    // The first edits fill the pages that the first sync left half full; what an edit costs shows after them.
    constexpr std::size_t kSettling = 10;
    std::uintmax_t settled = before;
    std::size_t round = 0;
    std::vector<double> syncs_ms;
    std::vector<Path> written;
    for (auto _ : state) {
        if (round == kSettling) {
            state.PauseTiming();
            settled = size();
            state.ResumeTiming();
        }
        if (edit) {
            state.PauseTiming();
            Result<Path> edited = fixture.edit(round++, change == Edit::LineAbove);
            state.ResumeTiming();
            if (!edited)
                state.SkipWithError(edited.error().text().c_str());
            else if (told)
                written = {*edited};
        }
        const auto began = std::chrono::steady_clock::now();
        if (auto report = sync_project_from_disk(*store, ProjectBoundary::of_project(fixture.root, {}), *fixture.config,
                                                 check, {}, written);
            !report)
            state.SkipWithError(report.error().text().c_str());
        syncs_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
        state.PauseTiming();
        keep_shown();
        state.ResumeTiming();
    }
    // The mean counts the edits that a splice cannot take: the edit after the name of a plural, one key in twenty,
    // leaves an error, so that edit and the next parse and store the whole file. The median is what most edits cost.
    if (!syncs_ms.empty()) {
        // The first sync after the first, as after opening a project: what it finds warm, the first sync left.
        state.counters["first_ms"] = syncs_ms.front();
        std::ranges::nth_element(syncs_ms, syncs_ms.begin() + static_cast<std::ptrdiff_t>(syncs_ms.size() / 2));
        state.counters["median_ms"] = syncs_ms[syncs_ms.size() / 2];
    }
    if (edit && round > 0)
        state.counters["db_bytes_per_edit"] = static_cast<double>(size() - before) / static_cast<double>(round);
    if (edit && round > kSettling) {
        state.counters["db_bytes_per_edit_after_10"] =
            static_cast<double>(size() - settled) / static_cast<double>(round - kSettling);
    }
}

/// The first edit of a locale other than the one the window shows, once the program has had nothing to do for a
/// while and let go of what it keeps, against later edits of that locale. Each round is a sync after a one-key edit.
void first_edit_of_another_locale(benchmark::State& state) {
    StoreFixture fixture(static_cast<std::size_t>(state.range(0)));
    Result<TranslationStore> store = synced_store(fixture);
    if (!store) {
        state.SkipWithError(store.error().text().c_str());
        return;
    }
    const auto project = get_project_by_root(*store, fixture.root);
    if (project && *project)
        (void)keep_locale_for_edit(store->database(), **project, ProjectBoundary::of_project(fixture.root, {}),
                                   LargeProject::locale_tag(1));
    // What the window lets go of once it has been idle.
    keep_recent_stored_docs();
    pack_kept_doc_digests();
    constexpr std::size_t kEdited = 7;
    std::size_t round = 0;
    std::vector<double> syncs_ms;
    for (auto _ : state) {
        state.PauseTiming();
        Result<Path> edited = fixture.edit(round++, false, kEdited);
        state.ResumeTiming();
        if (!edited)
            state.SkipWithError(edited.error().text().c_str());
        const auto began = std::chrono::steady_clock::now();
        if (auto report = sync_project_from_disk(*store, ProjectBoundary::of_project(fixture.root, {}), *fixture.config,
                                                 ChangeCheck::Contents);
            !report)
            state.SkipWithError(report.error().text().c_str());
        syncs_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
    }
    if (syncs_ms.size() > 1) {
        state.counters["first_ms"] = syncs_ms.front();
        std::vector<double> later(syncs_ms.begin() + 1, syncs_ms.end());
        std::ranges::nth_element(later, later.begin() + static_cast<std::ptrdiff_t>(later.size() / 2));
        state.counters["later_median_ms"] = later[later.size() / 2];
    }
}

/// The fixture's store after a first sync, for the searches.
struct SyncedProject {
    explicit SyncedProject(std::size_t keys)
        : fixture(keys),
          store(fixture.outcome.and_then([&] { return fixture.open(); })),
          report(store.and_then([&](TranslationStore& opened) {
              return sync_project_from_disk(opened, ProjectBoundary::of_project(fixture.root, {}), *fixture.config);
          })) {}

    StoreFixture fixture;
    Result<TranslationStore> store;
    Result<SyncReport> report;
};

/// A query of three characters or more goes through the trigram index; a shorter one reads every document.
void search(benchmark::State& state, const char* text) {
    SyncedProject synced(static_cast<std::size_t>(state.range(0)));
    if (!synced.report) {
        state.SkipWithError(synced.report.error().text().c_str());
        return;
    }
    for (auto _ : state) {
        const SearchQuery query{text, {}, {}, 40};
        if (auto hits = search_project(*synced.store, synced.report->project_id, query); !hits)
            state.SkipWithError(hits.error().text().c_str());
    }
}

/// Queries as a user types them over the whole project, from a syllable that most messages hold to one key: the
/// median, the 95th percentile and the slowest of them, one thread.
void search_percentiles(benchmark::State& state) {
    SyncedProject synced(static_cast<std::size_t>(state.range(0)));
    if (!synced.report) {
        state.SkipWithError(synced.report.error().text().c_str());
        return;
    }
    const std::vector<std::string> queries{"con",
                                           "gra",
                                           "ré",
                                           "ho",
                                           "de in",
                                           "fi el",
                                           "語",
                                           "ça ba",
                                           "item",
                                           "-item-1",
                                           "billing-item-42",
                                           LargeProject::key(synced.fixture.project.keys / 2),
                                           "files-item-",
                                           "editor",
                                           "{$count}",
                                           "zzz",
                                           "conde",
                                           "gral",
                                           "ño",
                                           "ent"};
    std::vector<double> times_ms;
    std::vector<double> slowest_ms(queries.size(), 0.0);
    for (auto _ : state) {
        for (std::size_t i = 0; i < queries.size(); ++i) {
            const auto began = std::chrono::steady_clock::now();
            const SearchQuery query{queries[i], {}, {}, 40};
            if (auto hits = search_project(*synced.store, synced.report->project_id, query); !hits)
                state.SkipWithError(hits.error().text().c_str());
            times_ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
            slowest_ms[i] = std::max(slowest_ms[i], times_ms.back());
        }
    }
    // The queries that cost the most, each by its slowest round: what a change to the search is to bring down.
    std::vector<std::size_t> order(queries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::sort(order, std::greater<>(), [&](std::size_t i) { return slowest_ms[i]; });
    std::string slowest;
    for (std::size_t at = 0; at < std::min<std::size_t>(4, order.size()); ++at)
        slowest += fmt::format("{}\"{}\" {:.1f} ms", at > 0 ? ", " : "", queries[order[at]], slowest_ms[order[at]]);
    state.SetLabel(slowest);
    std::ranges::sort(times_ms);
    const auto at = [&](double share) {
        return times_ms[std::min(times_ms.size() - 1,
                                 static_cast<std::size_t>(share * static_cast<double>(times_ms.size())))];
    };
    state.counters["median_ms"] = at(0.5);
    state.counters["p95_ms"] = at(0.95);
    state.counters["max_ms"] = times_ms.back();
}

/// A query pasted whole, from a few words to a long page, over 40,000 messages: 2,000 keys in 20 locales. It repeats
/// one of the project's commonest syllables, so that every part of it is in most messages: the worst case of a long
/// phrase.
void long_query(benchmark::State& state) {
    SyncedProject synced(2'000);
    if (!synced.report) {
        state.SkipWithError(synced.report.error().text().c_str());
        return;
    }
    std::string text;
    while (text.size() < static_cast<std::size_t>(state.range(0)))
        text += "de ";
    text.resize(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const SearchQuery query{text, {}, {}, 40};
        if (auto hits = search_project(*synced.store, synced.report->project_id, query); !hits)
            state.SkipWithError(hits.error().text().c_str());
    }
}

/// What a first sync does with one locale before it can store it, away from the database: a new document, the file's
/// layout and each of its entries written into it, the change committed, and the snapshot taken.
void edit_new_locale_doc(benchmark::State& state) {
    const LargeProject project{.keys = static_cast<std::size_t>(state.range(0)), .locales = 1};
    const std::string rel_path = project.source_path(0).generic_string();
    const ParsedDiskBundle bundle =
        parse_disk_file(project.format, LargeProject::locale_tag(0), rel_path, project.source_text(0));
    std::size_t change_bytes = 0;
    for (auto _ : state) {
        Result<std::size_t> written =
            LocaleDoc::create(project.format).and_then([&](LocaleDoc doc) -> Result<std::size_t> {
                benchmark::DoNotOptimize(doc.save_snapshot());
                TRY(doc.upsert_file_meta(rel_path, FileDocMeta{false, bundle.resource_comments, bundle.entry_order}));
                for (const ParsedEntryRecord& record : bundle.entries) {
                    const EntryCollection collection =
                        record.kind == EntryKind::Term ? EntryCollection::Terms : EntryCollection::Messages;
                    TRY(doc.upsert_entry(collection, record.key,
                                         EntryDocValue{rel_path, record.raw_body, record.attributes, record.comment}));
                }
                const std::optional<IncrementalCommit> commit = doc.commit_incremental("Sync 1 file(s) from disk");
                benchmark::DoNotOptimize(doc.save_snapshot());
                return commit ? commit->change_bytes.size() : 0;
            });
        if (!written)
            state.SkipWithError(written.error().text().c_str());
        else
            change_bytes = *written;
    }
    state.counters["change_bytes"] = static_cast<double>(change_bytes);
}

/// What a sync makes of one changed file before it touches its document: the file parsed, and each entry's row
/// values (raw text, preview, hash, encoded model, diagnostics) taken from it.
void parse_disk_file(benchmark::State& state) {
    const LargeProject project{.keys = static_cast<std::size_t>(state.range(0)), .locales = 1};
    const std::string rel_path = project.source_path(0).generic_string();
    const std::string text = project.source_text(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_disk_file(project.format, LargeProject::locale_tag(0), rel_path, text));
}

void sizes(benchmark::internal::Benchmark* runs) {
    runs->ArgNames({"keys"})->Arg(1'000)->Arg(10'000);
    runs->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Linear in the keys: at 40,000 no more than four times the cost at 10,000.
BENCHMARK(first_sync)->Apply(sizes)->Arg(40'000)->Iterations(1);
BENCHMARK(parse_disk_file)->Apply(sizes)->Arg(40'000);
BENCHMARK(edit_new_locale_doc)->Apply(sizes)->Arg(40'000);
BENCHMARK(sync_without_fingerprints)->Apply(sizes)->Arg(40'000)->Iterations(1);
BENCHMARK_CAPTURE(later_syncs, unchanged, Edit::None)->Apply(sizes);
// A one-key edit costs what the key touches: no more at 40,000 keys than at 10,000.
BENCHMARK_CAPTURE(later_syncs, one_key_edit, Edit::OneKey)->Apply(sizes)->Arg(40'000)->Iterations(50);
// The same with files of 100 messages: the edit costs what its file and its key touch, not the locale's other files.
BENCHMARK_CAPTURE(later_syncs, one_key_edit_in_files_of_100, Edit::OneKey, ChangeCheck::Time, 100)
    ->Apply(sizes)
    ->Arg(40'000)
    ->Iterations(50);
// Every message moves down a line and none changes: no state and no pair of the memory is written again.
BENCHMARK_CAPTURE(later_syncs, line_above_every_message, Edit::LineAbove)->Apply(sizes)->Iterations(20);
// As the window syncs after its own writes: every file is checked for new bytes, not only those with a new time.
BENCHMARK_CAPTURE(later_syncs, one_key_edit_every_file_hashed, Edit::OneKey, ChangeCheck::Contents)
    ->Apply(sizes)
    ->Arg(40'000)
    ->Iterations(50);
BENCHMARK_CAPTURE(later_syncs, one_key_edit_in_files_of_100_every_file_hashed, Edit::OneKey, ChangeCheck::Contents, 100)
    ->Apply(sizes)
    ->Arg(40'000)
    ->Iterations(50);
// After the window's own write, the sync is told the file: only that file's locale is looked at.
BENCHMARK_CAPTURE(later_syncs, one_key_edit_in_files_of_100_written, Edit::OneKey, ChangeCheck::Contents, 100, true)
    ->Apply(sizes)
    ->Arg(40'000)
    ->Iterations(50);
// The first edit of any locale costs what later ones cost, whichever locale the window last showed.
BENCHMARK(first_edit_of_another_locale)->Apply(sizes)->Arg(40'000)->Iterations(11);
BENCHMARK_CAPTURE(search, trigram, "ent")->Apply(sizes);
// A piece of every key: every row of the project is a hit, through the index of keys.
BENCHMARK_CAPTURE(search, every_key, "-item-")->Apply(sizes);
BENCHMARK_CAPTURE(search, short, "ou")->Apply(sizes);
// Search is bounded by its answer: at 100,000 keys as at 10,000.
BENCHMARK(search_percentiles)->Apply(sizes)->Arg(100'000)->Iterations(5);
BENCHMARK(long_query)
    ->ArgNames({"chars"})
    ->Arg(10)
    ->Arg(100)
    ->Arg(1'000)
    ->Arg(2'800)
    ->Arg(10'000)
    ->Arg(70'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace tarvelin

BENCHMARK_MAIN();
