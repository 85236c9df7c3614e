#include "gui/studio/diagnostics_panel.h"

#include "base/shown_text.h"
#include "gui/i18n/i18n.h"
#include "gui/kit/kit.h"

#include <fmt/format.h>

namespace tarvelin {

using namespace kit;

DiagnosticsRows DiagnosticsRows::of(const LoadedProject* project) {
    DiagnosticsRows rows;
    if (!project)
        return rows;
    if (project->last_error)
        rows.error_text = shown_text(*project->last_error, TextShape::Prose);
    else if (project->missing)
        rows.error_text = tf("diagnostics-project-missing", {{"path", shown_text(display_path(project->root))}});
    else if (project->unsaved_config_edit)
        rows.error_text = tf("diagnostics-config-unsaved", {{"error", shown_text(*project->unsaved_config_edit)}});
    rows.report = project->build_report;
    rows.root = project->root;
    // Counted where the toolbar counts them, so that the two agree.
    const LoadedProject::ProblemCounts counts = project->problem_counts();
    rows.errors = counts.errors;
    rows.warnings = counts.warnings;
    if (rows.report) {
        rows.ends.push_back(rows.report->diagnostics.size());
        for (const TargetCompileResult& target : rows.report->targets)
            rows.ends.push_back(rows.ends.back() + target.diagnostics.size());
    }
    return rows;
}

const CompilerDiagnostic& DiagnosticsRows::diagnostic(std::size_t number) const {
    const auto part = static_cast<std::size_t>(std::ranges::upper_bound(ends, number) - ends.begin());
    const std::size_t first = part == 0 ? 0 : ends[part - 1];
    if (part == 0)
        return report->diagnostics[number];
    return report->targets[part - 1].diagnostics[number - first];
}

namespace {

/// A diagnostic's texts as its row shows them: what came from the project or the system, written out.
struct ShownDiagnostic {
    std::string code;
    std::optional<std::string> target;
    std::optional<std::string> locale;
    std::optional<std::string> message_id;
    std::string message;
    std::string location;

    ShownDiagnostic(const CompilerDiagnostic& diagnostic, const Path& root)
        : code(short_code(diagnostic.code)),
          message(shown_text(diagnostic.message, TextShape::Prose)),
          location(diagnostic_location(diagnostic, root)) {
        const auto line = [](const auto& text) -> std::optional<std::string> {
            return text ? std::optional(shown_text(*text)) : std::nullopt;
        };
        target = line(diagnostic.target_id);
        locale = line(diagnostic.locale);
        message_id = line(diagnostic.message_id);
    }

