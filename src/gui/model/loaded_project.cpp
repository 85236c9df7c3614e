/*
 * Keeps the state of one open project in step with its configuration file, its sources on disk and
 * its compiles. A load reads the configuration into a draft, validates it, lists the sources and
 * picks what to show first. A reload runs the same load into a second object, from which
 * take_reread moves over only some fields, so that what the user has open survives. Outputs are
 * addressed by two indices into the latest build report, which are checked at each lookup and
 * repaired when a new report arrives. The status is derived on demand from the phase and the
 * problem counts.
 */
#include "gui/model/loaded_project.h"

#include "base/files.h"
#include "base/text.h"
#include "base/utf8.h"
#include "core/compile/discovery.h"
#include "core/compile/outputs.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace tarvelin {
namespace {

// A root such as "/" ends in no name, and ".." does not say which folder it is; both give
// "Untitled", as does a name that is not valid UTF-8.
std::string folder_name(const Path& root) {
    const std::string name = tidy_path(root).filename();
    return name.empty() || name == ".." || !is_valid_utf8(name) ? "Untitled" : name;
}

/// The value of a line such as `name = "Shop"`, even if its quote is never closed; empty for any other line.
std::string_view name_in_line(std::string_view line) {
    const auto assignment = split_once(line, "=");
    if (!assignment || trim(assignment->first) != "name")
        return {};
    const std::string_view value = trim(assignment->second);
    if (!value.starts_with('"') && !value.starts_with('\''))
        return {};
    const std::string_view quoted = value.substr(1);
    // For a quote that is never closed, find returns npos and substr takes the rest of the line,
    // so name = "Shop without its end still gives Shop.
    return trim(quoted.substr(0, quoted.find(value.front())));
}

std::vector<LocaleSources> by_locale(const DiscoveredSources& discovered) {
    std::vector<LocaleSources> sources;
    for (const auto& [locale, files] : discovered)
        sources.push_back({locale.tag(), files});
    return sources;
}

Result<std::vector<LocaleSources>> list_sources(const ProjectBoundary& boundary, const TarvelinConfig& config) {
    TRY_ASSIGN(const auto discovered, discover_source_files(boundary, config));
    return by_locale(discovered);
}

// The draft is still the empty one here, as loading it failed. Its name must be set before
// with_defaults, which builds the configuration from the draft. A file that cannot even be read
// counts as empty text, and the project is then named after its folder.
void enter_parse_error_state(LoadedProject& project, const TarvelinError& error) {
    project.draft.project.name = extract_raw_name(read_config_text(project.config_path).value_or(""), project.root);
    project.config = project.draft.with_defaults();
    project.load_error = project.last_error = error.full_text();
    project.phase = LoadedProject::Phase::Settled;
}

void enter_needs_setup_state(LoadedProject& project) {
    project.config = project.draft.with_defaults();
    // Only the configuration gets the folder's name; the draft keeps the blank that the file has.
    if (is_blank(project.name()))
        project.config.project.name = folder_name(project.root);
    project.phase = LoadedProject::Phase::NeedsSetup;
}

Result<> read_configuration(LoadedProject& project) {
    Result<TarvelinConfigDraft> draft = TarvelinConfigDraft::load(project.config_path);
    if (!draft) {
        enter_parse_error_state(project, draft.error());
        return {};
    }
    project.draft = std::move(*draft);
    Result<TarvelinConfig> config = project.draft.try_into_config();
    if (!config) {
        enter_needs_setup_state(project);
        return {};
    }
    project.config = std::move(*config);
    // Unlike a file that does not parse or is incomplete, sources that cannot be listed fail the
    // whole load. This comes before config_loaded is set, so a loaded project has its sources.
    TRY_ASSIGN(project.sources, list_sources(project.boundary(), project.config));
    project.phase = LoadedProject::Phase::Building;
    project.config_loaded = true;
    return {};
}

bool has_files(const LocaleSources& sources) {
    return !sources.files.empty();
}

/// Takes away the temporaries that saves killed part of the way left beside the configuration and the sources, as the
/// compile does beside the outputs it writes, and keeps what other programs wrote that such a save left there.
void sweep_temporaries(LoadedProject& project) {
    const ProjectBoundary boundary = project.boundary();
    std::vector<Path> swept;
    // Sweeps the folder of a file once, however many sources lie in it.
    const auto sweep_beside = [&](const Path& file) {
        if (std::ranges::find(swept, file.parent_path()) != swept.end())
            return;
        swept.push_back(file.parent_path());
        std::ranges::move(boundary.remove_orphaned_temporaries_beside(file), std::back_inserter(project.kept_texts));
    };
    sweep_beside(project.config_path);
    for (const LocaleSources& locale : project.sources) {
        for (const Path& file : locale.files)
            sweep_beside(file);
    }
}

} // namespace

