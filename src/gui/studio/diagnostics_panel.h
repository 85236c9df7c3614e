#pragma once

#include "core/model/span.h"
#include "gui/kit/view.h"
#include "gui/kit/virtual_list.h"
#include "gui/studio/studio_state.h"

#include <set>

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

/// The rows the panel shows. A diagnostic that many messages repeat (one code, target and locale) stands once, as a
/// row with its count that opens to list them; the rest are listed one by one, each kind together. The rows are
/// numbers into the report, so that a large project's 200,000 diagnostics cost a pass, never a copy.
class DiagnosticGroups {
public:
    /// How often a diagnostic is repeated before its repeats fold under one row.
    static constexpr std::size_t kFoldsAt = 3;

    struct Row {
        /// The row of a folded group, by its place in `members`; else none, for one diagnostic.
        std::optional<std::size_t> group;
        /// The diagnostic's number, or for a group that of its first.
        std::size_t number = 0;
    };

    /// Groups the rows' diagnostics again. The groups the user opened stay open.
    void assign(const DiagnosticsRows& rows);
    /// Opens or closes a folded group.
    void toggle(std::size_t group);
    bool expanded(std::size_t group) const;
    /// The numbers of a folded group's diagnostics.
    const std::vector<std::size_t>& members(std::size_t group) const { return folded_[group].members; }
    const std::vector<Row>& rows() const { return rows_; }

private:
    struct Folded {
        std::string key;
        std::vector<std::size_t> members;
    };
    void lay_out();

    /// Each kind's diagnostics, in the order the report first names the kind.
    std::vector<std::vector<std::size_t>> kinds_;
    std::vector<Folded> folded_;
    /// Per kind, its place in `folded_` if it folds.
    std::vector<std::optional<std::size_t>> folds_;
    std::set<std::string> open_;
    std::vector<Row> rows_;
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
    kit::Element build_row(int index);
    kit::Element group_row(std::size_t group);
    /// Lists the rows again after they were grouped or a group opened.
    void relist();

    const StudioState& state_;
    std::function<void(const SpanInfo&)> jump_;
    std::function<void()> close_;
    DiagnosticsRows rows_;
    DiagnosticGroups groups_;
    kit::VirtualList* list_;
};

} // namespace tarvelin
