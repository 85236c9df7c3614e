#include "core/compile/compiler.h"

#include "base/files.h"
#include "base/heap.h"
#include "base/parallel.h"
#include "core/compile/catalog.h"
#include "core/emitters/dispatch.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <numeric>
#include <span>

namespace tarvelin {
namespace {

constexpr std::size_t kTargetsAtOnce = 2;

/// Diagnostics counted a run at a time, side by side: the targets of a large project warn of many thousands of entries,
/// and every build is counted twice before its outputs are put in place, too slow for an edit on one thread.
constexpr std::size_t kCountedAtOnce = 16'384;

std::size_t count_severity(const BuildReport& report, Severity severity) {
    std::vector<std::span<const CompilerDiagnostic>> runs;
    const auto add_runs = [&](std::span<const CompilerDiagnostic> list) {
        for (std::size_t begin = 0; begin < list.size(); begin += kCountedAtOnce)
            runs.push_back(list.subspan(begin, std::min(kCountedAtOnce, list.size() - begin)));
    };
    add_runs(report.diagnostics);
    for (const TargetCompileResult& target : report.targets) {
        for (std::size_t piece = 0; piece < target.diagnostics.piece_count(); ++piece)
            add_runs(target.diagnostics.piece(piece));
    }
    std::vector<std::size_t> counts(runs.size());
    parallel_for(runs.size(), [&](std::size_t run) {
        counts[run] = std::ranges::count(runs[run], severity, &CompilerDiagnostic::severity);
    });
    return std::accumulate(counts.begin(), counts.end(), std::size_t{0});
}

Result<std::span<const TargetConfig>> select_targets(const TarvelinConfig& config, std::optional<std::string_view> id) {
    if (!id)
        return config.targets;
    if (const TargetConfig* target = config.find_target(*id))
        return std::span(target, 1);
    return fail(TarvelinError::target_not_found(*id));
}

/// The catalog's locales that a build after `before` writes again, or none when it must write every output whole.
std::optional<LocaleMask> locales_to_write(const ProjectCatalog& catalog, const std::vector<LocaleChange>& changes,
                                           const BuildReport* before) {
    if (!before || before->locales.size() != catalog.locales.size() || changes.size() != catalog.locales.size())
        return std::nullopt;
    LocaleMask only(catalog.locales.size());
    for (std::size_t i = 0; i < catalog.locales.size(); ++i) {
        const LanguageId& locale = catalog.locales[i].locale;
        if (before->locales[i] != locale.tag() || changes[i] == LocaleChange::Changed ||
            (locale == catalog.source_locale && changes[i] != LocaleChange::Kept))
            return std::nullopt;
        only[i] = changes[i] != LocaleChange::Kept;
    }
    return only;
}

bool splits_alike(const LocaleSplit& a, const LocaleSplit& b, std::size_t locales) {
    return a.file_ends.size() == 1 + locales && b.file_ends.size() == 1 + locales && locales > 0 &&
           a.diagnostic_ends.size() == b.diagnostic_ends.size() && a.diagnostic_ends.size() % locales == 0;
}

/// The files and diagnostics of the locales of `only` from `fresh`, the others' from `before`, in their places.
TargetCompileResult splice(const TargetCompileResult& before, TargetCompileResult fresh, const LocaleMask& only) {
    const LocaleSplit& old_split = *before.split;
    const LocaleSplit& new_split = *fresh.split;
    const std::size_t locales = only.size();
    TargetCompileResult result{fresh.target_id, fresh.format};
    result.locale_texts = std::move(fresh.locale_texts);
    result.layout = std::move(fresh.layout);
    result.printed = std::move(fresh.printed);
    result.fluent_ids = std::move(fresh.fluent_ids);
    result.names = std::move(fresh.names);
    result.entry_prints = std::move(fresh.entry_prints);
    result.listings = std::move(fresh.listings);
    LocaleSplit& split = result.split.emplace();

    const auto move_range = [](auto& to, auto& from, std::size_t begin, std::size_t end) {
        to.insert(to.end(), std::make_move_iterator(from.begin() + static_cast<std::ptrdiff_t>(begin)),
                  std::make_move_iterator(from.begin() + static_cast<std::ptrdiff_t>(end)));
    };
    const auto copy_range = [](auto& to, const auto& from, std::size_t begin, std::size_t end) {
        to.insert(to.end(), from.begin() + static_cast<std::ptrdiff_t>(begin),
                  from.begin() + static_cast<std::ptrdiff_t>(end));
    };

    move_range(result.files, fresh.files, 0, new_split.file_ends[0]);
    split.file_ends.push_back(result.files.size());
    for (std::size_t i = 0; i < locales; ++i) {
        if (only[i])
            move_range(result.files, fresh.files, new_split.file_ends[i], new_split.file_ends[i + 1]);
        else
            copy_range(result.files, before.files, old_split.file_ends[i], old_split.file_ends[i + 1]);
        split.file_ends.push_back(result.files.size());
    }
    // A locale kept brings the keys it brought before; one written may bring others.
    if (old_split.adds_keys.size() == locales && new_split.adds_keys.size() == locales) {
        for (std::size_t i = 0; i < locales; ++i)
            split.adds_keys.push_back(only[i] ? new_split.adds_keys[i] : old_split.adds_keys[i]);
    }
    if (old_split.in_source_order.size() == locales && new_split.in_source_order.size() == locales) {
        for (std::size_t i = 0; i < locales; ++i)
            split.in_source_order.push_back(only[i] ? new_split.in_source_order[i] : old_split.in_source_order[i]);
    }
    // The diagnostics of the locales kept are shared with the build before, piece by piece where its writer gave them
    // a piece a locale: some writers warn of a thousand messages a locale, and copying them was a large share of an
    // edit's build.
    const std::size_t runs = new_split.diagnostic_ends.size();
    for (std::size_t run = 0; run < runs; ++run) {
        const bool written = only[run % locales];
        const LocaleSplit& from = written ? new_split : old_split;
        const std::size_t begin = run == 0 ? 0 : from.diagnostic_ends[run - 1];
        result.diagnostics.add_range(written ? fresh.diagnostics : before.diagnostics, begin,
                                     from.diagnostic_ends[run]);
        split.diagnostic_ends.push_back(result.diagnostics.size());
    }
    return result;
}

/// A target of a build after `before`: only the locales of `only` written again, when its writer and its earlier
/// result allow it, with what that build printed of their entries. A writer that needs the locales left unparsed gives
/// no split, and is given `whole`'s catalog.
Result<TargetCompileResult> compile_target_after(const ProjectCatalog& catalog,
                                                 const std::function<const ProjectCatalog&()>& whole,
                                                 const TargetConfig& target, const TargetCompileResult* before,
                                                 const LocaleMask* only, Printing printing, const EntryPrints* prints,
                                                 const MessageEdits& edits) {
    if (!before || !only || !before->split || before->target_id != target.id || before->format != target.format ||
        !writes_locales_apart(target.format))
        return compile_target(whole(), target, printing);
    TRY_ASSIGN(TargetCompileResult fresh,
               compile_target_locales(catalog, target, *only, *before, printing, prints, &edits));
    if (!fresh.split || !splits_alike(*before->split, *fresh.split, only->size())) {
        if (&whole() == &catalog)
            return compile_target(catalog, target, printing);
        TRY_ASSIGN(fresh, compile_target_locales(whole(), target, *only, *before, printing, prints, &edits));
        if (!fresh.split || !splits_alike(*before->split, *fresh.split, only->size()))
            return compile_target(whole(), target, printing);
    }
    return splice(*before, std::move(fresh), *only);
}

/// `before` with what `readied`, the same target readied for an edit since, keeps for the next build in place of its
/// own: its files and diagnostics are those `before` wrote.
TargetCompileResult with_readied(const TargetCompileResult& before, const TargetCompileResult& readied) {
    TargetCompileResult merged = before;
    merged.listings = readied.listings;
    merged.locale_texts = readied.locale_texts;
    merged.layout = readied.layout;
    merged.fluent_ids = readied.fluent_ids;
    merged.names = readied.names;
    return merged;
}

/// Whether the status of the build `before` can be taken for the locales kept since: the protected terms and the
/// source stayed.
bool keeps_status(const ProjectCatalog& catalog, const ProtectedTermMatcher& matcher, const LastBuild& last,
                  const BuildReport* before) {
    const std::vector<LocaleChange>& changes = last.catalog.changes;
    if (!before || !(last.matcher == matcher) || changes.size() != catalog.locales.size())
        return false;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (catalog.locales[i].locale == catalog.source_locale && changes[i] != LocaleChange::Kept)
            return false;
    }
    return true;
}

/// The status after the build `before`, which `keeps_status` allows, computed again for the locales changed since.
ProjectStatusSummary status_after(const ProjectCatalog& catalog, const ProtectedTermMatcher& matcher,
                                  const LastBuild& last, const BuildReport& before) {
    const std::vector<LocaleChange>& changes = last.catalog.changes;
    LocaleMask changed(changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i)
        changed[i] = changes[i] != LocaleChange::Kept;
    return compute_project_status_after(catalog, matcher, before.status, changed, &last.catalog.edits);
}

BuildReport start_report(const TarvelinConfig& config, const ProjectCatalog& catalog) {
    BuildReport report{.project_name = config.project.name,
                       .source_locale = config.project.source_locale,
                       .diagnostics = catalog.diagnostics};
    for (const LocaleResource& resource : catalog.locales)
        report.locales.push_back(resource.locale.tag());
    return report;
}

/// `fresh`, what a target printed of the locales of `written`, with what `earlier` holds of the others, which stayed
/// as that build printed them.
std::shared_ptr<const EntryPrints> with_earlier_prints(std::shared_ptr<const EntryPrints> fresh,
                                                       const EntryPrints* earlier, const LocaleMask& written) {
    if (!fresh || !earlier || earlier->locales.size() != fresh->locales.size() ||
        written.size() != fresh->locales.size())
        return fresh;
    EntryPrints merged = *fresh;
    for (std::size_t i = 0; i < merged.locales.size(); ++i) {
        if (!written[i] && merged.locales[i].empty())
            merged.locales[i] = earlier->locales[i];
    }
    return std::make_shared<const EntryPrints>(std::move(merged));
}

/// Fills the listings of the locales not `written` from `earlier`, the same target's listings of the build before, for
/// those whose prints `prints` took from there: the listings of every locale that a whole build made are let go.
void keep_earlier_listings(std::vector<std::shared_ptr<const LocaleListing>>& listings,
                           const std::vector<std::shared_ptr<const LocaleListing>>& earlier, const LocaleMask& written,
                           const EntryPrints* prints) {
    if (!prints || listings.size() != earlier.size() || written.size() != listings.size() ||
        prints->locales.size() != listings.size())
        return;
    for (std::size_t i = 0; i < listings.size(); ++i) {
        if (!written[i] && !listings[i] && !prints->locales[i].empty())
            listings[i] = earlier[i];
    }
}

} // namespace