Result<LoadedProject> LoadedProject::load(const Path& path, AllowedOutside allowed) {
    const auto [root, config_path] = resolve_config_path(absolute_or_given(path));
    if (!is_file(config_path))
        return fail(TarvelinError::message("failed to load " + display_path(config_path)));

    LoadedProject project{.key = ProjectKey::of(config_path), .root = root, .config_path = config_path};
    // Must be set before the configuration is read: listing the sources asks boundary(), which
    // without it allows no outside folder.
    project.allowed_outside_of = std::move(allowed);
    TRY(read_configuration(project));
    sweep_temporaries(project);
    // A project that loaded but has neither a target nor a source file has nothing to sum up, so
    // it opens on its configuration file, as a broken or incomplete one does.
    if (project.config_loaded && (!project.config.targets.empty() || std::ranges::any_of(project.sources, has_files))) {
        project.set_active_project_summary();
    } else {
        project.set_active_source(config_path);
    }
    return project;
}

std::vector<OutsideFolder> LoadedProject::allowed_outside() const {
    return allowed_outside_of ? allowed_outside_of(root) : std::vector<OutsideFolder>();
}

ProjectBoundary LoadedProject::boundary() const {
    return ProjectBoundary::of_project(root, allowed_outside());
}

bool LoadedProject::is_source_locale(std::string_view locale) const {
    return same_locale(locale, config.project.source_locale);
}

std::optional<std::string> LoadedProject::locale_for_file(const Path& path) const {
    for (const auto& [locale, files] : sources) {
        if (std::ranges::any_of(files, [&](const Path& file) { return same_path(file, path); }))
            return locale;
    }
    return std::nullopt;
}

Path LoadedProject::default_open_file() const {
    for (const LocaleSources& entry : sources) {
        if (has_files(entry) && is_source_locale(entry.locale))
            return entry.files.front();
    }
    const auto first = std::ranges::find_if(sources, has_files);
    return first == sources.end() ? config_path : first->files.front();
}

// Both indices are checked because a newer report may have fewer targets or files. The pointer
// leads into build_report and is good only while that report is held.
const CompiledFile* LoadedProject::output_file(OutputDocument output) const {
    if (!build_report || output.target_index >= build_report->targets.size())
        return nullptr;
    const std::vector<CompiledFile>& files = build_report->targets[output.target_index].files;
    return output.file_index < files.size() ? &files[output.file_index] : nullptr;
}

std::string LoadedProject::output_text(OutputDocument output) const {
    const CompiledFile* file = output_file(output);
    if (!file)
        return {};
    if (!file->on_disk)
        return file->contents;
    const std::optional<Path> path = written_output_path(output);
    return path ? read_output(boundary(), *path) : std::string();
}

std::optional<Path> LoadedProject::written_output_path(OutputDocument output) const {
    const CompiledFile* file = output_file(output);
    if (!file || !file->on_disk)
        return std::nullopt;
    // Looked up by the id in the report, not by its index: a target that has since left the
    // configuration gives no path.
    const TargetConfig* target = config.find_target(build_report->targets[output.target_index].target_id);
    if (!target)
        return std::nullopt;
    return resolve_output_file_path(root, *target, *file);
}

