#pragma once

#include "gui/kit/menu.h"
#include "gui/studio/glossary_controller.h"
#include "gui/studio/project_actions.h"
#include "gui/studio/tree_dialogs.h"
#include "gui/studio/tree_menus.h"

namespace tarvelin {

/// What the tree's menu items reach.
struct TreeCommandTargets {
    StudioState& state;
    Navigator& navigator;
    CompileScheduler& compiles;
    ProjectLifecycle& lifecycle;
    TreeDialogs& dialogs;
    ProjectActions& modals;
    GlossaryController& glossaries;
};

/// Carries out a chosen item with the values it copied when the menu was built.
void run_tree_command(const TreeMenuItem& item, const TreeCommandTargets& targets);

/// The items as the kit's popup menu, each running its command when chosen.
kit::Menu tree_kit_menu(const std::vector<TreeMenuItem>& items, std::function<void(const TreeMenuItem&)> run);

} // namespace tarvelin
