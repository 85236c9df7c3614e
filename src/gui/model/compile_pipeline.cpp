#include "gui/model/compile_pipeline.h"

#include "base/file_status.h"
#include "base/log.h"
#include "base/parallel.h"
#include "base/text.h"
#include "core/compile/lock.h"
#include "core/compile/outputs.h"
#include "core/compile/parsed_ahead.h"
#include "core/parser/source_parser.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace tarvelin {
namespace {

/// The last build of a project, and its outputs as they lay on disk once written. The project's build lock lets one
/// build at a time use it.
struct KeptProject {
    LastBuild last;
    std::vector<OutputStamp> stamps;
    /// The project's folder, whose build lock guards the rest. Set once, when it is made.
    Path root;
    /// Where that lock's file is, as the environment said when this was made: the trim of a quiet spell, long after,
    /// reads no environment.
    Path lock_dir;
};

class KeptProjects {
public:
    static KeptProjects& instance() {
        // Never destroyed: a build on a pool thread may still use it while the program exits.
        static KeptProjects& projects = *new KeptProjects;
        return projects;
    }
    std::shared_ptr<KeptProject> of(const ConfigLocation& location) {
        const std::scoped_lock lock(mutex_);
        std::shared_ptr<KeptProject>& kept = projects_[location.config_path];
        if (!kept)
            kept = std::make_shared<KeptProject>(KeptProject{.root = location.root, .lock_dir = default_lock_dir()});
        return kept;
    }
    /// The project's, if it was built.
    std::shared_ptr<KeptProject> find(const ConfigLocation& location) {
        const std::scoped_lock lock(mutex_);
        const auto found = projects_.find(location.config_path);
        return found != projects_.end() ? found->second : nullptr;
    }
    std::vector<std::shared_ptr<KeptProject>> all() {
        const std::scoped_lock lock(mutex_);
        std::vector<std::shared_ptr<KeptProject>> kept;
        for (const auto& [path, project] : projects_)
            kept.push_back(project);
        return kept;
    }
    void forget(const Path& config_path) {
        std::shared_ptr<KeptProject> gone;
        const std::scoped_lock lock(mutex_);
        if (const auto found = projects_.find(config_path); found != projects_.end()) {
            gone = std::move(found->second);
            projects_.erase(found);
        }
    }

private:
    std::mutex mutex_;
    std::map<Path, std::shared_ptr<KeptProject>> projects_;
};

/// The stamps of every output, looked at side by side, with the digests of those written now and, for those kept on
/// disk, of those `before`, which the build's start confirmed; none when one cannot be looked at.
std::vector<OutputStamp> output_stamps(const CompiledProject& project, const BuildReport& report,
                                       const WrittenOutputs& written, const std::vector<OutputStamp>& before) {
    std::unordered_map<std::string_view, const TextDigest*> digests;
    for (const OutputStamp& stamp : before)
        digests.insert_or_assign(stamp.path.native(), &stamp.digest);
    for (const auto& [path, digest] : written.digests)
        digests.insert_or_assign(path.native(), &digest);
    std::vector<OutputStamp> stamps;
    for (const TargetCompileResult& result : report.targets) {
        const TargetConfig* target = project.config.find_target(result.target_id);
        if (!target)
            return {};
        for (const CompiledFile& file : result.files)
            stamps.push_back({resolve_output_file_path(project.location.root, *target, file)});
    }
    std::atomic<bool> looked = true;
    parallel_for(stamps.size(), [&](std::size_t i) {
        const std::optional<TakenStatus> look = look_at_file(stamps[i].path);
        const auto digest = digests.find(stamps[i].path.native());
        if (!look || digest == digests.end()) {
            looked.store(false, std::memory_order_relaxed);
            return;
        }
        stamps[i].look = *look;
        stamps[i].digest = *digest->second;
    });
    return looked.load() ? std::move(stamps) : std::vector<OutputStamp>();
}

/// Whether `holds` holds for every stamp, asked side by side: some hundreds of files, before every build after an edit.
template <class Holds>
bool every_stamp(std::vector<OutputStamp>& stamps, const Holds& holds) {
    std::atomic<bool> all = !stamps.empty();
    parallel_for(stamps.size(), [&](std::size_t i) {
        if (all.load(std::memory_order_relaxed) && !holds(stamps[i]))
            all.store(false, std::memory_order_relaxed);
    });
    return all.load();
}

/// Whether the outputs are still on disk as the build that kept them left them.
bool outputs_unchanged(std::vector<OutputStamp>& stamps) {
    return every_stamp(stamps, still_as_written);
}

/// Whether the outputs that a build after an edit left alone are still as the build before wrote them: those whose
/// look was not settled are read. Asked once that build wrote its own, which are mostly those its edit wrote before.
bool outputs_left_as_written(std::vector<OutputStamp>& stamps, const WrittenOutputs& written) {
    std::unordered_set<std::string_view> rewritten;
    for (const auto& [path, digest] : written.digests)
        rewritten.insert(path.native());
    return every_stamp(stamps, [&](OutputStamp& stamp) {
        return stamp.look.settled() || rewritten.contains(stamp.path.native()) || still_as_written(stamp);
    });
}

/// Puts the build's staged outputs in place, or gives their texts back to a build with errors, which writes none.
Result<WrittenOutputs> write_or_restore(CompiledProject& compiled, StagedOutputs& staged) {
    if (compiled.report.error_count() != 0) {
        TRY(staged.restore(compiled.report));
        return WrittenOutputs{};
    }
    TRY_ASSIGN(WrittenOutputs written, write_build_outputs(compiled, &staged));
    // Every output is on disk: the report keeps their names, not their texts, which a large project's window would
    // otherwise hold some hundreds of megabytes of. A build with refused targets keeps the texts of those not staged.
    if (written.refused.empty()) {
        for (TargetCompileResult& target : compiled.report.targets) {
            for (CompiledFile& file : target.files) {
                std::string().swap(file.contents);
                file.on_disk = true;
            }
        }
    }
    return written;
}

} // namespace

