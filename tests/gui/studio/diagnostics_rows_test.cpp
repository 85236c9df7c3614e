#include "gui/studio/diagnostics_panel.h"

#include <gmock/gmock.h>

namespace tarvelin {
namespace {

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

    project.build_report.reset();
    EXPECT_EQ(DiagnosticsRows::of(&project).count(), 1u);
    EXPECT_EQ(DiagnosticsRows::of(nullptr).count(), 0u);
}

} // namespace
} // namespace tarvelin
