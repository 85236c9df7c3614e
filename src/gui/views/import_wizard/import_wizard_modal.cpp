#include "gui/views/import_wizard/import_wizard_modal.h"

#include "base/text.h"
#include "base/utf8.h"
#include "gui/i18n/i18n.h"
#include "gui/kit/kit.h"
#include "gui/kit/text_input.h"
#include "gui/kit/virtual_list.h"

#include <fmt/format.h>

#include <algorithm>

namespace tarvelin {

using namespace kit;

namespace {

constexpr int kFileRowEstimate = 40;
constexpr int kCardEstimate = 124;
constexpr int kSkippedRowEstimate = 24;

struct StrategyEntry {
    DuplicateKeyStrategy strategy;
    std::string_view name;
    std::string_view accessibility_id;
    std::string_view label_id;
    std::string_view tooltip_id;
};

constexpr StrategyEntry kStrategies[] = {
    {DuplicateKeyStrategy::Deduplicate, "import-dup-dedup-btn", "import-wizard.dup-strategy.deduplicate",
     "import-wizard-dup-strategy-deduplicate", "tooltip-import-dup-deduplicate"},
    {DuplicateKeyStrategy::PrefixWithStem, "import-dup-prefix-btn", "import-wizard.dup-strategy.prefix",
     "import-wizard-dup-strategy-prefix", "tooltip-import-dup-prefix"},
    {DuplicateKeyStrategy::KeepAll, "import-dup-keep-btn", "import-wizard.dup-strategy.keep",
     "import-wizard-dup-strategy-keep", "tooltip-import-dup-keep"},
};

int clamped(int wanted, int low, int high) {
    return std::clamp(wanted, low, high);
}

Element error_box(const std::optional<std::string>& error) {
    if (!error)
        return {};
    return column({paragraph(*error).xs().color(Role::Danger)})
        .pad(rem(0.75), rem(0.5))
        .rounded()
        .tint(Role::Danger, 0.45, 0.1)
        .id("import-wizard.error");
}

Element label_text(std::string_view content) {
    return text(content).xs().semibold();
}

/// Back at the left, the step's forward button at the right.
Element step_footer(Element back, Element next) {
    return row({std::move(back), spacer(), std::move(next)}).pad(0, rem(0.25), 0, 0);
}

std::string shown_relative_path(const Path& path) {
    return replace_all(to_utf8_lossy(path.string()), "\\", "/");
}

} // namespace

ImportWizardModal::ImportWizardModal(QWidget* owner)
    : Modal(owner, {.id = "import-wizard", .max_width = 680, .min_width = 320}),
      name_input_(
          new TextInput(this, {.identity = {"import-wizard.project-name", t("import-wizard-project-name-label")},
                               .placeholder = t("import-wizard-project-name-placeholder"),
                               .on_edit =
                                   [this](const std::string& name) {
                                       state_.set_project_name(name);
                                       refresh();
                                   },
                               // Enter imports, as the footer's button does once a folder is chosen.
                               .on_enter =
                                   [this] {
                                       if (state_.resolved_project_dir())
                                           import_project();
                                   }})),
      file_list_(new VirtualList(
          this, {"import-wizard.file-list.rows"}, [this](int row) { return file_row(row); }, kFileRowEstimate)),
      duplicate_list_(new VirtualList(
          this, {"import-wizard.duplicates.rows"}, [this](int row) { return duplicate_card(row); }, kCardEstimate)),
      skipped_list_(new VirtualList(
          this, {"import-wizard.skipped.rows", t("import-wizard-skipped-list")},
          [this](int row) { return skipped_row(row); }, kSkippedRowEstimate)) {
    // A folder may hold hundreds of files: Tab goes past them to Next, the arrows through them.
    file_list_->steer_as_one_tab_stop();
}

void ImportWizardModal::open() {
    state_.open();
    name_input_->set_value("");
    file_list_->reset(0);
    duplicate_list_->reset(0);
    skipped_list_->reset(0);
    Modal::open();
    focus_first_field();
}

void ImportWizardModal::show_step() {
    refresh();
    focus_first_field();
}

void ImportWizardModal::load_source_folder(const Path& folder) {
    apply_scan(folder, scan_directory_for_imports(folder));
}

void ImportWizardModal::apply_scan(const Path& folder, Result<ScanResult> scan) {
    const bool found = state_.apply_scan(folder, std::move(scan));
    skipped_list_->reset(static_cast<int>(state_.skipped().size()));
    if (found) {
        name_input_->set_value(state_.project_name());
        file_list_->reset(static_cast<int>(state_.files().size()));
        return show_step();
    }
    refresh();
}

void ImportWizardModal::set_destination(Path folder) {
    state_.set_destination(std::move(folder));
    refresh();
}

Element ImportWizardModal::content() {
    const Element close_button =
        close_cross(t("tooltip-modal-close")).id("import-wizard.close", "import-wizard-close-btn").on_click([this] {
            cancel();
        });
    Element body;
    switch (state_.step()) {
    case ImportWizardStep::SelectFolder: body = folder_step(); break;
    case ImportWizardStep::ReviewFiles: body = review_step(); break;
    case ImportWizardStep::ResolveDuplicates: body = duplicates_step(); break;
    case ImportWizardStep::ConfigureOutput: body = output_step(); break;
    }
    const std::string title = t("import-wizard-title");
    return column({modal_header(Icon::FolderOpen, title, close_button).xs(), body})
        .max_height(clamped(height() - 48, 320, 680))
        .label(title);
}

Element ImportWizardModal::folder_step() {
    return column({icon(Icon::FolderOpen, rem(2)).color(Role::Primary),
                   paragraph(t("import-wizard-step-folder")).muted().center(), error_box(state_.error()),
                   skipped_section().self(Align::Stretch),
                   button(Icon::FolderOpen, t("import-wizard-pick-folder-btn"), Variant::Primary, Size::Default)
                       .id("import-wizard.pick-source", "import-wizard-pick-source-btn")
                       .tooltip(t("tooltip-import-pick-source"))
                       .self(Align::Center)
                       .on_click([this] { emit pick_source_folder_requested(); })})
        .align(Align::Center)
        .pad(rem(1.25))
        .gap(rem(1))
        .id("import-wizard.step.folder", "import-wizard-step-folder");
}

Element ImportWizardModal::review_step() {
    const std::size_t total = state_.files().size();
    const int list_height = clamped(kFileRowEstimate * static_cast<int>(total) + 12, 52, 260);
    Element select_buttons = row({button(t("import-wizard-select-all"), Variant::Ghost, Size::ExtraSmall)
                                      .id("import-wizard.select-all", "import-wizard-select-all-btn")
                                      .tooltip(t("tooltip-import-select-all"))
                                      .on_click([this] {
                                          state_.select_all(true);
                                          file_list_->refresh();
                                          refresh();
                                      }),
                                  button(t("import-wizard-deselect-all"), Variant::Ghost, Size::ExtraSmall)
                                      .id("import-wizard.deselect-all", "import-wizard-deselect-all-btn")
                                      .tooltip(t("tooltip-import-deselect-all"))
                                      .on_click([this] {
                                          state_.select_all(false);
                                          file_list_->refresh();
                                          refresh();
                                      })})
                                 .gap(rem(0.375));
    return column(
               {source_language_picker(),
                row({text(tf("import-wizard-found-summary", {{"selected", state_.selected_count()}, {"total", total}}))
                         .xs()
                         .semibold()
                         .muted()
                         .id("import-wizard.summary"),
                     spacer(), select_buttons})
                    .gap(rem(0.5)),
                column({file_list_})
                    .height(list_height)
                    .rounded()
                    .border()
                    .id("import-wizard.file-list", "import-wizard-file-list"),
                skipped_section(), error_box(state_.error()),
                step_footer(button(t("import-wizard-back-btn"))
                                .id("import-wizard.review.back", "import-wizard-review-back-btn")
                                .tooltip(t("tooltip-import-back"))
                                .on_click([this] {
                                    state_.back();
                                    show_step();
                                }),
                            button(t("import-wizard-next-btn"), Variant::Primary)
                                .id("import-wizard.review.next", "import-wizard-review-next-btn")
                                .goes_on()
                                .tooltip(t("tooltip-import-next"))
                                .disabled(!state_.can_advance_from_review())
                                .on_click([this] {
                                    if (state_.advance_from_review())
                                        duplicate_list_->reset(
                                            static_cast<int>(state_.duplicate_analysis().reports.size()));
                                    show_step();
                                }))})
        .pad(rem(1))
        .gap(rem(0.75))
        .id("import-wizard.step.review", "import-wizard-step-review");
}

Element ImportWizardModal::source_language_picker() {
    Element buttons = flow().gap(rem(0.375)).pad(0, rem(0.125), 0, 0);
    const std::string group = t("import-wizard-source-language-label");
    for (const std::string& tag : state_.locales()) {
        // A tag alone, such as "de", would not say what choosing it does.
        buttons.add(choice_button(tag, state_.source_locale() == tag)
                        .id("import-wizard.source-lang." + tag, "import-src-lang-" + tag)
                        .label(fmt::format("{}: {}", group, tag))
                        .tooltip(tf("tooltip-import-source-language", {{"locale", tag}}))
                        .on_click([this, tag] {
                            state_.choose_source_locale(tag);
                            file_list_->refresh();
                            refresh();
                        }));
    }
    return column({label_text(group), paragraph(t("import-wizard-source-language-hint")).xs().muted(),
                   buttons.group(group)})
        .gap(rem(0.25));
}

Element ImportWizardModal::file_row(int index) {
    const auto& files = state_.files();
    if (index < 0 || static_cast<std::size_t>(index) >= files.size())
        return {};
    const SelectableFile& file = files[index];
    const std::string path = shown_relative_path(file.file.relative_path);
    const std::string format = target_format_label(file.file.format);
    Element item = row({row({icon(file.selected ? Icon::Check : Icon::Square)
                                 .color(file.selected ? Role::Primary : Role::Muted)
                                 .rigid(),
                             text(path).xs().mono()})
                            .gap(rem(0.5))
                            .grow()
                            .min_width(0),
                        row({tag(state_.locale_tag_text(file)), tag(format)}).gap(rem(0.375)).rigid()})
                       .gap(rem(0.5))
                       .pad(rem(0.625), rem(0.375))
                       .min_height(kFileRowEstimate - 4)
                       .rounded()
                       .fill(file.selected ? alpha(Role::Primary, 0.08) : Color(Role::Background))
                       .hover_fill(alpha(Role::Secondary, 0.35))
                       .id(fmt::format("import-wizard.file.{}", index), fmt::format("import-wizard-file-row-{}", index))
                       .label(fmt::format("{} ({})", path, format))
                       .checked(file.selected)
                       .focusable()
                       .on_click([this, index] {
                           state_.toggle(static_cast<std::size_t>(index));
                           file_list_->refresh_row(index);
                           refresh();
                       });
    const bool last = static_cast<std::size_t>(index) + 1 == files.size();
    return column({item}).pad(rem(0.375), index == 0 ? rem(0.375) : 0, rem(0.375), last ? 6 : 4);
}

Element ImportWizardModal::skipped_section() {
    const std::size_t total = state_.skipped().size();
    if (total == 0)
        return {};
    const bool shown = state_.skipped_shown();
    Element toggle_button =
        button(shown ? t("import-wizard-skipped-hide") : tf("import-wizard-skipped-show", {{"count", total}}),
               Variant::Ghost, Size::ExtraSmall)
            .id("import-wizard.skipped.toggle", "import-wizard-skipped-btn")
            .self(Align::Start)
            .on_click([this, shown] {
                state_.show_skipped(!shown);
                refresh();
            });
    if (!shown)
        return toggle_button;
    const int list_height = clamped(kSkippedRowEstimate * static_cast<int>(total) + 8, 36, 160);
    return column({toggle_button, column({skipped_list_})
                                      .height(list_height)
                                      .rounded()
                                      .border()
                                      .id("import-wizard.skipped", "import-wizard-skipped-list")})
        .gap(rem(0.375));
}

Element ImportWizardModal::skipped_row(int index) {
    const auto& skipped = state_.skipped();
    if (index < 0 || static_cast<std::size_t>(index) >= skipped.size())
        return {};
    const SkippedImportPath& path = skipped[index];
    const std::string shown = shown_relative_path(path.relative_path);
    const std::string reason = skip_reason_text(path);
    return row({text(shown).xs().mono().rigid(), text(reason).xs().muted().grow().min_width(0)})
        .gap(rem(0.75))
        .pad(rem(0.625), rem(0.25))
        .min_height(kSkippedRowEstimate - 4)
        .id(fmt::format("import-wizard.skipped.{}", index))
        .label(fmt::format("{}: {}", shown, reason));
}

Element ImportWizardModal::duplicates_step() {
    const ImportDuplicateAnalysis& analysis = state_.duplicate_analysis();
    const std::size_t total = analysis.reports.size();
    const int list_height = clamped(kCardEstimate * static_cast<int>(total) + 16, 96, 260);
    return column({column({text(tf("import-wizard-duplicates-summary", {{"total", total},
                                                                        {"conflicting", analysis.conflicting_count()},
                                                                        {"identical", analysis.identical_count()}}))
                               .xs()
                               .semibold()
                               .id("import-wizard.duplicates.summary"),
                           paragraph(t("import-wizard-duplicates-hint")).xs().muted()})
                       .gap(rem(0.125))
                       .pad(rem(0.75), rem(0.5))
                       .rounded()
                       .tint(Role::Warning, 0.45, 0.1),
                   strategy_picker(),
                   column({duplicate_list_})
                       .height(list_height)
                       .rounded()
                       .border()
                       .id("import-wizard.duplicates.list", "import-wizard-duplicates-list"),
                   step_footer(button(t("import-wizard-back-btn"))
                                   .id("import-wizard.duplicates.back", "import-wizard-dup-back-btn")
                                   .tooltip(t("tooltip-import-back"))
                                   .on_click([this] {
                                       state_.back();
                                       show_step();
                                   }),
                               button(t("import-wizard-next-btn"), Variant::Primary)
                                   .id("import-wizard.duplicates.next", "import-wizard-dup-next-btn")
                                   .goes_on()
                                   .tooltip(t("tooltip-import-next"))
                                   .on_click([this] {
                                       state_.advance_from_duplicates();
                                       show_step();
                                   }))})
        .pad(rem(1))
        .gap(rem(0.75))
        .id("import-wizard.step.duplicates", "import-wizard-step-duplicates");
}

Element ImportWizardModal::strategy_picker() {
    Element buttons = flow().gap(rem(0.375));
    for (const StrategyEntry& entry : kStrategies) {
        buttons.add(choice_button(t(entry.label_id), state_.strategy_shown_as_chosen(entry.strategy))
                        .id(std::string(entry.accessibility_id), std::string(entry.name))
                        .tooltip(t(entry.tooltip_id))
                        .on_click([this, strategy = entry.strategy] {
                            state_.set_strategy(strategy);
                            duplicate_list_->refresh();
                            refresh();
                        }));
    }
    const std::string group = t("import-wizard-dup-strategy-label");
    return column({label_text(group), buttons.group(group)}).gap(rem(0.25));
}

Element ImportWizardModal::duplicate_card(int index) {
    const auto& reports = state_.duplicate_analysis().reports;
    if (index < 0 || static_cast<std::size_t>(index) >= reports.size())
        return {};
    const auto card_index = static_cast<std::size_t>(index);
    const DuplicateKeyReport& report = reports[card_index];
    const std::optional<KeyConflictResolution> choice = state_.effective_choice(report);
    const bool prefixed = choice && std::holds_alternative<PrefixAll>(*choice);
    const std::string tip = tf("tooltip-import-dup-prefix-key", {{"key", report.key}});
    Element header = row({row({text(report.key).xs().mono().semibold(),
                               (report.conflicting ? tag(t("import-wizard-dup-badge-conflict"), Tone::Danger)
                                                   : tag(t("import-wizard-dup-badge-identical")))
                                   .rigid()})
                              .gap(rem(0.5))
                              .grow()
                              .min_width(0),
                          button(t("import-wizard-dup-prefix-key-btn"), prefixed ? Variant::Primary : Variant::Outline,
                                 Size::ExtraSmall)
                              .id(fmt::format("import-wizard.conflict.{}.prefix", card_index),
                                  fmt::format("import-dup-prefix-key-{}", card_index))
                              .label(tip)
                              .tooltip(tip)
                              .on_click([this, key = report.key] {
                                  state_.prefix_all(key);
                                  duplicate_list_->refresh();
                                  refresh();
                              })})
                         .gap(rem(0.5));
    Element rows = column().gap(2);
    for (std::size_t position = 0; position < report.candidates.size(); ++position)
        rows.add(candidate_row(card_index, position, report));
    Element card = column({header, rows})
                       .gap(rem(0.375))
                       .pad(rem(0.625), rem(0.5))
                       .rounded()
                       .border()
                       .fill(alpha(Role::Secondary, 0.15))
                       .id(fmt::format("import-wizard.conflict.{}", card_index),
                           fmt::format("import-wizard-conflict-card-{}", card_index));
    const bool first = index == 0;
    return column({card}).pad(rem(0.5), first ? rem(0.5) : 0, rem(0.5), rem(0.5));
}

Element ImportWizardModal::candidate_row(std::size_t card, std::size_t position, const DuplicateKeyReport& report) {
    const DuplicateKeyCandidate& candidate = report.candidates[position];
    const bool chosen = state_.candidate_chosen(report, position);
    const std::string tip = tf("tooltip-import-dup-keep-stem", {{"key", report.key}, {"stem", candidate.stem}});
    return row({row({icon(chosen ? Icon::Check : Icon::Square).color(chosen ? Role::Primary : Role::Muted).rigid(),
                     text(candidate.preview).xs().mono().grow()})
                    .gap(rem(0.5))
                    .grow()
                    .min_width(0),
                row({tag(candidate.stem), tag(target_format_label(candidate.format))}).gap(rem(0.375)).rigid()})
        .gap(rem(0.5))
        .pad(rem(0.5), rem(0.3125))
        .rounded()
        .fill(chosen ? alpha(Role::Primary, 0.1) : Color(Role::Background))
        .hover_fill(alpha(Role::Secondary, 0.35))
        .id(fmt::format("import-wizard.conflict.{}.candidate.{}", card, position),
            fmt::format("import-wizard-cand-{}", card * 100 + position))
        .label(tip)
        .tooltip(tip)
        .checked(chosen)
        .on_click([this, key = report.key, stem = candidate.stem] {
            state_.keep_stem(key, stem);
            duplicate_list_->refresh();
            refresh();
        });
}

Element ImportWizardModal::output_step() {
    const std::optional<Path>& destination = state_.destination();
    const std::optional<Path> resolved = state_.resolved_project_dir();
    Element destination_box =
        row({text(destination ? display_path(*destination) : t("import-wizard-dest-folder-placeholder"))
                 .xs()
                 .mono()
                 .color(destination ? Role::Foreground : Role::Muted)
                 .id("import-wizard.destination")})
            .grow()
            .min_width(0)
            .height(control_height(Size::Small))
            .pad(rem(0.5), 0)
            .rounded()
            .border()
            .fill(alpha(Role::Secondary, 0.25));
    Element destination_group =
        column({label_text(t("import-wizard-dest-folder-label")),
                row({destination_box, button(Icon::FolderOpen, t("import-wizard-pick-folder-btn"))
                                          .id("import-wizard.pick-dest", "import-wizard-pick-dest-btn")
                                          .label(t("tooltip-import-pick-dest"))
                                          .tooltip(t("tooltip-import-pick-dest"))
                                          .rigid()
                                          .on_click([this] { emit pick_destination_requested(); })})
                    .gap(rem(0.5)),
                text(resolved ? tf("import-wizard-resolved-path", {{"path", display_path(*resolved)}}) : "")
                    .xs()
                    .muted()
                    .id("import-wizard.resolved-path")
                    .when(resolved.has_value())})
            .gap(rem(0.375));
    const auto format_button = [this](SourceFormat format, std::string_view label_id, std::string id,
                                      std::string name) {
        const std::string label = t(label_id);
        return choice_button(label, state_.source_format() == format, Size::Small)
            .id(std::move(id), std::move(name))
            .tooltip(tf("tooltip-import-format-option", {{"format", label}}))
            .on_click([this, format] {
                state_.set_source_format(format);
                refresh();
            });
    };
    const auto option_row = [](std::string_view title_id, std::string_view description_id, std::string tooltip,
                               Element control) {
        return switch_row(t(title_id), t(description_id), std::move(control).tooltip(std::move(tooltip)))
            .xs()
            .pad(rem(0.75), rem(0.5))
            .rounded()
            .border()
            .fill(alpha(Role::Secondary, 0.2));
    };
    // What the choice means to someone who comes with PO or JSON files, who may know neither.
    const Element source_format =
        column({label_text(t("import-wizard-output-format-label")),
                flow({format_button(SourceFormat::Mf2, "source-format-icu-v2", "import-wizard.format.icu-v2",
                                    "import-format-mf2-btn"),
                      format_button(SourceFormat::Fluent, "source-format-fluent", "import-wizard.format.fluent",
                                    "import-format-ftl-btn")})
                    .gap(rem(0.375))
                    .group(t("import-wizard-output-format-label")),
                paragraph(t("import-wizard-output-format-hint")).xs().muted().id("import-wizard.format-hint")})
            .gap(rem(0.375));
    return column({column({label_text(t("import-wizard-project-name-label")), name_input_}).gap(rem(0.375)),
                   destination_group, source_format,
                   column({option_row("import-wizard-preserve-comments", "import-wizard-preserve-comments-desc",
                                      t("tooltip-import-preserve-comments"),
                                      toggle(state_.preserve_comments(),
                                             [this](bool on) {
                                                 state_.set_preserve_comments(on);
                                                 refresh();
                                             })
                                          .id("import-wizard.preserve-comments", "import-wizard-comments-switch")
                                          .label(t("import-wizard-preserve-comments"))),
                           option_row("import-wizard-add-targets", "import-wizard-add-targets-desc",
                                      t("tooltip-import-add-targets"),
                                      toggle(state_.add_targets(),
                                             [this](bool on) {
                                                 state_.set_add_targets(on);
                                                 refresh();
                                             })
                                          .id("import-wizard.add-targets", "import-wizard-targets-switch")
                                          .label(t("import-wizard-add-targets")))})
                       .gap(rem(0.5)),
                   error_box(state_.error()),
                   step_footer(button(t("import-wizard-back-btn"))
                                   .id("import-wizard.output.back", "import-wizard-output-back-btn")
                                   .tooltip(t("tooltip-import-back"))
                                   .on_click([this] {
                                       state_.back();
                                       show_step();
                                   }),
                               button(t("import-wizard-import-btn"), Variant::Primary)
                                   .id("import-wizard.submit", "import-wizard-submit-btn")
                                   .goes_on()
                                   .tooltip(t("tooltip-import-submit"))
                                   .disabled(!resolved || importing_)
                                   .on_click([this] { import_project(); }))})
        .pad(rem(1))
        .gap(rem(0.75))
        .id("import-wizard.step.output", "import-wizard-step-output");
}

void ImportWizardModal::import_project() {
    if (importing_)
        return;
    std::optional<ImportRequest> request = state_.import_request();
    importing_ = request.has_value();
    refresh();
    if (request)
        emit import_requested(*request);
}

void ImportWizardModal::apply_import(Result<ImportedProject> imported) {
    importing_ = false;
    std::optional<ImportedProject> project = state_.apply_import(std::move(imported));
    refresh();
    if (project)
        emit this->imported(*project);
}

} // namespace tarvelin