std::optional<std::string> CompileOutcome::refusals() const {
    if (refused_targets.empty())
        return std::nullopt;
    std::vector<std::string> lines;
    for (const TarvelinError& refused : refused_targets)
        lines.push_back(refused.text());
    return join(lines, "\n");
}

Result<CompileOutcome> compile_and_write(const Path& path, std::span<const OutsideFolder> allowed,
                                         const ProtectedTermSource& protected_terms, std::stop_token stop) {
    const auto log_wait = [](const Path& lock_file) {
        log_info("waiting for project build lock held by another process lock={}", display_path(lock_file));
    };
    TRY_ASSIGN(const ProjectBuildLock lock, ProjectBuildLock::acquire(resolve_config_path(path).root, log_wait, stop));
    return compile_and_write_without_lock(path, allowed, protected_terms);
}

Result<CompileOutcome> compile_and_write_without_lock(const Path& path, std::span<const OutsideFolder> allowed,
                                                      const ProtectedTermSource& protected_terms) {
    const ConfigLocation location = resolve_config_path(path);
    const ProtectedTermMatcher matcher = protected_terms ? protected_terms(location.root) : ProtectedTermMatcher();
    const std::shared_ptr<KeptProject> kept = KeptProjects::instance().of(location);
    // Outputs changed by someone else are written again, all of them: those whose status moved are told now, the
    // others once the build has written its own files.
    std::vector<OutputStamp> stamps = std::exchange(kept->stamps, {});
    if (kept->last.report && !every_stamp(stamps, status_as_stamped))
        kept->last.report = nullptr;
    const bool after_kept_report = kept->last.report != nullptr;
    // Each target is written beside its place as soon as it is made, and its texts let go; all are put in place once
    // every target is made, before the status is computed. A file of every locale copies what stayed from the file
    // the build before wrote, while that lies as its stamp says.
    StagedOutputs staged(after_kept_report ? stamps : std::vector<OutputStamp>());
    std::optional<Result<WrittenOutputs>> writing;
    TRY_ASSIGN(CompiledProject compiled,
               compile_project_after(path, allowed, matcher, kept->last, staged.stager(location.root),
                                     [&](CompiledProject& made) { writing = write_or_restore(made, staged); }));
    TRY_ASSIGN(WrittenOutputs written, std::move(writing).value_or(WrittenOutputs{}));
    const bool all_written = compiled.report.error_count() == 0 && written.refused.empty();
    // A file that it took from the build before was changed within the tick of that build's write: a whole build
    // writes it again.
    if (all_written && after_kept_report && !outputs_left_as_written(stamps, written))
        return compile_and_write_without_lock(path, allowed, protected_terms);
    std::vector<OutsideFolder> outside;
    const auto ask_about = [&](const Refusal& refusal) {
        if (refusal.folder_to_allow && std::ranges::find(outside, *refusal.folder_to_allow) == outside.end())
            outside.push_back(*refusal.folder_to_allow);
    };
    std::ranges::for_each(compiled.refused_sources, ask_about);
    std::vector<TarvelinError> refused_targets;
    for (RefusedTarget& target : written.refused) {
        ask_about(target.refusal);
        refused_targets.push_back(std::move(target.error));
    }
    auto report = std::make_shared<const BuildReport>(std::move(compiled.report));
    // The next build takes the files of what did not change from this report; files that one path shares are
    // written each time, since a kept file has no contents left to compare with.
    if (all_written && !written.shared_paths) {
        kept->stamps = output_stamps(compiled, *report, written, std::move(stamps));
        kept->last.report = report;
    }
    return CompileOutcome{std::move(compiled.config), std::move(report), std::move(refused_targets),
                          std::move(outside)};
}