void LastBuild::keep_digests_only() {
    keep_only_shown_and_written_prints();
    LocaleMask printed(catalog.catalog.locales.size());
    for (const std::shared_ptr<const EntryPrints>& target : prints) {
        if (!target || target->locales.size() != printed.size())
            continue;
        for (std::size_t i = 0; i < printed.size(); ++i)
            printed[i] = printed[i] || !target->locales[i].empty();
    }
    catalog.keep_digests_only(printed);
}

void LastBuild::keep_only_shown_and_written_prints() {
    const std::vector<LocaleResource>& locales = catalog.catalog.locales;
    const auto found = shown ? std::ranges::find(locales, *shown, &LocaleResource::locale) : locales.end();
    if (found == locales.end())
        return;
    const auto at = static_cast<std::size_t>(found - locales.begin());
    const auto edited = written ? std::ranges::find(locales, *written, &LocaleResource::locale) : locales.end();
    for (std::shared_ptr<const EntryPrints>& target : prints) {
        if (!target || target->locales.size() != locales.size() || target->locales[at].empty())
            continue;
        EntryPrints kept{.locales = std::vector<std::vector<EntryPrints::Printed>>(locales.size())};
        kept.locales[at] = target->locales[at];
        if (edited != locales.end()) {
            const auto other = static_cast<std::size_t>(edited - locales.begin());
            kept.locales[other] = target->locales[other];
        }
        let_go_later(std::exchange(target, std::make_shared<const EntryPrints>(std::move(kept))));
    }
}

