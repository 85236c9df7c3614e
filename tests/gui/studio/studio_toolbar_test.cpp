#include "gui/model/project_fixture.h"
#include "gui/studio/studio_toolbar.h"
#include "support/gui/driver.h"

#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::StartsWith;

class TabBar : public ProjectFixture {
protected:
    ProjectKey open_in_state(const std::string& name) {
        write_project(name);
        return must(state.workspace.open_project(dir / name));
    }

    /// Updates the bar as the window does after each change, and tells what each tab shows: "*" for the active one,
    /// else " ", then its text.
    std::vector<std::string> shown() {
        bar->update();
        gui.settle();
        std::vector<std::string> tabs;
        for (std::size_t i = 0; gui.has(fmt::format("toolbar.project-tab.{}", i)); ++i) {
            const std::string id = fmt::format("toolbar.project-tab.{}", i);
            tabs.push_back((gui.checked(id) ? "*" : " ") + gui.text(id));
        }
        return tabs;
    }

    StudioState state{GuiSettings{}};
    NoProjectHolds holds;
    GuiDriver gui{{900, 40}};
    ProjectTabBar* bar = gui.show(new ProjectTabBar(nullptr, state, holds, {}));
};

// Each tab follows its own project, whichever changed, as the bar made afresh would show it.
TEST_F(TabBar, EachTabShowsItsProjectAfterEveryChange) {
    const ProjectKey first = open_in_state("first");
    const ProjectKey second = open_in_state("second");
    EXPECT_THAT(shown(), ElementsAre(StartsWith(" first"), StartsWith("*second")));

    dir.write("second/tarvelin.toml", "version = 1\n[project]\nname = \"Renamed\"\nsource_format = \"fluent\"\n"
                                      "source_locale = \"en_US\"\nlocales = [\"en_US\", \"DE\"]\n");
    must(state.workspace.find(second)->reload());
    EXPECT_THAT(shown(), ElementsAre(StartsWith(" first"), StartsWith("*Renamed")));

    state.workspace.set_active_project(first);
    EXPECT_THAT(shown(), ElementsAre(StartsWith("*first"), StartsWith(" Renamed")));

    open_in_state("third");
    EXPECT_THAT(shown(), ElementsAre(StartsWith(" first"), StartsWith(" Renamed"), StartsWith("*third")));
    state.workspace.close_project(first);
    EXPECT_THAT(shown(), ElementsAre(StartsWith(" Renamed"), StartsWith("*third")));
}

} // namespace
} // namespace tarvelin