std::string LoadedProject::read_output(const ProjectBoundary& boundary, const Path& path) {
    Result<std::string> text = boundary.read(path, Access::Write);
    return text ? std::move(*text) : text.error().full_text();
}

std::string LoadedProject::output_display_path(std::string_view target_id, const Path& relative_path) const {
    const TargetConfig* target = config.find_target(target_id);
    // With an empty root the path stays relative to the project. The contents are left empty, as
    // only the path is wanted.
    return display_path(target ? resolve_output_file_path({}, *target, {relative_path, ""}) : relative_path);
}

// Remembers the file apart from the active document, so that it is still known after an output or
// the summary is shown.
void LoadedProject::set_active_source(Path path, std::optional<std::string> locale) {
    last_source_path = path;
    last_source_locale = locale;
    active_document = SourceFileDocument{std::move(path), std::move(locale)};
}

void LoadedProject::set_active_source(const Path& path) {
    set_active_source(path, locale_for_file(path));
}

void LoadedProject::set_active_output(OutputDocument output) {
    last_output = output;
    active_document = output;
}

std::uint64_t LoadedProject::next_revision() {
    // Projects are read on background threads too.
    static std::atomic<std::uint64_t> last{0};
    // Raised before it is returned, so the first revision is 1 and no two calls get the same
    // number.
    return ++last;
}

Result<> LoadedProject::reload() {
    // Even a reading that fails means the file changed under whatever compile runs.
    ++config_reads;
    return take_reread(reread(config_path, allowed_outside()));
}

LoadedProject::Reread LoadedProject::reread(const Path& config_path, std::vector<OutsideFolder> allowed) {
    if (!is_file(config_path))
        return std::optional<LoadedProject>();
    // The answers are captured by value, so a load on another thread does not call the project's
    // own allowed_outside_of, which belongs to the UI thread. take_reread leaves that one in
    // place.
    TRY_ASSIGN(LoadedProject fresh, load(config_path, [allowed = std::move(allowed)](const Path&) { return allowed; }));
    return std::optional(std::move(fresh));
}

Result<> LoadedProject::take_reread(Reread read) {
    if (!read)
        return fail(read.error());
    if (!*read) {
        mark_missing();
        return {};
    }
    LoadedProject& fresh = **read;
    revision = next_revision();
    config = std::move(fresh.config);
    draft = std::move(fresh.draft);
    sources = std::move(fresh.sources);
    load_error = last_error = fresh.load_error;
    config_loaded = fresh.config_loaded;
    missing = false;
    // A configuration that loads keeps the current phase and report: the fresh phase would be
    // Building, and taking it would end a Compiling that is still under way. One that does not
    // load has no use for the old report and settles or asks for setup.
    if (!config_loaded) {
        phase = fresh.phase;
        build_report.reset();
    }
    if (load_error)
        set_active_source(config_path);
    return {};
}

// The configuration and draft stay, so the project keeps its name. With last_error and the report
// gone and the phase Settled, problem_counts gives one error, for the missing folder itself. A
// later take_reread that finds the file clears the mark.
bool LoadedProject::mark_missing() {
    if (std::exchange(missing, true))
        return false;
    revision = next_revision();
    sources.clear();
    build_report.reset();
    status_summary.reset();
    active_document.reset();
    last_source_path.reset();
    last_source_locale.reset();
    last_error.reset();
    refused_targets = 0;
    phase = Phase::Settled;
    return true;
}

Result<DiscoveredSources> LoadedProject::list_sources(const Path& config_path, std::span<const OutsideFolder> allowed,
                                                      const TarvelinConfig& config) {
    const ProjectBoundary boundary = ProjectBoundary::of_project(
        resolve_config_path(config_path).root, std::vector<OutsideFolder>(allowed.begin(), allowed.end()));
    return discover_source_files(boundary, config);
}

