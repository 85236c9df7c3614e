/*
 * Turns a project's last build report into the rows of a list and draws them. `update` runs the
 * pipeline in order: it takes a snapshot of the active project, sorts the diagnostics into kinds,
 * lays out the rows and tells the virtual list how many there are. From then on a diagnostic is
 * passed around as its number in the report, and looked up when its row is built. Those numbers
 * hold only for the snapshot they were made from, so rows and groups have to be renewed together.
 * A click on a group row changes just the layout, while a click on a diagnostic that has a file
 * hands its span to the `jump` callback.
 */
#include "gui/studio/diagnostics_panel.h"

#include "base/shown_text.h"
#include "gui/i18n/i18n.h"
#include "gui/kit/kit.h"

#include <fmt/format.h>

#include <unordered_map>

namespace tarvelin {

using namespace kit;

// Without a project the rows stay empty, which the panel shows as its empty text. One error text
// is chosen at most: the last error hides the missing folder, and that hides an unsaved config
// edit.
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
    // Holding the report through its shared pointer keeps it alive for `diagnostic`, which returns
    // references into it, even when the project gets a newer one.
    rows.report = project->build_report;
    rows.root = project->root;
    // Counted where the toolbar counts them, so that the two agree.
    const LoadedProject::ProblemCounts counts = project->problem_counts();
    rows.errors = counts.errors;
    rows.warnings = counts.warnings;
    if (rows.report) {
        // Running totals: a report with 2 diagnostics of its own and targets with 3, 0 and 4 gives
        // ends of 2, 5, 5 and 9. The last one is the total that `diagnostics()` returns.
        rows.ends.push_back(rows.report->diagnostics.size());
        for (const TargetCompileResult& target : rows.report->targets)
            rows.ends.push_back(rows.ends.back() + target.diagnostics.size());
    }
    return rows;
}

const CompilerDiagnostic& DiagnosticsRows::diagnostic(std::size_t number) const {
    // Finds the first part that ends beyond `number`. With ends 2, 5, 5 and 9, number 5 gives part
    // 3, which is `targets[2]` at place 5 - 5 = 0. `upper_bound` steps over the empty target,
    // where `lower_bound` would stop too early. A number at or past the total would index beyond
    // the targets.
    const auto part = static_cast<std::size_t>(std::ranges::upper_bound(ends, number) - ends.begin());
    const std::size_t first = part == 0 ? 0 : ends[part - 1];
    if (part == 0)
        return report->diagnostics[number];
    return report->targets[part - 1].diagnostics[number - first];
}

namespace {

/// What tells one kind of diagnostic from another: the diagnostics of a kind differ only in their message and key.
std::string kind_key(const CompilerDiagnostic& diagnostic) {
    std::string key = diagnostic.severity == Severity::Error ? "E" : "W";
    key += short_code(diagnostic.code);
    for (const std::optional<std::string>* part : {&diagnostic.target_id, &diagnostic.locale}) {
        // The separator is added even when the part is absent, so a diagnostic with only a target
        // and one with only a locale of the same text get different keys.
        key += '\n';
        if (*part)
            key += **part;
    }
    return key;
}

} // namespace

