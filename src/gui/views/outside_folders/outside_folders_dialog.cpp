/*
 * Lays out the question about outside folders as kit elements and opens it in a dialog. One shared
 * `Question` holds the answers: click handlers change its state and then have the dialog lay
 * itself out again, so rows and buttons are built from the state and never edited in place. The
 * dialog's callbacks hold that `Question` by shared pointer, which keeps it alive after the
 * opening function has returned. The caller hears back only through the allow button.
 */
#include "gui/views/outside_folders/outside_folders_dialog.h"

#include "gui/i18n/i18n.h"
#include "gui/kit/blocks.h"
#include "gui/kit/dialog.h"

#include <fmt/format.h>

#include <memory>

namespace tarvelin {

using namespace kit;

namespace {

// Serves both as the dialog's name and as the stem of the element ids, as in
// "dialog.outside-folders.folder.0".
constexpr std::string_view kName = "outside-folders";
/// The most room the folders take, so that a window of 580 pixels still shows what follows them.
constexpr double kFoldersHeight = 260;

/// What the dialog's parts share: the answers so far, and the dialog that shows them once it is open.
struct Question {
    OutsideFoldersState state;
    // Null until `Dialog::show` has returned. It is a plain pointer because the dialog's callbacks
    // own the `Question`; an owning pointer back would keep both alive for good.
    Dialog* dialog = nullptr;
};

/// Re-lays the question out after a click.
void refresh(const std::shared_ptr<Question>& question) {
    // A layout or click that comes before the pointer is set has nothing to refresh.
    if (question->dialog)
        question->dialog->refresh();
}

// `index` counts in `folders()`, not within a cluster, so the id, the label and the toggle agree
// wherever the row stands. It is not checked here; `cluster_rows` passes only members of a
// cluster.
Element folder_row(const std::shared_ptr<Question>& question, std::size_t index) {
    const OutsideFoldersState::Folder& folder = question->state.folders()[index];
    const bool allowed = folder.allowed;
    return row({icon(allowed ? Icon::Check : Icon::Square).color(allowed ? Role::Primary : Role::Muted).rigid(),
                text(folder.shown).xs().mono().grow().min_width(0)})
        .gap(rem(0.5))
        .pad(rem(0.5), rem(0.375))
        .rounded()
        .border(allowed ? alpha(Role::Primary, 0.45) : Color(Role::Border))
        .fill(allowed ? alpha(Role::Primary, 0.08) : Color(Role::Background))
        .hover_fill(alpha(Role::Secondary, 0.35))
        .id(fmt::format("dialog.{}.folder.{}", kName, index))
        .label(question->state.row_label(index))
        .tooltip(tf("tooltip-outside-folder-row", {{"folder", folder.whole}}))
        .checked(allowed)
        .focusable()
        .on_click([question, index] {
            // The handler keeps the shared question and the index by value, since it runs long
            // after this function's references are gone.
            question->state.toggle(index);
            refresh(question);
        });
}

// Gives the bare rows of a cluster, used both for one that shows without a heading and as the
// content of a foldable one.
Element cluster_rows(const std::shared_ptr<Question>& question, const OutsideFoldersState::Cluster& cluster) {
    Elements rows;
    for (const std::size_t member : cluster.members)
        rows.push_back(folder_row(question, member));
    return column(std::move(rows)).gap(rem(0.25));
}

Element group_section(const std::shared_ptr<Question>& question, std::size_t number) {
    const OutsideFoldersState::Group& group = question->state.groups()[number];
    Elements parts;
    for (std::size_t at = 0; at < group.clusters.size(); ++at) {
        const OutsideFoldersState::Cluster& cluster = group.clusters[at];
        // A cluster that cannot fold adds its rows straight to the group, without a heading of its
        // own.
        if (!cluster.foldable) {
            parts.push_back(cluster_rows(question, cluster));
            continue;
        }
        // Shown in the heading so that choices inside a folded cluster stay visible; the text is
        // empty, and hidden, while nothing in it is chosen.
        const std::string chosen = question->state.chosen_in(cluster);
        parts.push_back(collapsible(
            fmt::format("dialog.{}.group.{}.cluster.{}", kName, number, at),
            {text(cluster.heading).xs().mono().grow().min_width(0),
             text(chosen).xs().color(Role::Primary).rigid().when(!chosen.empty())},
            cluster.open,
            [question, number, at] {
                // The two positions are looked up in the shared state at the click, so the handler
                // needs no reference to the cluster.
                question->state.toggle_cluster(number, at);
                refresh(question);
            },
            cluster_rows(question, cluster), cluster.heading));
    }
    // Writing is marked by a pencil in the warning colour; other access gets a muted folder.
    const Icon mark = group.access == Access::Write ? Icon::Pencil : Icon::FolderOpen;
    return column({row({icon(mark).color(group.access == Access::Write ? Role::Warning : Role::Muted).rigid(),
                        text(group.heading).xs().semibold().grow()})
                       .gap(rem(0.375))
                       .id(fmt::format("dialog.{}.group.{}", kName, number)),
                   column(std::move(parts)).gap(rem(0.25))})
        .gap(rem(0.375));
}

/// A label and a quoted value, on one line each.
Element quoted_row(std::string_view label, const std::string& value, std::string id) {
    // The fixed width of the label makes the values of both rows start at the same place.
    return row({text(label).xs().muted().width(88).rigid(), text(value).xs().mono().grow().min_width(0)})
        .gap(rem(0.5))
        .id(std::move(id))
        .label(fmt::format("{} {}", label, value));
}

// Builds the whole content from the current state, so a refresh after a toggle needs no update of
// single elements.
Element body(const std::shared_ptr<Question>& question) {
    const OutsideFoldersState& state = question->state;
    Elements groups;
    for (std::size_t number = 0; number < state.groups().size(); ++number)
        groups.push_back(group_section(question, number));
    // However many folders there are, the project and the program's sentence stay in sight below them.
    Elements parts{scrolling(column(std::move(groups)).gap(rem(0.75)).pad(0, 0, rem(0.5), 0))
                       .max_height(kFoldersHeight)
                       .id(fmt::format("dialog.{}.folders", kName))};
    parts.push_back(divider());
    parts.push_back(column({quoted_row(t("dialog-outside-folders-project"), state.project_name(),
                                       fmt::format("dialog.{}.project", kName)),
                            quoted_row(t("dialog-outside-folders-location"), state.project_folder(),
                                       fmt::format("dialog.{}.location", kName))})
                        .gap(rem(0.25)));
    parts.push_back(
        paragraph(t("dialog-outside-folders-body")).xs().muted().id(fmt::format("dialog.{}.message", kName)));
    return column(std::move(parts)).gap(rem(0.75));
}

} // namespace

Dialog* show_outside_folders_dialog(QWidget* owner, OutsideFoldersState state,
                                    std::function<void(const OutsideFolderChoices&)> allowed) {
    // The dialog pointer stays null here and is filled in at the end, once there is a dialog to
    // point to.
    auto question = std::make_shared<Question>(Question{std::move(state)});
    const auto actions = [question, allowed = std::move(allowed)](Dialog& dialog) -> Elements {
        // Counted once for each set of buttons, so that the label, the tooltip and the disabled
        // state agree.
        const std::size_t chosen = question->state.allowed_count();
        return {button(t("dialog-outside-folders-refuse"))
                    .id(fmt::format("dialog.{}.refuse", kName), fmt::format("{}-refuse-btn", kName))
                    .tooltip(t("tooltip-outside-folders-refuse"))
                    .on_click([&dialog] { dialog.dismiss(); }),
                button(question->state.allow_label(), Variant::Primary)
                    .id(fmt::format("dialog.{}.allow", kName), fmt::format("{}-allow-btn", kName))
                    .tooltip(chosen == 0 ? t("tooltip-outside-folders-allow-none") : t("tooltip-outside-folders-allow"))
                    .disabled(chosen == 0)
                    .on_click([question, allowed, &dialog] {
                        // Counts again at the click: `chosen` belongs to the layout that made the
                        // button, and the state may have changed since.
                        if (question->state.allowed_count() == 0)
                            return;
                        // The callback runs before the dialog closes. The list is a temporary that
                        // lasts until the callback returns, so a receiver that needs it later has
                        // to copy it.
                        allowed(question->state.answers());
                        dialog.dismiss();
                    })};
    };
    // The body and the actions capture the shared question, which makes the dialog its owner once
    // this function returns.
    question->dialog = Dialog::show(owner, {.name = std::string(kName),
                                            .title = t("dialog-outside-folders-title"),
                                            .width = 600,
                                            .body = [question] { return body(question); },
                                            .actions = actions});
    return question->dialog;
}

} // namespace tarvelin