void forget_last_build(const Path& path) {
    KeptProjects::instance().forget(resolve_config_path(path).config_path);
}

Result<> ready_last_build_for_edit(const ProjectBoundary& boundary, std::string_view locale) {
    TRY_ASSIGN(const LanguageId tag, parse_langid(locale));
    const ConfigLocation location = resolve_config_path(boundary.given_root());
    const std::shared_ptr<KeptProject> kept = KeptProjects::instance().find(location);
    if (!kept)
        return {};
    // A build under way readies the next itself.
    TRY_ASSIGN(const std::optional<ProjectBuildLock> lock, ProjectBuildLock::try_acquire(kept->root, kept->lock_dir));
    if (!lock)
        return {};
    return kept->last.ready_for_edit(boundary, tag);
}

namespace {

/// A file of a locale that the last build holds unparsed, as it spells it, with its locale and syntax.
struct UnparsedFile {
    Path path;
    std::string locale;
    SourceFormat format;
};

std::optional<UnparsedFile> unparsed_file(const KeptCatalog& kept, const Path& changed) {
    const std::vector<LocaleResource>& locales = kept.catalog.locales;
    if (kept.digests.size() != locales.size())
        return std::nullopt;
    for (std::size_t i = 0; i < locales.size(); ++i) {
        if (!locales[i].unparsed || !kept.digests[i])
            continue;
        for (const auto& [path, digest] : kept.digests[i]->files) {
            if (same_path(path, changed))
                return UnparsedFile{path, locales[i].locale.tag(), kept.catalog.source_format};
        }
    }
    return std::nullopt;
}

} // namespace

void parse_ahead(const Path& changed) {
    // A pull that changes every locale at once would hold every locale's parse beside its build's: two at a time, the
    // rest parsed by the build as before.
    static std::atomic<int> under_way = 0;
    if (under_way.fetch_add(1) >= 2) {
        --under_way;
        return;
    }
    struct Done {
        ~Done() { --under_way; }
    } done;
    for (const std::shared_ptr<KeptProject>& kept : KeptProjects::instance().all()) {
        std::optional<UnparsedFile> file;
        {
            // A build under way reads the file itself.
            const Result<std::optional<ProjectBuildLock>> lock =
                ProjectBuildLock::try_acquire(kept->root, kept->lock_dir);
            if (!lock || !*lock)
                continue;
            file = unparsed_file(kept->last.catalog, changed);
        }
        if (!file)
            continue;
        // Read as the build reads its sources, but within the project's own folder alone: a file that an outside
        // folder the user allowed holds is left to the build. One beyond the size a build reads is not read at all.
        const ProjectBoundary boundary = ProjectBoundary::of_project(kept->root, {});
        const std::optional<TakenStatus> look = boundary.look(file->path);
        if (!look || look->status.size < 0 ||
            !boundary.source_file_fits(file->path, static_cast<std::uint64_t>(look->status.size)))
            return;
        Result<std::string> text = boundary.read_text(file->path);
        if (!text)
            return;
        ParsedSourceFile parsed = source_parser_for(file->format).parse_file(*text, file->path, file->locale);
        keep_parsed_ahead(file->format, std::move(file->path), std::move(file->locale), std::move(*text),
                          std::move(parsed));
        return;
    }
}

void keep_last_builds_compact() {
    forget_parsed_ahead();
    for (const std::shared_ptr<KeptProject>& kept : KeptProjects::instance().all()) {
        // A project being built is held by its build.
        const Result<std::optional<ProjectBuildLock>> lock = ProjectBuildLock::try_acquire(kept->root, kept->lock_dir);
        if (!lock || !*lock)
            continue;
        kept->last.keep_digests_only();
        // The outputs' looks taken just after their writes are confirmed now, while nothing waits for it, rather
        // than at the next edit: a first build's are every output of the project.
        if (kept->last.report && !outputs_unchanged(kept->stamps))
            kept->last.report = nullptr;
    }
}

} // namespace tarvelin