Result<> LastBuild::ready_for_edit(const ProjectBoundary& boundary, const LanguageId& locale) {
    shown = locale;
    const ProjectCatalog& parsed = catalog.catalog;
    const auto found = std::ranges::find(parsed.locales, locale, &LocaleResource::locale);
    if (!report || !config || found == parsed.locales.end() || locale == parsed.source_locale ||
        report->targets.size() != config->targets.size() || report->locales.size() != parsed.locales.size())
        return {};
    const auto at = static_cast<std::size_t>(found - parsed.locales.begin());
    const auto is_readied = [&](const std::shared_ptr<const EntryPrints>& target) {
        return target && target->locales.size() == parsed.locales.size() && !target->locales[at].empty();
    };
    if (std::ranges::any_of(prints, is_readied))
        return {};
    // Held from now on; the buffers given back serve the first edit's reads of the file.
    const FreshReadBuffers fresh;
    TRY_ASSIGN(const bool locale_parsed, catalog.parse_kept_locale(at, boundary));
    if (!locale_parsed)
        return {};
    LocaleMask only(parsed.locales.size());
    only[at] = true;
    std::vector<std::optional<Result<TargetCompileResult>>> made(config->targets.size());
    parallel_for(made.size(), [&](std::size_t i) {
        const TargetConfig& target = config->targets[i];
        const TargetCompileResult& before = report->targets[i];
        if (writes_locales_apart(target.format) && before.split && before.target_id == target.id)
            made[i] = compile_target_locales(parsed, target, only, before, Printing::WhereWritten);
    });
    std::vector<std::shared_ptr<const EntryPrints>> readied_prints(made.size());
    std::vector<std::shared_ptr<const TargetCompileResult>> readied_results(made.size());
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (!made[i])
            continue;
        TRY_ASSIGN(TargetCompileResult result, std::move(*made[i]));
        // What the last build printed and listed of the locales it wrote stays beside the locale readied: the next
        // edit of a locale other than the one shown, as another program makes them, would otherwise print and list
        // that locale whole again, as its first did.
        readied_prints[i] =
            with_earlier_prints(std::move(result.entry_prints), i < prints.size() ? prints[i].get() : nullptr, only);
        keep_earlier_listings(result.listings, report->targets[i].listings, only, readied_prints[i].get());
        // The files, most of them left to print, are what the build wrote already. The locale's listings and texts
        // are kept, lest the first edit list and pack them whole for every target again; the records printed of every
        // locale, a String Catalog's or a table's, are not, as they are most of the memory an idle window would hold
        // more.
        let_go_later(std::make_shared<const std::vector<CompiledFile>>(std::move(result.files)));
        result.files.clear();
        result.diagnostics = {};
        result.printed = nullptr;
        readied_results[i] = std::make_shared<const TargetCompileResult>(std::move(result));
    }
    prints = std::move(readied_prints);
    readied = std::move(readied_results);
    return {};
}

