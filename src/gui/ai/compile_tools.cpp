/*
 * Carries out the assistant's compile and status tools on project handles and turns what the
 * compiler reports into JSON for the model, with a short summary and detail beside it. The compile
 * tool also hands on the config and report as an effect. Both status tools compile a project
 * through one helper, keep its status and counts, and add them up in the same totals type, so a
 * project's figures follow the same rules in either answer. A project that can't be compiled
 * becomes an error outcome, or an error entry in the workspace's list.
 */
#include "core/compile/compiler.h"
#include "core/config/config.h"
#include "core/model/diagnostics.h"
#include "core/status/protected_terms.h"
#include "gui/ai/path_guard.h"
#include "gui/ai/tool_bodies.h"
#include "gui/i18n/i18n.h"
#include "gui/model/compile_pipeline.h"

#include <fmt/format.h>

#include <algorithm>

namespace tarvelin {
namespace {

// Caps only the diagnostics listed in the JSON; the error and warning counts still cover all of
// them.
constexpr std::size_t kMostDiagnostics = 60;

/// What both status tools know of one project.
struct ComputedProjectStatus {
    std::string project_name;
    ProjectStatusSummary status;
    std::size_t error_count = 0;
    std::size_t warning_count = 0;
};

/// The counts that a workspace adds up over its members.
struct StatusTotals {
    StatusCounts counts;
    // A slot is one message in one target locale, the unit that completion is measured in.
    std::uint64_t errors = 0, warnings = 0, slots = 0;

    // Adds raw counts and never percentages, so a large project weighs more in the result than a
    // small one.
    void add(const ComputedProjectStatus& project) {
        const ProjectStatusSummary& status = project.status;
        counts += status.counts;
        errors += project.error_count;
        warnings += project.warning_count;
        // The cast comes before the multiplication, so the product is formed in 64 bits. 200
        // messages with 3 target locales add 600 slots.
        slots += static_cast<std::uint64_t>(status.counts.messages) * status.target_locales.size();
    }

    /// None when there is nothing to translate.
    std::optional<std::uint64_t> completion() const {
        // Without messages or target locales there are no slots, and the division below would be
        // by zero.
        if (slots == 0)
            return std::nullopt;
        // Protected terms count as done. The division rounds down, so 599 of 600 slots give 99,
        // and 100 appears only once the done count reaches the slots. The cap holds if it exceeds
        // them.
        return std::min<std::uint64_t>(100, (counts.translated + counts.protected_terms) * 100 / slots);
    }

    /// The completion and the message counts, under the names both status tools give them.
    void emplace_counts(JsonObject& object) const {
        // Null rather than 0 when there are no slots, so the model can tell "nothing to translate"
        // from "nothing translated".
        const std::optional<std::uint64_t> percent = completion();
        object.emplace("overall_completion_percent", percent ? Json(*percent) : Json());
        object.emplace("total_messages", counts.messages);
        object.emplace("total_translated", counts.translated);
        object.emplace("total_protected", counts.protected_terms);
        object.emplace("total_missing_keys", counts.missing);
        object.emplace("total_untranslated", counts.untranslated);
        object.emplace("total_extra_keys", counts.extra);
        object.emplace("total_duplicate_keys", counts.duplicates);
    }