void DiagnosticGroups::assign(const DiagnosticsRows& rows) {
    kinds_.clear();
    folded_.clear();
    folds_.clear();
    std::unordered_map<std::string, std::size_t> kind_of;
    std::vector<std::string> keys;
    for (std::size_t number = 0; number < rows.diagnostics(); ++number) {
        // A new kind gets the index that its entry in `kinds_` is about to take; a known kind
        // keeps its own. `keys` grows in step with `kinds_`, so one index serves both.
        const auto [found, added] = kind_of.try_emplace(kind_key(rows.diagnostic(number)), kinds_.size());
        if (added) {
            kinds_.emplace_back();
            keys.push_back(found->first);
        }
        kinds_[found->second].push_back(number);
    }
    // Only keys that still fold are carried over. A group that shrinks to two diagnostics is
    // forgotten as open, and comes back closed if it grows to three again.
    std::set<std::string> still_open;
    for (std::size_t kind = 0; kind < kinds_.size(); ++kind) {
        if (kinds_[kind].size() < kFoldsAt) {
            folds_.emplace_back();
            continue;
        }
        // The size is read before the push below, so it is the place this group will have. The key
        // is moved away there too, so it must be looked up in `open_` first.
        folds_.emplace_back(folded_.size());
        if (open_.contains(keys[kind]))
            still_open.insert(keys[kind]);
        folded_.push_back({std::move(keys[kind]), std::move(kinds_[kind])});
    }
    open_ = std::move(still_open);
    lay_out();
}

void DiagnosticGroups::toggle(std::size_t group) {
    if (group >= folded_.size())
        return;
    // `erase` returns 0 when the group was closed, and only then is its key inserted. The key is
    // stored rather than the index, because `assign` may number the groups differently.
    if (!open_.erase(folded_[group].key))
        open_.insert(folded_[group].key);
    lay_out();
}

bool DiagnosticGroups::expanded(std::size_t group) const {
    return group < folded_.size() && open_.contains(folded_[group].key);
}

// Rebuilds the rows from the kinds without reading the report. A kind of 2 followed by a folded
// kind of 3 gives 2 + 1 = 3 rows, or 6 once the group is open. Members of a folded kind are read
// from `folded_`, since `assign` moved them out of `kinds_`.
void DiagnosticGroups::lay_out() {
    rows_.clear();
    for (std::size_t kind = 0; kind < kinds_.size(); ++kind) {
        if (!folds_[kind]) {
            for (const std::size_t number : kinds_[kind])
                rows_.push_back({std::nullopt, number});
            continue;
        }
        const std::size_t group = *folds_[kind];
        rows_.push_back({group, folded_[group].members.front()});
        if (expanded(group)) {
            for (const std::size_t number : folded_[group].members)
                rows_.push_back({std::nullopt, number});
        }
    }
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

    /// The code, target and locale, which a group's diagnostics share.
    std::string kind() const {
        std::string label = code;
        if (target)
            label += " target:" + *target;
        if (locale)
            label += " " + *locale;
        return label;
    }

    /// What a screen reader says of a row: everything that tells it from its neighbours, as the row shows it.
    std::string spoken() const {
        std::string label = kind() + ": " + message;
        if (!location.empty())
            label += fmt::format(" ({})", location);
        return label;
    }
};

Element chip(std::string_view label) {
    return text(label).xs().muted().pad(rem(0.375), rem(0.125)).rounded().fill(Role::Secondary);
}

/// The icon and code of a diagnostic, and the target and locale it was raised for.
Elements kind_badges(const ShownDiagnostic& shown, bool error) {
    // Both chips are constructed even when `when` leaves them out, so the absent target and locale
    // need the `value_or` fallback.
    const Role tone = error ? Role::Danger : Role::Warning;
    return {icon(error ? Icon::CircleX : Icon::TriangleAlert).color(tone),
            text(shown.code)
                .mono()
                .xs()
                .semibold()
                .color(tone)
                .pad(rem(0.375), rem(0.125))
                .rounded()
                .fill(alpha(tone, 0.14))
                .rigid(),
            chip("target:" + shown.target.value_or("")).when(shown.target.has_value()),
            chip(shown.locale.value_or("")).rigid().when(shown.locale.has_value())};
}

} // namespace