std::vector<std::reference_wrapper<const CompilerDiagnostic>> BuildReport::all_diagnostics() const {
    std::vector<std::reference_wrapper<const CompilerDiagnostic>> all(diagnostics.begin(), diagnostics.end());
    for (const TargetCompileResult& target : targets)
        all.insert(all.end(), target.diagnostics.begin(), target.diagnostics.end());
    return all;
}

std::size_t BuildReport::error_count() const {
    return count_severity(*this, Severity::Error);
}

std::size_t BuildReport::warning_count() const {
    return count_severity(*this, Severity::Warning);
}

Result<BuildReport> compile_catalog_with_protected(const TarvelinConfig& config, const ProjectCatalog& catalog,
                                                   std::optional<std::string_view> target_id,
                                                   const ProtectedTermMatcher& matcher) {
    TRY_ASSIGN(const std::span<const TargetConfig> targets, select_targets(config, target_id));
    auto results = parallel_map(targets, [&](const TargetConfig& target) { return compile_target(catalog, target); });

    BuildReport report = start_report(config, catalog);
    for (Result<TargetCompileResult>& result : results) {
        TRY_ASSIGN(report.targets.emplace_back(), std::move(result));
    }
    report.status = compute_project_status_with_protected(catalog, matcher);
    return report;
}

Result<CompiledProject> compile_project_with_protected(const Path& path, std::span<const OutsideFolder> allowed,
                                                       std::optional<std::string_view> target_id,
                                                       const ProtectedTermMatcher& matcher) {
    ConfigLocation location = resolve_config_path(path);
    TRY_ASSIGN(TarvelinConfig config, TarvelinConfig::load(location.config_path));
    ProjectBoundary boundary = ProjectBoundary::of_project(location.root, allowed);
    std::vector<Refusal> refused;
    TRY_ASSIGN(const ProjectCatalog catalog, load_catalog(boundary, config, &refused));
    TRY_ASSIGN(BuildReport report, compile_catalog_with_protected(config, catalog, target_id, matcher));
    return CompiledProject{std::move(location), std::move(config), std::move(report), std::move(boundary),
                           std::move(refused)};
}

