/*
 * Builds the dialogs opened from the project tree: those that change files, languages, targets and
 * messages, and those that show project and workspace details. An editing dialog starts with
 * `free_project`, copies the keys, paths and texts it needs into its callbacks, and on
 * confirmation passes them to `edits_`. The callbacks hold no pointer to a loaded project, since
 * that project can close or change while the dialog is open. They do capture `this`, so this
 * object has to outlive them. Info dialogs only read, from a snapshot made when they open.
 */
#include "gui/studio/tree_dialogs.h"

#include "base/shown_text.h"
#include "base/text.h"

#include "gui/i18n/i18n.h"
#include "gui/kit/blocks.h"
#include "gui/kit/dialog.h"
#include "gui/model/project_files.h"
#include "gui/model/target_removal.h"

#include <fmt/format.h>

#include <QPointer>

namespace tarvelin {

namespace {

// Without a dot, as the hints and the placeholder take it. The format comes from the loaded
// configuration and not from the form's draft, and whatever is not Fluent counts as "mf2".
std::string source_extension(const LoadedProject& project) {
    return project.config.project.source_format == SourceFormat::Fluent ? "ftl" : "mf2";
}

kit::DialogButton cancel_button() {
    return {.label = t("dialog-cancel-btn"), .tooltip = t("tooltip-dialog-cancel")};
}

} // namespace

// Callers check `loss.any()` first: with neither flag set, the last branch would still speak of
// lost keys. With comments lost and no unknown keys, the middle text is chosen.
std::string config_rewrite_warning(const ConfigRewriteLoss& loss) {
    return t(loss.comments && loss.unknown_keys ? "dialog-config-rewrite-both"
             : loss.comments                    ? "dialog-config-rewrite-comments"
                                                : "dialog-config-rewrite-keys");
}

namespace {

/// Runs a confirmation: the dialog closes when it succeeded and shows its message otherwise.
std::function<void(kit::Dialog&)> confirming(std::function<std::optional<std::string>(kit::Dialog&)> confirm) {
    // The wrapped function answers at once, and an empty optional means success. On an error the
    // dialog stays open with what was typed, so the user can correct it and confirm again. An edit
    // that reports later, such as the deletion of a language, cannot use this wrapper.
    return [confirm = std::move(confirm)](kit::Dialog& dialog) {
        if (const std::optional<std::string> error = confirm(dialog))
            dialog.show_error(*error);
        else
            dialog.dismiss();
    };
}

// "de" and "fr" become "de, fr"; an empty list gets the translated word for none instead of a
// blank value.
std::string joined_or_none(const std::vector<std::string>& items) {
    return items.empty() ? t("dialog-info-none") : fmt::format("{}", fmt::join(items, ", "));
}

// The label keeps a fixed width so that the values of successive rows line up, while the value
// takes the remaining width.
kit::Element info_row(std::string_view label, const std::string& value, bool mono) {
    kit::Element shown = kit::paragraph(value).xs().grow();
    if (mono)
        shown.mono();
    return kit::row({kit::text(label).xs().muted().width(136).rigid(), shown}).gap(8).align(kit::Align::Start);
}

kit::Element project_info_section(const ProjectInfoSnapshot& project) {
    return kit::column({kit::text(shown_text(project.name)).xs().semibold(),
                        info_row(t("dialog-info-source-format"), project.source_format, false),
                        info_row(t("dialog-info-source-language"), project.source_language, false),
                        info_row(t("dialog-info-target-languages"), joined_or_none(project.target_languages), false),
                        info_row(t("dialog-info-output-formats"), joined_or_none(project.output_formats), false),
                        info_row(t("dialog-info-path"), shown_text(project.path), true)})
        .gap(6);
}

/// The info dialogs' one button, in place of Cancel and confirm.
kit::DialogButton info_close_button() {
    return {.label = t("dialog-close-btn"), .tooltip = t("tooltip-dialog-close"), .role = "close"};
}

} // namespace

std::string format_locale_info_label(std::string_view tag) {
    return format_language_notification_label(trim(tag));
}

// What the configuration form holds comes before what was loaded, so the dialog shows edits that
// are not saved yet. A draft name of spaces only counts as empty and gives way to the loaded name.
ProjectInfoSnapshot build_project_info_snapshot(const LoadedProject& project) {
    const ProjectConfigDraft& draft = project.draft.project;
    ProjectInfoSnapshot info;
    info.name = trim(draft.name).empty() ? project.config.project.name : std::string(trim(draft.name));
    // The loaded format is used only if the configuration was really loaded; otherwise the member
    // would hold a value that no file supplied, and the dialog would show it as a setting. With
    // neither source the row reads "not configured".
    const std::optional<SourceFormat> format =
        draft.source_format
            ? draft.source_format
            : (project.config_loaded ? std::optional(project.config.project.source_format) : std::nullopt);
    info.source_format = !format                           ? t("dialog-info-not-configured")
                         : *format == SourceFormat::Fluent ? t("source-format-fluent")
                                                           : t("source-format-icu-v2");
    // No check of `config_loaded` is needed here, because an empty text already stands for a
    // missing language.
    std::string source(trim(draft.source_locale.value_or("")));
    if (source.empty())
        source = trim(project.config.project.source_locale);
    info.source_language = source.empty() ? t("dialog-info-not-configured") : format_locale_info_label(source);
    // Holds the plain tags, as the snapshot keeps only their labels. With the source "en" and the
    // list " de ", "EN", "de" and an empty entry, one target is left: "de" is trimmed and taken,
    // "EN" matches the source without regard to case, the second "de" is a repeat and the empty
    // entry is skipped.
    std::vector<std::string> taken;
    for (const std::string& listed : draft.locales) {
        const std::string locale(trim(listed));
        if (locale.empty() || (!source.empty() && equals_ignoring_ascii_case(locale, source)) ||
            std::ranges::find(taken, locale) != taken.end())
            continue;
        taken.push_back(locale);
        info.target_languages.push_back(format_locale_info_label(locale));
    }
    // Several targets may share a format, so labels are listed once, in the order in which they
    // first appear.
    for (const TargetConfig& target : project.draft.targets) {
        std::string label = target_format_label(target.format);
        if (std::ranges::find(info.output_formats, label) == info.output_formats.end())
            info.output_formats.push_back(std::move(label));
    }
    info.path = display_path(project.root);
    return info;
}

// Gives nothing for a workspace the model does not know. Members without a loaded project are left
// out, so the list can be shorter than the workspace's membership, or empty.
std::optional<WorkspaceInfoSnapshot> build_workspace_info_snapshot(const WorkspaceModel& model,
                                                                   const WorkspaceKey& key) {
    const LoadedWorkspace* workspace = model.find(key);
    if (!workspace)
        return std::nullopt;
    WorkspaceInfoSnapshot info{.name = workspace->name, .path = display_path(workspace->root), .projects = {}};
    for (const ProjectKey& member : workspace->members)
        if (const LoadedProject* project = model.find(member))
            info.projects.push_back(build_project_info_snapshot(*project));
    return info;
}

TreeDialogs::TreeDialogs(QWidget* owner, StudioState& state, ProjectEdits& edits, const ProjectHolds& holds)
    : owner_(owner), state_(state), edits_(edits), holds_(holds) {}

// The gate of the editing dialogs: null when the project is gone or while an assistant's run holds
// it, and the dialog then does not open. Holds are looked up by configuration path, not by key.
// Use the pointer only while building the dialog and keep the key for later.
const LoadedProject* TreeDialogs::free_project(const ProjectKey& key) const {
    const LoadedProject* project = state_.project(key);
    return project && !holds_.is_project_ai_running(project->config_path) ? project : nullptr;
}

// The extension is read once, for the placeholder and the hint. The typed name goes to `edits_` as
// it stands, and a refusal comes back as the message shown in the dialog.
void TreeDialogs::open_new_file_dialog(const ProjectKey& key, const std::string& locale) {
    const LoadedProject* project = free_project(key);
    if (!project)
        return;
    const std::string ext = source_extension(*project);
    kit::Dialog::show(owner_,
                      {.name = "new-file",
                       .title = tf("dialog-new-file-title", {{"locale", shown_text(locale)}}),
                       .written_out = true,
                       .input = kit::TextInputOptions{.identity = {.label = t("dialog-new-file-label"),
                                                                   .tooltip = t("tooltip-dialog-new-file-input")},
                                                      .placeholder = tf("dialog-new-file-placeholder", {{"ext", ext}})},
                       .hint = tf("dialog-new-file-hint", {{"ext", ext}}),
                       .cancel = cancel_button(),
                       .confirm = {.label = t("dialog-new-file-btn"),
                                   .tooltip = t("tooltip-dialog-new-file-create"),
                                   .icon = kit::Icon::FilePlus,
                                   .role = "create"},
                       .on_confirm = confirming([this, key, locale](kit::Dialog& dialog) {
                           return edits_.submit_new_locale_file(key, locale, dialog.value());
                       })});
}

void TreeDialogs::open_rename_file_dialog(const ProjectKey& key, const std::string& locale, const Path& path) {
    const LoadedProject* project = free_project(key);
    if (!project)
        return;
    // The field starts with the file name alone: for "de/menu/main.ftl" it holds "main.ftl". The
    // full path travels in the callback, so the edit knows which file is meant whatever the user
    // types.
    kit::Dialog::show(owner_,
                      {.name = "rename-file",
                       .title = t("dialog-rename-file-title"),
                       .input = kit::TextInputOptions{.identity = {.label = t("dialog-rename-file-label"),
                                                                   .tooltip = t("tooltip-dialog-rename-file-input")}},
                       .input_value = display_path(path.filename()),
                       .hint = tf("dialog-rename-file-hint", {{"ext", source_extension(*project)}}),
                       .cancel = cancel_button(),
                       .confirm = {.label = t("dialog-rename-file-btn"),
                                   .tooltip = t("tooltip-dialog-rename-file-confirm"),
                                   .icon = kit::Icon::Pencil},
                       .on_confirm = confirming([this, key, locale, path](kit::Dialog& dialog) {
                           return edits_.submit_rename_locale_file(key, locale, path, dialog.value());
                       })});
}

void TreeDialogs::open_delete_file_dialog(const ProjectKey& key, const std::string& locale, const Path& path) {
    // Only the check is needed here, as the texts are made of the arguments. The language appears
    // in the message alone; the deletion goes by key and path.
    if (!free_project(key))
        return;
    kit::Dialog::show(
        owner_, {.name = "delete-file",
                 .title = t("dialog-delete-file-title"),
                 .message = tf("dialog-delete-file-message",
                               {{"name", shown_text(display_path(path.filename()))}, {"locale", shown_text(locale)}}),
                 .written_out = true,
                 .cancel = cancel_button(),
                 .confirm = {.label = t("dialog-delete-file-btn"),
                             .tooltip = t("tooltip-dialog-delete-file-confirm"),
                             .icon = kit::Icon::Trash,
                             .danger = true},
                 .on_confirm = confirming(
                     [this, key, path](kit::Dialog&) { return edits_.confirm_delete_locale_file(key, path); })});
}

// `changed` is true when the dialog opens itself again after its plan went out of date, and puts a
// notice before the message. The source language is refused, since the other languages are
// translations of it.
void TreeDialogs::open_delete_locale_dialog(const ProjectKey& key, const std::string& locale, bool changed) {
    const LoadedProject* project = free_project(key);
    if (!project || project->is_source_locale(locale))
        return;
    // When the plan cannot be made, neither can the deletion: its confirmation says why.
    const Result<LocaleDeletion> planned = plan_locale_deletion(*project, locale);
    // An empty plan still opens the dialog, with a count of 0 and no list of files.
    const LocaleDeletion deletion = planned ? *planned : LocaleDeletion{};
    // The root is copied into the helper below, which shows paths relative to it: under
    // "/work/app", the file "/work/app/de/main.ftl" is shown as "de/main.ftl".
    const Path root = project->root;
    const auto shown_path = [root](const Path& path) {
        return shown_text(display_path(path.lexically_relative(root)));
    };
    std::vector<std::string> removed;
    for (const Path& source : deletion.sources)
        removed.push_back(shown_path(source));
    // Files the plan leaves in place. They are named in the dialog but do not enter the count in
    // its message.
    std::vector<std::string> kept;
    for (const Path& other : deletion.kept)
        kept.push_back(shown_path(other));
    std::string message =
        tf("dialog-delete-locale-message",
           {{"locale", shown_text(locale)}, {"project", shown_text(project->name())}, {"count", removed.size()}});
    if (changed)
        message = t("dialog-delete-locale-changed") + " " + message;
    kit::Dialog::show(
        owner_,
        {.name = "delete-locale",
         .title = t("dialog-delete-locale-title"),
         .width = 440,
         .message = message,
         .written_out = true,
         .body =
             [removed, kept, loses = deletion.config_loses] {
                 // Made from captured texts, so it can be built again without reading the project.
                 // Each part appears only when it has content: the files to delete, the files that
                 // stay, and the warning about what rewriting the configuration loses.
                 kit::Elements rows;
                 for (const std::string& path : removed)
                     rows.push_back(kit::text(path).mono().muted().text_size(kit::kTextXs));
                 kit::Elements shown;
                 if (!rows.empty())
                     shown.push_back(kit::card(std::move(rows)).id("dialog.delete-locale.files"));
                 if (!kept.empty())
                     shown.push_back(kit::paragraph(tf("dialog-delete-locale-kept", {{"files", join(kept, ", ")}}))
                                         .xs()
                                         .id("dialog.delete-locale.kept"));
                 if (loses.any())
                     shown.push_back(kit::paragraph(config_rewrite_warning(loses))
                                         .xs()
                                         .color(kit::Role::Warning)
                                         .id("dialog.delete-locale.config-rewrite"));
                 return kit::column(std::move(shown)).gap(kit::rem(0.5));
             },
         .cancel = cancel_button(),
         .confirm = {.label = t("dialog-delete-locale-btn"),
                     .tooltip = t("tooltip-dialog-delete-locale-confirm"),
                     .icon = kit::Icon::Trash,
                     .danger = true},
         .on_confirm =
             [this, key, locale, deletion](kit::Dialog& dialog) {
                 // The dialog names what goes: when the language's files changed since, it asks
                 // again.
                 if (const LoadedProject* now = state_.workspace.find(key)) {
                     // Planned anew from the project as it is now, because files may have come or
                     // gone while the user was reading. If the project has closed, this comparison
                     // is skipped and the request goes straight to `edits_`.
                     const Result<LocaleDeletion> again = plan_locale_deletion(*now, locale);
                     // Only the files to delete and the configuration's losses are compared, so a
                     // change among the kept files alone does not ask again. A second plan that
                     // fails is not compared either; the call below then has to report the reason.
                     if (again &&
                         (again->sources != deletion.sources || again->config_loses != deletion.config_loses)) {
                         // The old dialog goes before the new one opens, so the two do not stack.
                         // The return matters: nothing is deleted until the user confirms the new
                         // list.
                         dialog.dismiss();
                         open_delete_locale_dialog(key, locale, true);
                         return;
                     }
                 }
                 // The sources are those of the confirmed plan, the same ones the dialog listed.
                 // The outcome comes through a callback, which is why `confirming` is not used
                 // here.
                 edits_.confirm_delete_locale(key, locale, &deletion.sources,
                                              [shown = QPointer(&dialog)](const std::optional<std::string>& error) {
                                                  // The user may close the dialog before the answer
                                                  // arrives. The QPointer is null once the dialog is
                                                  // destroyed, and the answer then has nowhere to be
                                                  // shown.
                                                  if (!shown)
                                                      return;
                                                  if (error)
                                                      shown->show_error(*error);
                                                  else
                                                      shown->dismiss();
                                              });
             }});
}

// One label can cover several target ids, which are removed together. An empty list opens nothing,
// as there would be nothing to confirm.
void TreeDialogs::open_remove_target_dialog(const ProjectKey& key, const std::string& label,
                                            const std::vector<std::string>& target_ids) {
    const LoadedProject* project = free_project(key);
    if (!project || target_ids.empty())
        return;
    // Worked out once and used twice: the body lists these paths, and the confirmation hands the
    // same list to `edits_`, so the edit receives what the user saw.
    const std::vector<std::string> outputs = target_output_paths_preview(*project, target_ids);
    // When the losses cannot be determined they count as none, and the dialog opens without the
    // warning.
    const ConfigRewriteLoss loses = config_rewrite_loses(project->config_path).value_or(ConfigRewriteLoss{});
    kit::Dialog::show(owner_,
                      {.name = "remove-target",
                       .title = t("dialog-remove-target-title"),
                       .width = 440,
                       .message = tf("dialog-remove-target-message", {{"name", shown_text(label)}}),
                       .written_out = true,
                       .body =
                           [outputs, loses] {
                               kit::Elements rows;
                               for (const std::string& output : outputs)
                                   rows.push_back(kit::text(shown_text(output)).mono().muted().text_size(kit::kTextXs));
                               kit::Elements shown;
                               if (!rows.empty())
                                   shown.push_back(kit::card(std::move(rows)));
                               if (loses.any())
                                   shown.push_back(kit::paragraph(config_rewrite_warning(loses))
                                                       .xs()
                                                       .color(kit::Role::Warning)
                                                       .id("dialog.remove-target.config-rewrite"));
                               // With neither outputs nor a warning the body is an empty element,
                               // not a column without children.
                               return shown.empty() ? kit::Element{} : kit::column(std::move(shown)).gap(kit::rem(0.5));
                           },
                       .cancel = cancel_button(),
                       .confirm = {.label = t("dialog-remove-target-btn"),
                                   .tooltip = t("tooltip-dialog-remove-target-confirm"),
                                   .icon = kit::Icon::Trash,
                                   .danger = true},
                       .on_confirm = confirming([this, key, target_ids, outputs](kit::Dialog&) {
                           return edits_.confirm_remove_output_targets(key, target_ids, &outputs);
                       })});
}

// The project is needed only for its name in the message; the callback goes by the two keys.
void TreeDialogs::open_delete_message_dialog(const ProjectKey& key, const std::string& message_key) {
    const LoadedProject* project = free_project(key);
    if (!project)
        return;
    kit::Dialog::show(owner_, {.name = "delete-message",
                               .title = t("dialog-delete-message-title"),
                               .width = 440,
                               .message = tf("dialog-delete-message-body", {{"key", shown_text(message_key)},
                                                                            {"project", shown_text(project->name())}}),
                               .written_out = true,
                               .cancel = cancel_button(),
                               .confirm = {.label = t("dialog-delete-message-btn"),
                                           .tooltip = t("tooltip-dialog-delete-message"),
                                           .danger = true},
                               .on_confirm = [this, key, message_key](kit::Dialog& dialog) {
                                   // The dialog closes before the deletion starts, because this
                                   // call hands no error back to the dialog. That is also why the
                                   // callback is not wrapped in `confirming`.
                                   dialog.dismiss();
                                   edits_.delete_summary_message(key, message_key);
                               }});
}

void TreeDialogs::open_project_info_dialog(const ProjectKey& key) {
    // Looks the project up directly instead of through `free_project`: showing details changes
    // nothing, so they stay available while an assistant's run holds the project.
    const LoadedProject* project = state_.project(key);
    if (!project)
        return;
    // The snapshot is taken now and owned by the body, so later changes to the project appear only
    // when the dialog is opened again. The close button fills the cancel slot, and no confirmation
    // is set.
    kit::Dialog::show(owner_,
                      {.name = "project-info",
                       .title = t("dialog-project-info-title"),
                       .width = 540,
                       .body = [info = build_project_info_snapshot(*project)] { return project_info_section(info); },
                       .cancel = info_close_button()});
}

void TreeDialogs::open_workspace_info_dialog(const WorkspaceKey& key) {
    // Covers the workspace and its loaded projects in one pass, so the body below needs neither
    // the model nor the key.
    std::optional<WorkspaceInfoSnapshot> snapshot = build_workspace_info_snapshot(state_.workspace, key);
    if (!snapshot)
        return;
    kit::Dialog::show(owner_,
                      {.name = "workspace-info",
                       .title = t("dialog-workspace-info-title"),
                       .width = 580,
                       .body =
                           [info = std::move(*snapshot)] {
                               // The name comes first, then a card for each project, and the
                               // workspace's path last. A workspace without loaded projects gets a
                               // line saying so in place of the cards.
                               kit::Elements lines{kit::text(info.name).xs().semibold()};
                               for (const ProjectInfoSnapshot& project : info.projects)
                                   lines.push_back(kit::card({project_info_section(project)}));
                               if (info.projects.empty())
                                   lines.push_back(kit::text(t("dialog-info-no-projects")).xs().muted());
                               lines.push_back(kit::card({info_row(t("dialog-info-workspace-path"), info.path, true)}));
                               return kit::column(std::move(lines)).gap(10);
                           },
                       .cancel = info_close_button()});
}

} // namespace tarvelin
