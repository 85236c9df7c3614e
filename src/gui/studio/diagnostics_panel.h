#pragma once

#include "core/model/span.h"
#include "gui/kit/view.h"
#include "gui/kit/virtual_list.h"
#include "gui/studio/studio_state.h"

namespace tarvelin {

/// What the diagnostics panel lists for a project: its error text first, if any, then the build's diagnostics, found
/// in the report by their number: a large project's 200,000 are neither copied nor listed for each update.
struct DiagnosticsRows {
    std::optional<std::string> error_text;
    std::shared_ptr<const BuildReport> report;
    Path root;
    std::size_t errors = 0;
    std::size_t warnings = 0;

    static DiagnosticsRows of(const LoadedProject* project);
    std::size_t count() const { return diagnostics() + (error_text ? 1 : 0); }
    std::size_t diagnostics() const { return ends.empty() ? 0 : ends.back(); }
    /// The diagnostic of that number, below `diagnostics()`: the report's own, then each target's.
    const CompilerDiagnostic& diagnostic(std::size_t number) const;

private:
    /// Where the report's own diagnostics end, then each target's.
    std::vector<std::size_t> ends;
};

/// The location of a diagnostic as the panel shows it: relative to the root, with line and column.
std::string diagnostic_location(const CompilerDiagnostic& diagnostic, const Path& root);

/// The list of errors and warnings of the active project's last build, below the centre pane.
class DiagnosticsPanel : public kit::View {
public:
    DiagnosticsPanel(QWidget* parent, const StudioState& state, std::function<void(const SpanInfo&)> jump,
                     std::function<void()> close);

    /// Takes the active project's rows again.
    void update();

protected:
    kit::Element build() override;

private:
    kit::Element build_row(int index) const;

    const StudioState& state_;
    std::function<void(const SpanInfo&)> jump_;
    std::function<void()> close_;
    DiagnosticsRows rows_;
    kit::VirtualList* list_;
};

} // namespace tarvelin
