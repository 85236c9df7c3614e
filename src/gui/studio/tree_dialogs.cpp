#include "gui/studio/tree_dialogs.h"

#include "gui/i18n/i18n.h"
#include "gui/kit/blocks.h"
#include "gui/kit/dialog.h"
#include "gui/model/target_removal.h"

namespace tarvelin {

namespace {

std::string source_extension(const LoadedProject& project) {
    return project.config.project.source_format == SourceFormat::Fluent ? "ftl" : "mf2";
}

kit::DialogButton cancel_button() {
    return {.label = t("dialog-cancel-btn"), .tooltip = t("tooltip-dialog-cancel")};
}

/// Runs a confirmation: the dialog closes when it succeeded and shows its message otherwise.
std::function<void(kit::Dialog&)> confirming(std::function<std::optional<std::string>(kit::Dialog&)> confirm) {
    return [confirm = std::move(confirm)](kit::Dialog& dialog) {
        if (const std::optional<std::string> error = confirm(dialog))
            dialog.show_error(*error);
        else
            dialog.dismiss();
    };
}

kit::Element info_rows(const std::vector<std::pair<std::string, std::string>>& rows) {
    kit::Elements lines;
    for (const auto& [caption, value] : rows)
        lines.push_back(kit::column({kit::text(caption).muted().text_size(kit::kTextXs), kit::text(value)}));
    return kit::column(std::move(lines));
}

std::string joined_or_none(const std::vector<std::string>& items) {
    return items.empty() ? t("dialog-info-none") : fmt::format("{}", fmt::join(items, ", "));
}

} // namespace

TreeDialogs::TreeDialogs(QWidget* owner, StudioState& state, ProjectEdits& edits)
    : owner_(owner), state_(state), edits_(edits) {}

void TreeDialogs::open_new_file_dialog(const ProjectKey& key, const std::string& locale) {
    const LoadedProject* project = state_.project(key);
    if (!project)
        return;
    const std::string ext = source_extension(*project);
    kit::Dialog::show(owner_,
                      {.name = "new-file",
                       .title = tf("dialog-new-file-title", {{"locale", locale}}),
                       .input = kit::TextInputOptions{.identity = {.label = t("dialog-new-file-label"),
                                                                   .tooltip = t("tooltip-dialog-new-file-input")},
                                                      .placeholder = tf("dialog-new-file-placeholder", {{"ext", ext}})},
                       .hint = tf("dialog-new-file-hint", {{"ext", ext}}),
                       .cancel = cancel_button(),
                       .confirm = {.label = t("dialog-new-file-btn"),
                                   .tooltip = t("tooltip-dialog-new-file-create"),
                                   .icon = kit::Icon::FilePlus},
                       .on_confirm = confirming([this, key, locale](kit::Dialog& dialog) {
                           return edits_.submit_new_locale_file(key, locale, dialog.value());
                       })});
}

void TreeDialogs::open_rename_file_dialog(const ProjectKey& key, const std::string& locale, const Path& path) {
    const LoadedProject* project = state_.project(key);
    if (!project)
        return;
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
    if (!state_.project(key))
        return;
    kit::Dialog::show(
        owner_,
        {.name = "delete-file",
         .title = t("dialog-delete-file-title"),
         .message = tf("dialog-delete-file-message", {{"name", display_path(path.filename())}, {"locale", locale}}),
         .cancel = cancel_button(),
         .confirm = {.label = t("dialog-delete-file-btn"),
                     .tooltip = t("tooltip-dialog-delete-file-confirm"),
                     .icon = kit::Icon::Trash,
                     .danger = true},
         .on_confirm =
             confirming([this, key, path](kit::Dialog&) { return edits_.confirm_delete_locale_file(key, path); })});
}

void TreeDialogs::open_delete_locale_dialog(const ProjectKey& key, const std::string& locale) {
    const LoadedProject* project = state_.project(key);
    if (!project)
        return;
    kit::Dialog::show(
        owner_, {.name = "delete-locale",
                 .title = t("dialog-delete-locale-title"),
                 .message = tf("dialog-delete-locale-message", {{"locale", locale}, {"project", project->name()}}),
                 .cancel = cancel_button(),
                 .confirm = {.label = t("dialog-delete-locale-btn"),
                             .tooltip = t("tooltip-dialog-delete-locale-confirm"),
                             .icon = kit::Icon::Trash,
                             .danger = true},
                 .on_confirm = confirming(
                     [this, key, locale](kit::Dialog&) { return edits_.confirm_delete_locale(key, locale); })});
}

void TreeDialogs::open_remove_target_dialog(const ProjectKey& key, const std::string& label,
                                            const std::vector<std::string>& target_ids) {
    const LoadedProject* project = state_.project(key);
    if (!project || target_ids.empty())
        return;
    const std::vector<std::string> outputs = target_output_paths_preview(*project, target_ids);
    kit::Dialog::show(owner_, {.name = "remove-target",
                               .title = t("dialog-remove-target-title"),
                               .message = tf("dialog-remove-target-message", {{"name", label}}),
                               .body =
                                   [outputs] {
                                       kit::Elements rows;
                                       for (const std::string& output : outputs)
                                           rows.push_back(kit::text(output).mono().muted().text_size(kit::kTextXs));
                                       return outputs.empty() ? kit::Element{} : kit::card(std::move(rows));
                                   },
                               .cancel = cancel_button(),
                               .confirm = {.label = t("dialog-remove-target-btn"),
                                           .tooltip = t("tooltip-dialog-remove-target-confirm"),
                                           .icon = kit::Icon::Trash,
                                           .danger = true},
                               .on_confirm = confirming([this, key, target_ids](kit::Dialog&) {
                                   return edits_.confirm_remove_output_targets(key, target_ids);
                               })});
}

void TreeDialogs::open_delete_message_dialog(const ProjectKey& key, const std::string& message_key) {
    const LoadedProject* project = state_.project(key);
    if (!project)
        return;
    kit::Dialog::show(
        owner_, {.name = "delete-message",
                 .title = t("dialog-delete-message-title"),
                 .message = tf("dialog-delete-message-body", {{"key", message_key}, {"project", project->name()}}),
                 .cancel = cancel_button(),
                 .confirm = {.label = t("dialog-delete-message-btn"),
                             .tooltip = t("tooltip-dialog-delete-message"),
                             .icon = kit::Icon::Trash,
                             .danger = true},
                 .on_confirm = [this, key, message_key](kit::Dialog& dialog) {
                     dialog.dismiss();
                     edits_.delete_summary_message(key, message_key);
                 }});
}

void TreeDialogs::open_project_info_dialog(const ProjectKey& key) {
    const LoadedProject* project = state_.project(key);
    if (!project)
        return;
    std::vector<std::pair<std::string, std::string>> rows;
    if (project->config_loaded) {
        std::vector<std::string> targets;
        for (const std::string& locale : project->config.project.locales)
            if (!project->is_source_locale(locale))
                targets.push_back(locale);
        std::vector<std::string> formats;
        for (const TargetConfig& target : project->config.targets)
            formats.push_back(target_format_label(target.format));
        rows = {{t("dialog-info-source-format"),
                 project->config.project.source_format == SourceFormat::Fluent ? "Fluent" : "MessageFormat 2"},
                {t("dialog-info-source-language"), project->config.project.source_locale},
                {t("dialog-info-target-languages"), joined_or_none(targets)},
                {t("dialog-info-output-formats"), joined_or_none(formats)}};
    } else {
        rows = {{t("dialog-info-source-format"), t("dialog-info-not-configured")}};
    }
    rows.emplace_back(t("dialog-info-path"), display_path(project->root));
    kit::Dialog::show(owner_, {.name = "project-info",
                               .title = t("dialog-project-info-title"),
                               .message = project->name(),
                               .body = [rows] { return info_rows(rows); }});
}

void TreeDialogs::open_workspace_info_dialog(const WorkspaceKey& key) {
    const LoadedWorkspace* workspace = state_.workspace.find(key);
    if (!workspace)
        return;
    std::vector<std::string> members;
    for (const ProjectKey& member : workspace->members)
        if (const LoadedProject* project = state_.project(member))
            members.push_back(project->name());
    std::vector<std::pair<std::string, std::string>> rows = {
        {t("dialog-info-workspace-path"), display_path(workspace->root)}};
    kit::Dialog::show(owner_, {.name = "workspace-info",
                               .title = t("dialog-workspace-info-title"),
                               .message = workspace->name,
                               .body = [rows, members] {
                                   kit::Elements lines{info_rows(rows)};
                                   if (members.empty())
                                       lines.push_back(kit::text(t("dialog-info-no-projects")).muted());
                                   for (const std::string& name : members)
                                       lines.push_back(kit::text(name));
                                   return kit::column(std::move(lines));
                               }});
}

} // namespace tarvelin