void LoadedProject::apply_compile_result(TarvelinConfig compiled_config, std::shared_ptr<const BuildReport> report,
                                         std::optional<DiscoveredSources> listed) {
    revision = next_revision();
    config = std::move(compiled_config);
    draft = TarvelinConfigDraft::from(config);
    config_loaded = true;
    // If no list was brought and listing here fails, the earlier sources stay.
    if (listed)
        sources = by_locale(*listed);
    else if (auto found = tarvelin::list_sources(boundary(), config))
        sources = std::move(*found);
    phase = Phase::Settled;
    last_error.reset();
    refused_targets = 0;
    // Points at the status inside the report while sharing ownership of the whole report, so the
    // summary stays valid after build_report is reset. It must come before the next line moves the
    // report away.
    status_summary = {report, &report->status};
    build_report = std::move(report);

    // A last_output of target 3, file 5 against a report of two targets becomes target 0, file 5,
    // and then file 0 if that target has five files or fewer.
    if (last_output.target_index >= build_report->targets.size())
        last_output.target_index = 0;
    if (!output_file(last_output))
        last_output.file_index = 0;
    // Even file 0 may not exist, when the report has no targets or the target has no files; a
    // source is then shown instead.
    if (const auto* output = shown<OutputDocument>(); output && !output_file(*output)) {
        output_file(last_output) ? set_active_output(last_output) : set_active_source(default_open_file());
    }
}

LoadedProject::ProblemCounts LoadedProject::problem_counts() const {
    ProblemCounts counts;
    // The refused targets share one text and count one each; any other failure, or the folder gone, is one error.
    counts.errors = refused_targets > 0 ? refused_targets : (last_error || missing || unsaved_config_edit ? 1 : 0);
    if (build_report) {
        const std::weak_ptr<const BuildReport>& counted = counted_report.report;
        // Neither owner coming before the other means that both are the same report. Owners are
        // compared rather than addresses, so a new report that lies where a freed one lay is still
        // counted afresh. This writes the cache although the method is const, so calls on one
        // project must not overlap.
        if (counted.owner_before(build_report) || build_report.owner_before(counted) || counted.expired())
            counted_report = {build_report, {build_report->error_count(), build_report->warning_count()}};
        // Two refused targets and a report with three errors make five; a last_error with no
        // refused target makes four with the same report.
        counts.errors += counted_report.counts.errors;
        counts.warnings += counted_report.counts.warnings;
    }
    return counts;
}

CompileStatus LoadedProject::status() const {
    switch (phase) {
    case Phase::Unread: return {CompileStatus::NoProject};
    case Phase::NeedsSetup: return {CompileStatus::NeedsSetup};
    case Phase::Building: return {CompileStatus::Building};
    case Phase::Compiling: return {CompileStatus::Compiling};
    case Phase::Settled: break;
    }
    // Reached only when settled: while a compile runs, the problems of the previous one do not
    // show in the status.
    const ProblemCounts counts = problem_counts();
    return CompileStatus::from_counts(counts.errors, counts.warnings);
}

std::string extract_raw_name(std::string_view text, const Path& root) {
    for (const std::string_view line : split_lines(text)) {
        // A line such as name = "" counts as no name, and the search goes on.
        if (const std::string_view name = name_in_line(line); !name.empty())
            return std::string(name);
    }
    return folder_name(root);
}

bool same_locale(std::string_view a, std::string_view b) {
    const Result<LanguageId> first = parse_langid(trim(a));
    const Result<LanguageId> second = parse_langid(trim(b));
    // If either tag does not parse, both are compared as text, so two equal malformed tags still
    // match, whatever their ASCII case.
    return first && second ? *first == *second : equals_ignoring_ascii_case(a, b);
}

bool same_locale(std::string_view listed, const LanguageId& locale) {
    const Result<LanguageId> parsed = parse_langid(trim(listed));
    return parsed ? *parsed == locale : equals_ignoring_ascii_case(listed, locale.tag());
}

} // namespace tarvelin