    std::string completion_text() const {
        const std::optional<std::uint64_t> percent = completion();
        return percent ? fmt::format("{}%", *percent) : std::string("n/a");
    }
};

/// For an optional string or a kept name.
template <class Text>
Json optional_json(const Text& text) {
    return text ? Json(*text) : Json();
}

// Every key is present in each diagnostic, with null for what is unknown, so the model sees one
// shape throughout.
Json diagnostic_json(const CompilerDiagnostic& diagnostic, const Path& root) {
    JsonObject object;
    object.emplace("severity", diagnostic.severity == Severity::Error ? "error" : "warning");
    object.emplace("code", short_code(diagnostic.code));
    object.emplace("target_id", optional_json(diagnostic.target_id));
    object.emplace("locale", optional_json(diagnostic.locale));
    object.emplace("message_id", optional_json(diagnostic.message_id));
    if (diagnostic.file) {
        const Path file(*diagnostic.file);
        // The path is shown relative to the project root. A file outside the root, or one whose
        // relative path comes out empty, is shown by its own path instead.
        const std::optional<Path> below = path_below(file, root);
        object.emplace("file", display_rel_path(below && !below->empty() ? *below : file));
    } else {
        object.emplace("file", nullptr);
    }
    object.emplace("line", diagnostic.line ? Json(*diagnostic.line) : Json());
    object.emplace("column", diagnostic.column ? Json(*diagnostic.column) : Json());
    object.emplace("message", diagnostic.message);
    return object;
}

// Builds what the model reads of a compile. Targets that could not be written are passed
// separately because the report's error count does not include them.
Json compile_result_json(const BuildReport& report, const Path& root,
                         std::span<const TarvelinError> refused_targets = {}) {
    std::vector<std::reference_wrapper<const CompilerDiagnostic>> diagnostics = report.all_diagnostics();
    // Errors go first so that the cap drops warnings before it drops errors; a stable partition
    // keeps the report's order within each group. With 50 errors and 30 warnings, all the errors
    // and the first 10 warnings are listed, and "truncated" is 20. Only references are moved, so
    // the report stays as it was.
    std::stable_partition(diagnostics.begin(), diagnostics.end(),
                          [](const CompilerDiagnostic& d) { return d.severity == Severity::Error; });
    JsonArray shown;
    for (std::size_t i = 0; i < std::min(diagnostics.size(), kMostDiagnostics); ++i)
        shown.push_back(diagnostic_json(diagnostics[i], root));

    JsonObject result;
    // A target that was not written is not a success, whatever the messages say.
    result.emplace("ok", report.error_count() == 0 && refused_targets.empty());
    result.emplace("errors", report.error_count());
    result.emplace("warnings", report.warning_count());
    result.emplace("diagnostics", std::move(shown));
    // The sizes are unsigned, so the subtraction is made only when it can't wrap: 60 diagnostics
    // give 0 and 75 give 15.
    result.emplace("truncated", diagnostics.size() > kMostDiagnostics ? diagnostics.size() - kMostDiagnostics : 0);
    // The key is left out altogether when nothing was refused.
    if (!refused_targets.empty()) {
        JsonArray refused;
        for (const TarvelinError& target : refused_targets)
            refused.emplace_back(target.text());
        result.emplace("refused_targets", std::move(refused));
    }
    return result;
}

// Any error selects the failure text; warnings alone still read as compiled. Each count is first
// put into a phrase of its own, which the sentence then takes in as an argument.
std::string compile_summary(std::size_t errors, std::size_t warnings) {
    if (errors == 0 && warnings == 0)
        return t("ai-chat-tool-compiled-clean");
    const std::string error_text = tf("diagnostics-error-count", {{"count", errors}});
    const std::string warning_text = tf("diagnostics-warning-count", {{"count", warnings}});
    return tf(errors > 0 ? "ai-chat-tool-compile-failed" : "ai-chat-tool-compiled",
              {{"errors", error_text}, {"warnings", warning_text}});
}

// The percentage here is the locale's own, from its summary; the project's overall figure comes
// from StatusTotals.
Json locale_status_json(const LocaleStatusSummary& locale) {
    const StatusCounts& counts = locale.counts;
    JsonObject object;
    object.emplace("locale", locale.locale);
    object.emplace("is_source", locale.is_source);
    object.emplace("completion_percent", locale.completion_percent());
    object.emplace("total_source_keys", counts.messages);
    object.emplace("translated_count", counts.translated);
    object.emplace("protected_count", counts.protected_terms);
    object.emplace("missing_count", counts.missing);
    object.emplace("untranslated_count", counts.untranslated);
    object.emplace("extra_count", counts.extra);
    object.emplace("duplicate_count", counts.duplicates);
    return object;
}

// Sums a single project through StatusTotals so that its keys and rounding match those of the
// workspace totals.
Json project_status_to_json(const ComputedProjectStatus& project) {
    const ProjectStatusSummary& status = project.status;
    StatusTotals totals;
    totals.add(project);
    JsonArray targets;
    for (const std::string& locale : status.target_locales)
        targets.emplace_back(locale);
    JsonArray locales;
    for (const LocaleStatusSummary& locale : status.locales)
        locales.push_back(locale_status_json(locale));

    JsonObject object;
    object.emplace("project", project.project_name);
    object.emplace("source_locale", status.source_locale);
    object.emplace("target_locales", std::move(targets));
    totals.emplace_counts(object);
    object.emplace("error_count", project.error_count);
    object.emplace("warning_count", project.warning_count);
    object.emplace("locales", std::move(locales));
    return object;
}

// Compiles the project afresh on each call and keeps only its name, status and counts, not the
// diagnostics. The error is plain text that both callers pass on to the model.
Result<ComputedProjectStatus, std::string> compute_handle_status(const ProjectHandle& project) {
    Result<CompiledProject> compiled = compile_project_with_protected(project.config_path, project.allowed_outside,
                                                                      std::nullopt, protected_terms_of(project.root));
    if (!compiled)
        return fail(fmt::format("Failed to compile project for status: {}", compiled.error().text()));
    return ComputedProjectStatus{compiled->config.project.name, std::move(compiled->report.status),
                                 compiled->report.error_count(), compiled->report.warning_count()};
}

} // namespace

// Only a compile that yields no outcome at all returns an error here. One that finds errors in the
// messages still gives a full result with its diagnostics, and is marked as not ok at the end.
ToolOutcome tool_compile_project(const ProjectHandle& project) {
    Result<CompileOutcome> compiled =
        compile_and_write_without_lock(project.config_path, project.allowed_outside, protected_terms_of);
    if (!compiled)
        return error_outcome(t("ai-chat-tool-compiling"),
                             fmt::format("Compilation failed: {}", compiled.error().text()));
    // This refers to the object behind the report pointer, which is copied and not moved into the
    // effect below, so the counts can still be read afterwards.
    const BuildReport& report = *compiled->report;
    std::optional<std::string> refusals = compiled->refusals();
    const bool written = !refusals;
    // Has to be built before the effect, which moves the refused targets out of the outcome.
    Json result = compile_result_json(report, project.root, compiled->refused_targets);
    ToolOutcome outcome = success_outcome(
        std::move(result), compile_summary(report.error_count(), report.warning_count()), std::move(refusals),
        tool_effect::Compiled{.config_path = project.config_path,
                              .config = std::make_shared<const TarvelinConfig>(std::move(compiled->config)),
                              .report = compiled->report,
                              .refused_targets = std::move(compiled->refused_targets)});
    // Replaces the flag set by success_outcome with the same rule as "ok" in the JSON: no errors
    // and no refused target.
    outcome.ok = report.error_count() == 0 && written;
    return outcome;
}

ToolOutcome tool_get_project_status(const ProjectHandle& project) {
    const std::string summary = t("ai-chat-tool-checked-status");
    Result<ComputedProjectStatus, std::string> status = compute_handle_status(project);
    if (!status)
        return error_outcome(summary, std::move(status.error()));
    // These totals serve the detail line only; the JSON adds up its own from the same status.
    StatusTotals totals;
    totals.add(*status);
    return success_outcome(project_status_to_json(*status), summary,
                           fmt::format("{} · {} missing · {} untranslated · {} errors", totals.completion_text(),
                                       totals.counts.missing, totals.counts.untranslated, totals.errors));
}

// Compiles the members one after another and adds them into one set of totals.
ToolOutcome tool_get_workspace_status(const std::vector<NamedProjectHandle>& members) {
    StatusTotals totals;
    JsonArray projects;
    for (const NamedProjectHandle& member : members) {
        Result<ComputedProjectStatus, std::string> status = compute_handle_status(member.handle);
        // One broken member does not fail the tool. It is listed with its error and adds nothing
        // to the totals, yet still counts as a project: with three members of which one fails,
        // project_count is 3 and the totals cover two.
        if (!status) {
            JsonObject failed;
            failed.emplace("project", member.name);
            failed.emplace("error", std::move(status.error()));
            projects.push_back(std::move(failed));
            continue;
        }
        totals.add(*status);
        projects.push_back(project_status_to_json(*status));
    }
    JsonObject result;
    result.emplace("project_count", members.size());
    // The percentage is weighted by slots: a finished project of 100 slots beside an untouched one
    // of 300 gives 25, not 50. If there are no members, or all of them failed, it is null here and
    // "n/a" in the detail line.
    totals.emplace_counts(result);
    result.emplace("total_errors", totals.errors);
    result.emplace("total_warnings", totals.warnings);
    result.emplace("projects", std::move(projects));
    return success_outcome(result, t("ai-chat-tool-checked-workspace"),
                           fmt::format("{} projects · {} · {} missing · {} untranslated · {} errors", members.size(),
                                       totals.completion_text(), totals.counts.missing, totals.counts.untranslated,
                                       totals.errors));
}

} // namespace tarvelin