std::string diagnostic_location(const CompilerDiagnostic& diagnostic, const Path& root) {
    if (!diagnostic.file)
        return {};
    const Path file(*diagnostic.file);
    // A file outside the root, or any file when the root is empty, is shown by its whole path. The
    // column is added only after a line, as in `name:12:5`.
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

// The groups hold numbers into `rows_`, so the new snapshot must be in place before they are
// assigned.
void DiagnosticsPanel::update() {
    rows_ = DiagnosticsRows::of(state_.workspace.active_project());
    groups_.assign(rows_);
    relist();
}

void DiagnosticsPanel::relist() {
    const int count = static_cast<int>(groups_.rows().size() + (rows_.error_text ? 1 : 0));
    // Opening or closing a group adds or removes at least three rows, so it takes the `reset`
    // branch. The view's own `refresh` follows because `build` draws the counts and chooses
    // between the list and the empty text.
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

Element DiagnosticsPanel::build_row(int index) {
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
    // The error text takes index 0 when there is one, which shifts the rest by one: index 3 is
    // then `rows()[2]`.
    const std::size_t place = rows_.error_text ? row_index - 1 : row_index;
    if (place >= groups_.rows().size())
        return {};
    const auto [group, d] = groups_.rows()[place];
    if (group)
        return group_row(*group);
    const CompilerDiagnostic& diagnostic = rows_.diagnostic(d);
    const bool error = diagnostic.severity == Severity::Error;
    const ShownDiagnostic shown(diagnostic, rows_.root);
    const std::string& code = shown.code;
    // In a narrow pane the message id gives way first, then the target; the code and locale stay whole.
    const bool has_message = shown.message_id.has_value();
    const std::string& location = shown.location;
    const std::string tip = diagnostic.file ? tf("tooltip-diagnostics-row", {{"location", location}})
                                            : tf("tooltip-diagnostics-row-no-location", {{"code", code}});
    // The id carries the diagnostic's number, not its row index, so opening a group above leaves
    // it unchanged.
    Element line =
        column({
                   row(kind_badges(shown, error))
                       .add({text(shown.message_id.value_or("")).mono().xs().medium().grow().when(has_message),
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
        // The handler captures a span of its own instead of the `diagnostic` reference, which
        // belongs to the report of the current snapshot.
        line.on_click([this, span = SpanInfo{diagnostic.file, diagnostic.line, diagnostic.column}] { jump_(span); });
    }
    return column({line}).pad(rem(0.5), rem(0.25));
}

Element DiagnosticsPanel::group_row(std::size_t group) {
    const std::vector<std::size_t>& members = groups_.members(group);
    // A folded group has at least `kFoldsAt` members, so there is a first one. It speaks for all
    // in severity, code, target and locale, which make up the group's key; its message is only an
    // example.
    const CompilerDiagnostic& first = rows_.diagnostic(members.front());
    const bool error = first.severity == Severity::Error;
    const ShownDiagnostic shown(first, rows_.root);
    const bool open = groups_.expanded(group);
    const std::string count =
        tf(error ? "diagnostics-error-count" : "diagnostics-warning-count", {{"count", members.size()}});
    Element line =
        row({icon(open ? Icon::ChevronDown : Icon::ChevronRight).color(Role::Muted)})
            .add(kind_badges(shown, error))
            .add({text(count).xs().semibold().rigid(), text(shown.message).xs().muted().grow().min_width(0)})
            .gap(rem(0.375))
            .pad(rem(0.625), rem(0.375))
            .border(alpha(Role::Border, 0.6))
            .rounded()
            .hover_fill(Role::Accent)
            .id("diagnostics.group." + std::to_string(group))
            .label(shown.kind() + ": " + count + ", " + tf("diagnostics-group-example", {{"message", shown.message}}))
            .tooltip(t(open ? "tooltip-diagnostics-group-close" : "tooltip-diagnostics-group-open"))
            .expanded(open)
            .focusable()
            .on_click([this, group] {
                // The toggle comes first because `relist` takes its count from the rows that it
                // lays out. The diagnostics have not changed, so they are not grouped again.
                groups_.toggle(group);
                relist();
            });
    return column({line}).pad(rem(0.5), rem(0.25));
}

} // namespace tarvelin