    /// What a screen reader says of a row: everything that tells it from its neighbours, as the row shows it.
    std::string spoken() const {
        std::string label = code;
        if (target)
            label += " target:" + *target;
        if (locale)
            label += " " + *locale;
        label += ": " + message;
        if (!location.empty())
            label += fmt::format(" ({})", location);
        return label;
    }
};

} // namespace

std::string diagnostic_location(const CompilerDiagnostic& diagnostic, const Path& root) {
    if (!diagnostic.file)
        return {};
    const Path file(*diagnostic.file);
    const std::optional<Path> below = root.empty() ? std::nullopt : path_below(file, root);
    std::string location = shown_text(display_path(below && !below->empty() ? *below : file));
    if (diagnostic.line) {
        location += ":" + std::to_string(*diagnostic.line);
        if (diagnostic.column)
            location += ":" + std::to_string(*diagnostic.column);
    }
    return location;
}

DiagnosticsPanel::DiagnosticsPanel(QWidget* parent, const StudioState& state, std::function<void(const SpanInfo&)> jump,
                                   std::function<void()> close)
    : View(parent),
      state_(state),
      jump_(std::move(jump)),
      close_(std::move(close)),
      list_(new VirtualList(
          this, {"diagnostics.list"}, [this](int index) { return build_row(index); }, 64)) {
    setObjectName("diagnostics");
}

void DiagnosticsPanel::update() {
    rows_ = DiagnosticsRows::of(state_.workspace.active_project());
    const int count = static_cast<int>(rows_.count());
    count == list_->count() ? list_->refresh(count) : list_->reset(count);
    refresh();
}

Element DiagnosticsPanel::build() {
    Element header = header_bar({
        text(t("diagnostics-heading")).xs().semibold().muted(),
        spacer(),
        tag(tf("diagnostics-error-count", {{"count", rows_.errors}}), Tone::Danger).id("diagnostics.errors"),
        tag(tf("diagnostics-warning-count", {{"count", rows_.warnings}}), Tone::Warning).id("diagnostics.warnings"),
        icon_button(Icon::X, t("tooltip-diagnostics-close")).id("diagnostics.close").on_click([this] { close_(); }),
    });
    const Element body = rows_.count() == 0
                             ? text(t("diagnostics-empty")).xs().muted().pad(rem(0.75)).id("diagnostics.empty")
                             : Element(list_).grow();
    return column({header.gap(rem(0.375)), body}).fill(Role::Sidebar).grow();
}

Element DiagnosticsPanel::build_row(int index) const {
    const auto row_index = static_cast<std::size_t>(index);
    if (rows_.error_text && row_index == 0) {
        return row({icon(Icon::CircleX).color(Role::Danger), paragraph(*rows_.error_text).mono().xs().grow()})
            .gap(rem(0.5))
            .align(Align::Start)
            .pad(rem(0.5))
            .rounded()
            .fill(alpha(Role::Danger, 0.12))
            .id("diagnostics.error-text")
            .focusable();
    }
    const std::size_t d = rows_.error_text ? row_index - 1 : row_index;
    if (d >= rows_.diagnostics())
        return {};
    const CompilerDiagnostic& diagnostic = rows_.diagnostic(d);
    const bool error = diagnostic.severity == Severity::Error;
    const Role tone = error ? Role::Danger : Role::Warning;
    const ShownDiagnostic shown(diagnostic, rows_.root);
    const std::string& code = shown.code;
    const auto chip = [](std::string_view label) {
        return text(label).xs().muted().pad(rem(0.375), rem(0.125)).rounded().fill(Role::Secondary);
    };
    // In a narrow pane the message id gives way first, then the target; the code and locale stay whole.
    const bool has_message = shown.message_id.has_value();
    const std::string& location = shown.location;
    const std::string tip = diagnostic.file ? tf("tooltip-diagnostics-row", {{"location", location}})
                                            : tf("tooltip-diagnostics-row-no-location", {{"code", code}});
    Element line = column({
                              row({icon(error ? Icon::CircleX : Icon::TriangleAlert).color(tone),
                                   text(code)
                                       .mono()
                                       .xs()
                                       .semibold()
                                       .color(tone)
                                       .pad(rem(0.375), rem(0.125))
                                       .rounded()
                                       .fill(alpha(tone, 0.14))
                                       .rigid(),
                                   chip("target:" + shown.target.value_or("")).when(shown.target.has_value()),
                                   chip(shown.locale.value_or("")).rigid().when(shown.locale.has_value()),
                                   text(shown.message_id.value_or("")).mono().xs().medium().grow().when(has_message),
                                   spacer().when(!has_message)})
                                  .gap(rem(0.375)),
                              paragraph(shown.message).xs().pad(rem(1.25), 0, 0, 0),
                              text(location).mono().xs().muted().pad(rem(1.25), 0, 0, 0).when(!location.empty()),
                          })
                       .gap(rem(0.25))
                       .pad(rem(0.625), rem(0.375))
                       .border(alpha(Role::Border, 0.6))
                       .rounded()
                       .hover_fill(Role::Accent)
                       .id("diagnostics.row." + std::to_string(d))
                       .label(shown.spoken())
                       .tooltip(tip)
                       .focusable();
    if (diagnostic.file) {
        line.on_click([this, span = SpanInfo{diagnostic.file, diagnostic.line, diagnostic.column}] { jump_(span); });
    }
    return column({line}).pad(rem(0.5), rem(0.25));
}

} // namespace tarvelin