Result<CompiledProject> compile_project_after(const Path& path, std::span<const OutsideFolder> allowed,
                                              const ProtectedTermMatcher& matcher, LastBuild& last,
                                              const TargetMade& made, const ProjectMade& built) {
    ConfigLocation location = resolve_config_path(path);
    TRY_ASSIGN(TarvelinConfig config, TarvelinConfig::load(location.config_path));
    ProjectBoundary boundary = ProjectBoundary::of_project(location.root, allowed);
    // Whatever fails below, the next build starts afresh.
    std::shared_ptr<const BuildReport> before = last.config == config ? std::exchange(last.report, nullptr) : nullptr;
    std::vector<std::shared_ptr<const EntryPrints>> prints_before = std::exchange(last.prints, {});
    last.written.reset();
    std::vector<std::shared_ptr<const TargetCompileResult>> readied = std::exchange(last.readied, {});
    last.report = nullptr;
    last.config.reset();
    // A whole build holds every locale parsed and a few writers' work at once: a large sync waits for it rather than
    // add its own peak to this one. Marked from the start when nothing is kept, as when the window opens the project
    // and starts its first sync beside this build.
    std::optional<PeakWork> peak;
    if (!before)
        peak.emplace();
    // A build after an edit, which the user waits for, goes before the store's sync of the same edit, which parses the
    // same file beside it: the first edit of a locale after a quiet spell started its targets some 20 ms late at
    // 100,000 keys, each waiting for the sync's steps to be taken. A build of every locale, seconds long, does not.
    std::optional<UrgentLoops> urgent;
    if (before)
        urgent.emplace();
    std::vector<Refusal> refused;
    TRY_ASSIGN(last.catalog, load_catalog_after(boundary, config, &refused, std::move(last.catalog)));
    const ProjectCatalog& catalog = last.catalog.catalog;

    const std::optional<LocaleMask> only = locales_to_write(catalog, last.catalog.changes, before.get());
    if (!only)
        urgent.reset();
    if (!only && !peak)
        peak.emplace();
    // Such a build takes again buffers like those that the build before it freed.
    if (only)
        recycle_freed_buffers();
    const std::span<const TargetConfig> targets = config.targets;
    // A status mostly kept is computed beside the targets, first since it is among the longest; one computed whole
    // waits for them, lest its memory add to theirs at their peak.
    const bool status_kept = keeps_status(catalog, matcher, last, before.get());
    // The locales left unparsed are wanted by a whole build and a whole status; a target that needs them otherwise
    // takes a parsed copy, made once.
    if (!only || !status_kept)
        TRY(last.catalog.parse_unparsed(boundary));
    std::once_flag whole_made;
    std::optional<ProjectCatalog> parsed_copy;
    // A file that could not be read for the copy fails the build once its targets are done; until then the writers
    // that asked are given the catalog as it is.
    std::optional<TarvelinError> copy_failed;
    const std::function<const ProjectCatalog&()> whole = [&]() -> const ProjectCatalog& {
        std::call_once(whole_made, [&] {
            if (!std::ranges::any_of(catalog.locales, &LocaleResource::unparsed))
                return;
            if (Result<ProjectCatalog> copy = last.catalog.parsed_copy(boundary))
                parsed_copy = std::move(*copy);
            else
                copy_failed = std::move(copy.error());
        });
        return parsed_copy ? *parsed_copy : catalog;
    };
    ProjectStatusSummary status;
    if (status_kept && targets.empty())
        status = status_after(catalog, matcher, last, *before);
    const BuildReport loaded = start_report(config, catalog);
    BuildReport report = loaded;
    // A whole build makes a few targets at a time, each writing its locales in parallel: ten at once held the working
    // state of every writer together for little more speed, and three at once, the two XML writers among them, too
    // much of it for a large project. A build that writes only some locales makes
    // all at once, as each target then has too little work to fill the cores alone.
    const std::size_t at_once = only ? targets.size() : kTargetsAtOnce;
    std::vector<std::shared_ptr<const EntryPrints>> prints(targets.size());
    for (std::size_t begin = 0; begin < targets.size(); begin += at_once) {
        const std::size_t count = std::min(at_once, targets.size() - begin);
        const std::size_t status_tasks = begin == 0 && status_kept ? 1 : 0;
        std::vector<std::optional<Result<TargetCompileResult>>> results(count);
        std::optional<TarvelinError> failed;
        // Each target is handed on as soon as it is made, on its own thread: writing a large one beside its place then
        // overlaps the making of the others, and the others' writing overlaps it.
        parallel_for_in_order(
            status_tasks + count,
            [&](std::size_t task) {
                if (task < status_tasks) {
                    status = status_after(catalog, matcher, last, *before);
                    return;
                }
                const std::size_t index = begin + task - status_tasks;
                const TargetCompileResult* earlier =
                    only && index < before->targets.size() ? &before->targets[index] : nullptr;
                std::optional<TargetCompileResult> merged;
                if (earlier && index < readied.size() && readied[index])
                    earlier = &merged.emplace(with_readied(*earlier, *readied[index]));
                const EntryPrints* printed =
                    earlier && index < prints_before.size() ? prints_before[index].get() : nullptr;
                Result<TargetCompileResult>& result = results[index - begin].emplace(
                    compile_target_after(catalog, whole, targets[index], earlier, only ? &*only : nullptr,
                                         made ? Printing::WhereWritten : Printing::Whole, printed, last.catalog.edits));
                // The locales kept keep what the build before printed and listed of them, the one the window shows
                // readied among them: an edit of another locale would otherwise leave it to be printed whole again
                // for the window's next edit, beside that edit's build or at it.
                if (earlier && result) {
                    result->entry_prints = with_earlier_prints(std::move(result->entry_prints), printed, *only);
                    keep_earlier_listings(result->listings, earlier->listings, *only, result->entry_prints.get());
                }
                if (made && result) {
                    made(boundary, targets[index], loaded, index, *result);
                    std::ranges::for_each(result->files, &CompiledFile::print_whole);
                }
            },
            [&](std::size_t task) {
                if (task < status_tasks)
                    return true;
                const std::size_t index = begin + task - status_tasks;
                Result<TargetCompileResult>& result = *results[index - begin];
                if (!result) {
                    failed = std::move(result.error());
                    return false;
                }
                prints[index] = std::move(result->entry_prints);
                report.targets.push_back(std::move(*result));
                return true;
            });
        if (failed)
            return fail(std::move(*failed));
        if (copy_failed)
            return fail(std::move(*copy_failed));
    }
    CompiledProject compiled{std::move(location), std::move(config),  std::move(report),
                             std::move(boundary), std::move(refused), std::move(last.catalog.sources)};
    if (built)
        built(compiled);
    // The status is the build's last step, once its outputs are written, which do not need it.
    compiled.report.status = status_kept ? std::move(status) : compute_project_status_with_protected(catalog, matcher);
    // A large sync that follows this build would hold its own peak beside every locale parsed here: one that waited
    // for it, and the window's first sync of a project it opens, which starts once the first build, the one that
    // found nothing kept, is done. The next build parses them again, as after a quiet spell, and tells their changes
    // from the digests; the window readies the locale it shows once that sync is done. Freed elsewhere, as the build's
    // lock is still held.
    if (!before || (peak && peak->waited_for())) {
        let_go_later(std::make_shared<const std::vector<LocaleResource>>(last.catalog.keep_digests_only()));
    } else {
        last.prints = std::move(prints);
        // One locale's alone: an edit of many, as a pull makes it, would have an idle window hold all their prints.
        if (only && std::ranges::count(*only, true) == 1)
            last.written =
                catalog.locales[static_cast<std::size_t>(std::ranges::find(*only, true) - only->begin())].locale;
    }
    last.config = compiled.config;
    last.matcher = matcher;
    // The build before's report, when nobody else holds it, is many thousands of files' names and diagnostics.
    let_go_later(std::move(before));
    let_go_later(std::make_shared<const std::vector<std::shared_ptr<const EntryPrints>>>(std::move(prints_before)));
    let_go_later(std::make_shared<const std::vector<std::shared_ptr<const TargetCompileResult>>>(std::move(readied)));
    return compiled;
}

} // namespace tarvelin
