/*
 * Draws the strip along the top of the window from the state, the sync queue and the holds, none
 * of which it changes itself; clicks go out through the handlers. `StudioToolbar::update` brings
 * the tab bar up to date and then refreshes its own row, which `build` lays out. The tab bar keeps
 * what each tab last showed in `shown_`, so that an update remakes only the tabs that look
 * different, and all of them when the projects themselves change. Click handlers know a project by
 * its key, not by its position.
 */
#include "gui/studio/studio_toolbar.h"

#include "base/shown_text.h"
#include "gui/i18n/i18n.h"
#include "gui/kit/kit.h"
#include "gui/model/home_paths.h"

namespace tarvelin {

using namespace kit;

namespace {

/// The most characters of a project's name that its tab shows, and that its tooltip shows of the name and folder.
constexpr std::size_t kShownTabName = 40;
constexpr std::size_t kShownTabTooltip = 200;

} // namespace

StatusLook status_look(CompileStatus status) {
    switch (status.kind) {
    case CompileStatus::NoProject: return {Icon::Circle, Tone::Secondary};
    case CompileStatus::NeedsSetup: return {Icon::FileCog, Tone::Info};
    case CompileStatus::UpToDate: return {Icon::CircleCheck, Tone::Success};
    case CompileStatus::Building: return {Icon::CircleDot, Tone::Info};
    case CompileStatus::Compiling: return {Icon::LoaderCircle, Tone::Primary};
    case CompileStatus::Warnings: return {Icon::TriangleAlert, Tone::Warning};
    case CompileStatus::Errors: return {Icon::CircleX, Tone::Danger};
    }
    // Reached only by a value outside the cases. Having no default in the switch lets a compiler
    // warn when a new kind has no look.
    return {Icon::Circle, Tone::Secondary};
}

// The base takes a callback into this object before `state_` is bound, so the menu must be asked
// for only once construction is over.
ProjectTabBar::ProjectTabBar(QWidget* parent, const StudioState& state, const ProjectHolds& holds,
                             ToolbarHandlers handlers)
    : TabStrip(parent, {.identity = {"toolbar.project-tabs"},
                        .overflow_button = {"toolbar.overflow-projects", t("tooltip-toolbar-overflow-projects"),
                                            t("tooltip-toolbar-overflow-projects")},
                        .overflow_menu = [this](const std::vector<int>& hidden) { return overflow_menu(hidden); }}),
      state_(state),
      holds_(holds),
      handlers_(std::move(handlers)) {}

void ProjectTabBar::update() {
    // Stays empty with no active project. The match is by address, which relies on
    // `active_project` pointing into the same list.
    std::optional<int> active;
    const LoadedProject* active_project = state_.workspace.active_project();
    const auto& projects = state_.workspace.projects();
    const std::vector<std::string>& labels = state_.workspace.project_labels();
    for (std::size_t i = 0; i < projects.size(); ++i)
        if (&projects[i] == active_project)
            active = static_cast<int>(i);
    // Copies the key and the strings, so it runs only for a tab that is to be remade; `still`
    // compares what is shown in place. A field added to `Shown` belongs in both, or its change
    // would not reach the tab.
    const auto now = [&](std::size_t i) {
        const LoadedProject& project = projects[i];
        return Shown{project.key,
                     labels[i],
                     project.root.native(),
                     status_look(project.status()),
                     holds_.is_project_ai_running(project.config_path),
                     &project == active_project};
    };
    // Every step of a build of any project updates the bar: making each of a hundred tabs again and measuring them
    // was most of it. So each tab is compared in place, and only those that look different are made again, unless
    // the projects themselves changed.
    const auto still = [&](const Shown& shown, std::size_t i) {
        const LoadedProject& project = projects[i];
        const StatusLook look = status_look(project.status());
        return shown.label == labels[i] && shown.root == project.root.native() && shown.look.icon == look.icon &&
               shown.look.tone == look.tone && shown.held == holds_.is_project_ai_running(project.config_path) &&
               shown.active == (&project == active_project);
    };
    // The same keys in the same order: a project opened, closed or moved shifts positions, and
    // with them the tabs' ids, so that takes the full rebuild below.
    const bool same_projects =
        shown_ && std::ranges::equal(*shown_, projects, [](const Shown& shown, const LoadedProject& project) {
            return shown.key == project.key;
        });
    if (same_projects) {
        std::vector<std::pair<int, Element>> changed;
        for (std::size_t i = 0; i < projects.size(); ++i) {
            if (still((*shown_)[i], i))
                continue;
            (*shown_)[i] = now(i);
            changed.emplace_back(static_cast<int>(i), tab(i, (*shown_)[i]));
        }
        // No change of the active tab is missed here, since it alters `active` in at least one
        // `Shown`: going from tab 0 to tab 2 remakes those two, and the others stay.
        if (!changed.empty())
            replace_tabs(std::move(changed), active);
        return;
    }
    std::vector<Shown> shown;
    Elements tabs;
    for (std::size_t i = 0; i < projects.size(); ++i) {
        shown.push_back(now(i));
        tabs.push_back(tab(i, shown.back()));
    }
    set_tabs(std::move(tabs), active);
    shown_ = std::move(shown);
}

// The handlers hold a copy of the key, so a click reaches the same project whatever has become of
// `shown` or the tab's position since. The id does follow the position.
Element ProjectTabBar::tab(std::size_t position, const Shown& shown) const {
    const std::string id = "toolbar.project-tab." + std::to_string(position);
    const ProjectKey key = shown.key;
    const std::string label = shown_line(shown.label, kShownTabName);
    const StatusLook look = shown.look;
    // While the assistant holds the project, a spinner takes the place of the status icon and a
    // small bot icon appears beside the name.
    return strip_tab({shown.held ? spinner().color(Role::Primary) : icon(look.icon).color(tone_color(look.tone)),
                      text(label), icon(Icon::Bot, rem(0.75)).color(Role::Primary).when(shown.held),
                      icon_button(Icon::X, tf("tooltip-toolbar-close-project", {{"name", label}}))
                          .id(id + ".close")
                          .on_click([this, key] { handlers_.close_tab(key); })},
                     shown.active)
        .id(id)
        .tooltip(tf("tooltip-toolbar-project-tab",
                    {{"name", shown_line(shown.label, kShownTabTooltip)},
                     {"path", shown_line(abbreviate_home(Path(shown.root)), kShownTabTooltip, LineCut::Middle)}}))
        .on_click([this, key] { handlers_.switch_tab(key); });
}

Menu ProjectTabBar::overflow_menu(const std::vector<int>& hidden) const {
    Menu menu;
    const auto& projects = state_.workspace.projects();
    const LoadedProject* active = state_.workspace.active_project();
    const std::vector<std::string>& labels = state_.workspace.project_labels();
    for (std::size_t i = 0; i < projects.size(); ++i) {
        // An empty list means that no tab is singled out, and the menu then offers every project.
        if (!hidden.empty() && std::ranges::find(hidden, static_cast<int>(i)) == hidden.end())
            continue;
        const ProjectKey key = projects[i].key;
        menu.push_back({.label = shown_line(labels[i], kShownTabName),
                        .action = [this, key] { handlers_.switch_tab(key); },
                        .checked = &projects[i] == active});
    }
    return menu;
}

// `handlers_` is declared before `tabs_`, so it is copied from the parameter before the tab bar
// takes the rest by move; the other way round it would be left empty.
StudioToolbar::StudioToolbar(QWidget* parent, const StudioState& state, const DbSyncQueue& syncs,
                             const ProjectHolds& holds, ToolbarHandlers handlers)
    : View(parent),
      state_(state),
      syncs_(syncs),
      holds_(holds),
      handlers_(handlers),
      tabs_(new ProjectTabBar(this, state, holds, std::move(handlers))) {}

void StudioToolbar::update() {
    tabs_->update();
    refresh();
}

Element StudioToolbar::build() {
    const LoadedProject* project = state_.workspace.active_project();
    const CompileStatus status = project ? project->status() : CompileStatus{};
    const StatusLook look = status_look(status);
    const std::string project_name = shown_text(syncs_.current_project().value_or(""));
    // From two syncs up the label counts them; a single one gets the plain text.
    const bool progress = syncs_.total() >= 2;
    // Keeps the count from passing the total: 3 completed of 2 shows as 2.
    const std::size_t finished = std::min(syncs_.completed(), syncs_.total());
    const std::string sync_label =
        progress ? tf("status-db-syncing-progress", {{"completed", finished}, {"total", syncs_.total()}})
                 : t("status-db-syncing");
    const std::string sync_tip =
        progress ? tf("tooltip-toolbar-db-sync-progress",
                      {{"project", project_name}, {"completed", finished}, {"total", syncs_.total()}})
                 : tf("tooltip-toolbar-db-sync", {{"project", project_name}});
    // Made even without a failure, hence the empty default; the row that shows it is hidden then.
    const std::string failure_tip =
        tf("tooltip-toolbar-db-sync-failed", {{"error", shown_text(syncs_.lasting_failure().value_or(""))}});
    // Only the tabs grow, so the rows after them are pushed to the far end. The search box is set
    // after construction, and an empty element stands in for it until then.
    return row({
                   Element(tabs_).grow(),
                   row({spinner().color(Role::Primary), tag(sync_label)})
                       .gap(rem(0.375))
                       .id("toolbar.db-sync")
                       .tooltip(sync_tip)
                       .when(syncs_.running()),
                   row({icon(Icon::TriangleAlert).color(Role::Warning), tag(t("status-db-sync-failed"), Tone::Warning)})
                       .gap(rem(0.375))
                       .id("toolbar.db-sync-failed")
                       .label(failure_tip)
                       .tooltip(failure_tip)
                       .when(syncs_.lasting_failure().has_value()),
                   row({spinner().color(Role::Primary), tag(t("status-ai-editing"), Tone::Primary)})
                       .gap(rem(0.375))
                       .id("toolbar.ai-editing")
                       .tooltip(t("tooltip-toolbar-ai-editing"))
                       .when(holds_.is_turn_running()),
                   row({icon(look.icon).color(tone_color(look.tone)), tag(status.label(), look.tone)})
                       .gap(rem(0.375))
                       .id("toolbar.build-status")
                       .tooltip(tf("tooltip-toolbar-build-status", {{"status", status.label()}}))
                       .rigid(),
                   search_box_ ? Element(search_box_).rigid() : Element{},
               })
        .gap(rem(0.75))
        .pad(rem(0.5), rem(0.25))
        .min_height(40)
        .fill(Role::TitleBar)
        .border(Role::Border, Bottom);
}

} // namespace tarvelin
