/*
 * Checks how build diagnostics become list rows, first flat and then folded. Each test fills a
 * BuildReport by hand, hands it to a LoadedProject as a shared const report, and reads back what
 * DiagnosticsRows::of makes of it. The second test passes those rows on to one DiagnosticGroups
 * that it assigns several times, because an opened group has to survive a new assignment.
 */
#include "gui/studio/diagnostics_panel.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using testing::ElementsAre;

CompilerDiagnostic named(Severity severity, std::string message) {
    return severity == Severity::Error ? CompilerDiagnostic::error(WarningCode::SyntaxError, std::move(message))
                                       : CompilerDiagnostic::warning(WarningCode::SyntaxError, std::move(message));
}

TEST(DiagnosticsRows, ListTheReportsOwnThenEachTargetsInTheirOrder) {
    BuildReport report;
    report.diagnostics = {named(Severity::Error, "own")};
    report.targets.resize(3);
    report.targets[1].diagnostics = {named(Severity::Warning, "b1"), named(Severity::Warning, "b2")};
    report.targets[2].diagnostics = {named(Severity::Error, "c1")};
    LoadedProject project;
    project.build_report = std::make_shared<const BuildReport>(std::move(report));
    // These two fields together add one row that counts as an error but is not among the
    // diagnostics: four diagnostics plus one give count() 5, and "own" and "c1" plus one give 3
    // errors.
    project.refused_targets = 1;
    project.last_error = "refused";

    const DiagnosticsRows rows = DiagnosticsRows::of(&project);
    EXPECT_EQ(rows.count(), 5u);
    EXPECT_EQ(rows.errors, 3u);
    EXPECT_EQ(rows.warnings, 2u);
    std::vector<std::string> listed;
    for (std::size_t number = 0; number < rows.diagnostics(); ++number)
        listed.push_back(rows.diagnostic(number).message);
    EXPECT_THAT(listed, testing::ElementsAre("own", "b1", "b2", "c1"));

    // The refusal row does not depend on a report, so one row stays when the report is gone.
    project.build_report.reset();
    EXPECT_EQ(DiagnosticsRows::of(&project).count(), 1u);
    EXPECT_EQ(DiagnosticsRows::of(nullptr).count(), 0u);
}

CompilerDiagnostic missing(std::string locale, std::string key) {
    return CompilerDiagnostic::warning(WarningCode::MissingLocaleMessage, "missing " + key)
        .with_locale(locale)
        .with_message_id(key);
}

/// The rows as "group:<count>" and "#<number>".
std::vector<std::string> shown(const DiagnosticGroups& groups) {
    std::vector<std::string> rows;
    for (const auto& [group, number] : groups.rows())
        rows.push_back(group ? fmt::format("group:{}", groups.members(*group).size()) : fmt::format("#{}", number));
    return rows;
}

TEST(DiagnosticGroups, FoldTheRepeatsOfOneCodeTargetAndLocaleUnderTheirCount) {
    BuildReport report;
    report.diagnostics = {missing("de", "a"), named(Severity::Error, "broken"),
                          missing("de", "b"), missing("fr", "a"),
                          missing("de", "c"), missing("fr", "b")};
    report.targets.resize(1);
    // Every key differs, so neither the message nor its id may split a group. These rows follow
    // the report's own six, taking the numbers 6 to 1479.
    for (int key = 0; key < 1474; ++key)
        report.targets[0].diagnostics.push_back(
            std::move(missing("de", std::to_string(key))).with_target("web", TargetFormat::Fluent));
    LoadedProject project;
    project.build_report = std::make_shared<const BuildReport>(std::move(report));

    DiagnosticGroups groups;
    groups.assign(DiagnosticsRows::of(&project));
    // Three for de fold; two for fr, below the fold, and the error stand alone; the target's are a kind of their own.
    EXPECT_THAT(shown(groups), ElementsAre("group:3", "#1", "#3", "#5", "group:1474"));
    // Members are row numbers in the flat list, not positions within the group.
    EXPECT_THAT(groups.members(0), ElementsAre(0, 2, 4));
    EXPECT_FALSE(groups.expanded(1));

    groups.toggle(0);
    // An open group lists its members directly under its header, so #2 and #4 come before #1.
    EXPECT_THAT(shown(groups), ElementsAre("group:3", "#0", "#2", "#4", "#1", "#3", "#5", "group:1474"));
    groups.assign(DiagnosticsRows::of(&project));
    EXPECT_TRUE(groups.expanded(0)) << "a new build keeps what the user opened";
    // Closing group 0 returns the list to five rows; toggling 7, which matches no group here, must
    // leave that number alone.
    groups.toggle(0);
    groups.toggle(7);
    EXPECT_EQ(groups.rows().size(), 5U);

    groups.assign(DiagnosticsRows::of(nullptr));
    EXPECT_TRUE(groups.rows().empty());
}

} // namespace
} // namespace tarvelin
