/*
 * Checks how the GUI settings are loaded, saved and kept private, and what start-up and the
 * recent-projects list make of them. The fixture points HOME at a temporary folder, so loading and
 * saving work on files that each test writes or reads back there. Several tests change state of
 * the whole process, such as the umask or the current folder, and put it back before they end. The
 * expected file layout and the texts of the user guide are part of what is checked.
 */
#include "gui/model/settings.h"

#include "base/files.h"
#include "base/json.h"
#include "base/text.h"
#include "gui/i18n/i18n.h"
#include "gui/model/home_paths.h"
#include "gui/model/settings_json.h"
#include "gui/model/startup_plan.h"
#include "support/environment.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <fmt/format.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

namespace tarvelin {
namespace {

using namespace test;
using testing::ElementsAre;

// Both paths are relative to the home folder, so they serve for writing into the temporary home
// and for building the expected configuration path.
constexpr const char* kJsonFile = ".config/tarvelin/gui_settings.json";
constexpr const char* kLegacyFile = ".config/tarvelin/gui_settings.conf";

class Settings : public testing::Test {
protected:
    // Replaces the JSON file and loads through the ordinary path, so a test sees what a start of
    // the program would read from that text.
    GuiSettings loaded_from(std::string_view text) {
        home.write(kJsonFile, text);
        return GuiSettings::load();
    }

    // Has to be declared before home_variable, whose initialiser takes its path.
    TempDir home;
    ScopedEnv home_variable{"HOME", home.path()};
};

// The user's answer for a folder outside a project is kept by the project's resolved folder, holds the folder as the
// configuration names it with its access and the folder the user was shown, survives a restart, is replaced by a later
// answer, and is not lost when another window writes its older copy of the settings.
TEST_F(Settings, KeepTheAnswersForFoldersOutsideAProject) {
    // Resolved first, since the temporary folder may itself be reached through a link and the
    // answers are kept by the resolved project folder.
    const Path app = canonical_or_given(home.path()) / "app";
    std::filesystem::create_directories(app);
    std::filesystem::create_directory_symlink(app, home / "linked-app");
    // Loaded before there are any answers and saved after them below, so it stands for a window
    // whose copy is out of date.
    const GuiSettings other_window = GuiSettings::load();
    GuiSettings settings = GuiSettings::load();
    // The folder is spelled with ".." and does not exist yet: the answer must tidy the name to
    // android/res and create the folder.
    const OutsideFolder res{home / "app/../android/res", Access::Write};
    // Given through the link, then looked up below through the real folder, and the other way
    // round for /srv/po. Both spellings must reach one entry.
    must(settings.answer_outside(home / "linked-app", res, true));
    must(settings.answer_outside(app, {"/srv/po", Access::Read}, false));
    must(settings.save());
    must(other_window.save());

    GuiSettings restarted = GuiSettings::load();
    const std::vector<OutsideFolder> allowed = restarted.allowed_outside(app);
    ASSERT_EQ(allowed.size(), 1U);
    EXPECT_EQ(allowed[0].folder, home / "android/res") << "as named, and made for the outputs";
    EXPECT_EQ(allowed[0].access, Access::Write);
    // The stored identity must be that of the folder now on disk, because the check further down
    // tells a swapped folder from the allowed one by it.
    EXPECT_EQ(allowed[0].identity, identity_of(must(open_outside_folder(app, home / "android/res", false)).get()));
    EXPECT_TRUE(restarted.answered_outside(home / "linked-app", allowed[0]));
    EXPECT_FALSE(restarted.answered_outside(app, {home / "android/res", Access::Read})) << "reading is another answer";
    EXPECT_TRUE(restarted.answered_outside(home / "linked-app", {"/srv/po", Access::Read}));
    EXPECT_FALSE(restarted.answered_outside(app, {"/srv/other", Access::Read}));
    EXPECT_THAT(restarted.allowed_outside(home / "android"), testing::IsEmpty()) << "another project asks itself";

    // Another folder in its place is asked about again; saving never resolves the answer again.
    std::filesystem::rename(home / "android/res", home / "android/old");
    // The name android/res now leads to the home folder itself, so the name and access still match
    // the answer and the identity alone differs.
    std::filesystem::create_directory_symlink(home.path(), home / "android/res");
    OutsideFolder now = allowed[0];
    now.identity = identity_of(must(open_folder_beneath(home.path(), "", false)).get());
    EXPECT_FALSE(restarted.answered_outside(app, now));
    must(restarted.save());
    // Had the save resolved the name again, the answer would now carry the home folder's identity
    // and allow a folder the user was never asked about.
    EXPECT_EQ(GuiSettings::load().allowed_outside(app), allowed);

    // A refusal for the same folder and access takes the place of the earlier permission instead
    // of standing beside it.
    must(restarted.answer_outside(app, res, false));
    EXPECT_THAT(restarted.allowed_outside(app), testing::IsEmpty()) << "taken back";
}

// The older answers were paths resolved again at every save: they are dropped, and their folders asked about again.
// The settings hold the recent projects and the answers for outside folders: nobody else's to read, nor to change.
TEST_F(Settings, AreTheUsersAloneInAFolderOfTheirsAlone) {
    // With this mask new files would commonly come out as 644 and folders as 755, so 600 and 700
    // below show that saving sets the modes itself. The mask belongs to the whole process and is
    // put back at the end.
    const mode_t mask = ::umask(022);
    const auto mode_of = [&](const Path& path) {
        struct stat status {};
        // Keeps the permission bits, with the set-id and sticky bits, and drops the file type, so
        // a plain private file reads "600".
        return ::stat(path.c_str(), &status) == 0 ? fmt::format("{:o}", status.st_mode & 07777) : "missing";
    };
    GuiSettings settings;
    settings.recent_projects = {"/srv/app"};
    must(settings.save());
    EXPECT_EQ(mode_of(home / kJsonFile), "600");
    EXPECT_EQ(mode_of(home / ".config/tarvelin"), "700");
    EXPECT_EQ(mode_of(home / ".config"), "700");
    // As an earlier version left it.
    ::chmod((home / kJsonFile).c_str(), 0644);
    // Saving over an existing file must tighten its mode too, and not keep the 644 it had.
    must(settings.save());
    EXPECT_EQ(mode_of(home / kJsonFile), "600");
    EXPECT_EQ(GuiSettings::load().recent_projects, settings.recent_projects);
    ::umask(mask);
}

TEST_F(Settings, DropAnswersOfTheOlderForm) {
    const GuiSettings settings =
        loaded_from(R"({"outside_folders": [{"project": "/p", "allowed": ["/home/u"], "refused": ["/x"]}]})");
    // Neither list is carried over: /home/u is not allowed, and /x counts as never answered rather
    // than as refused.
    EXPECT_THAT(settings.allowed_outside("/p"), testing::IsEmpty());
    EXPECT_FALSE(settings.answered_outside("/p", {"/x", Access::Read}));
}

TEST_F(Settings, AreWrittenInAFixedLayoutAndReadBack) {
    // Sets some members and leaves others at their defaults. The expected text shows which
    // defaults are still written, such as show_diagnostics, and which unset members are left out,
    // such as ai_model.
    const GuiSettings settings{
        .theme = ThemePreference::Dark,
        .palette = ThemePalette::GitHub,
        .recent_projects = {"/a"},
        .layout = {.show_ai_chat = false, .ai_panel_width = 300.1F, .window_bounds = {{-50, 20, 1000, 700, true}}},
        .session = {.open_projects = {{"/a", SavedOutputDocument{"web", "en.json"}, "say: \"hi\""},
                                      {"/b", SavedSummaryDocument{}}}}};
    must(settings.save());
    // Compared character for character. The width 300.1F must come out as 300.1 and not with the
    // digits that widening a float to a double adds, while whole bounds keep their ".0".
    EXPECT_EQ(home.read(kJsonFile), R"({
  "theme": "dark",
  "palette": "git_hub",
  "auto_translate_new_language": true,
  "config_editor_mode": "gui",
  "recent_projects": [
    "/a"
  ],
  "layout": {
    "show_diagnostics": true,
    "show_ai_chat": false,
    "ai_panel_width": 300.1,
    "window_bounds": {
      "x": -50.0,
      "y": 20.0,
      "width": 1000.0,
      "height": 700.0,
      "maximized": true
    }
  },
  "session": {
    "open_projects": [
      {
        "root_dir": "/a",
        "active_doc": {
          "kind": "output",
          "target_id": "web",
          "relative_path": "en.json"
        },
        "ai_draft_prompt": "say: \"hi\""
      },
      {
        "root_dir": "/b",
        "active_doc": {
          "kind": "project_summary"
        }
      }
    ]
  }
})") << "the settings file is written in another layout: a new row of TARVELIN_SETTINGS that is written by default "
        "belongs in this layout, in its place";
    EXPECT_EQ(GuiSettings::load(), settings);
}

TEST_F(Settings, TheUserGuideNamesEveryMemberOfTheFile) {
    // The layout above has neither of these members when they are unset, so both are filled in
    // here to make the guide be checked for them as well.
    const GuiSettings settings{.ai_model = "m", .outside_folders = {{.project = "/a"}}};
    const Json file = must(parse_outside_json(settings_to_json(settings)));
    const std::string guide = must(read_text_file(source_root() / "docs/user-guide.md"));
    for (const auto& member : file.as_object())
        EXPECT_TRUE(contains(guide, fmt::format("`{}`", std::string_view(member.key()))))
            << "docs/user-guide.md does not say what the settings file's member " << member.key() << " holds";
}

// Each row of the settings says what the guide says of its member, in the file's order, and the dialog shows the
// settings it has under labels of the catalogue.
TEST_F(Settings, TheUserGuideAndTheDialogSayWhatTheirRowsSay) {
    // The guide wraps its lines where it likes; with runs of whitespace collapsed, a sentence
    // broken over two lines still matches its row.
    const std::string guide = collapse_whitespace(must(read_text_file(source_root() / "docs/user-guide.md")));
    std::size_t after = 0;
    for (const SettingRecord& setting : kSettingRecords) {
        EXPECT_TRUE(setting.guide.starts_with(fmt::format("`{}`", setting.name))) << setting.guide;
        // Searching from the end of the last match is what checks the order: a text that stands
        // before its predecessor is not found.
        const std::size_t at = guide.find(setting.guide, after);
        EXPECT_NE(at, std::string::npos) << "the settings entry of docs/user-guide.md does not say, after the members "
                                            "before it, what TARVELIN_SETTINGS says of "
                                         << setting.name << ": " << setting.guide;
        // A miss leaves the position alone, so one absent entry is reported by itself and the
        // search for the next ones goes on from the last match.
        after = at == std::string::npos ? after : at + setting.guide.size();
        if (!setting.dialog_label.empty()) {
            // A label that comes back from t unchanged counts as absent from the catalogue.
            EXPECT_NE(t(setting.dialog_label), setting.dialog_label)
                << "src/gui/i18n/en.ftl has no label " << setting.dialog_label << " for " << setting.name;
        }
    }
}

TEST_F(Settings, OneMalformedMemberRejectsTheWholeFile) {
    // A rejected JSON file must give the defaults, not a fall back to what this older file says.
    home.write(kLegacyFile, "theme=light");
    // The flag says whether the file is accepted. Unknown members, a null window_bounds and
    // members in another order pass. Wrong case, a repeated member, a wrong type, a required
    // member left out, text after the object and bytes that are not UTF-8 do not.
    const std::pair<std::string_view, bool> members[] = {
        {R"("unknown": {"a": [1]}, "layout": {"window_bounds": null})", true},
        {R"("palette": {"nord": null})", true},
        {R"("layout": {"window_bounds": {"x": 0, "y": 0, "width": 1, "height": 1.5}})", true},
        {R"("session": {"open_projects": [{"active_doc": {"path": "p", "kind": "source"}, "root_dir": "r"}]})", true},
        {R"("theme": "Dark")", false},
        {R"("palette": "github")", false},
        {R"("layout": {"show_ai_chat": true, "show_ai_chat": true})", false},
        {R"("recent_projects": null)", false},
        {R"("layout": [])", false},
        {R"("layout": {"window_bounds": {"x": 0, "y": 0, "width": 1}})", false},
        {R"("session": {"open_projects": [{}]})", false},
        {R"("session": {"open_projects": [{"root_dir": "r", "active_doc": {"path": "p"}}]})", false},
        {R"("theme": "dark"} {)", false},
        {"\"unknown\": \"\xff\"", false},
    };
    for (const auto& [member, accepted] : members) {
        // The member is put after ai_model inside one object, so a reader that kept what it had
        // read before the error would still show "m". The row ending in "} {" becomes one whole
        // object followed by a second, empty one.
        const GuiSettings settings = loaded_from(fmt::format(R"( {{"ai_model": "m", {}}})", member));
        EXPECT_TRUE(accepted ? settings.ai_model == "m" : settings == GuiSettings()) << member;
    }
}

TEST_F(Settings, TheOlderFileIsReadUntilTheFirstSave) {
    // Covers the loose points of the older form: CRLF endings, spaces around names and values, a
    // later empty ai_model that clears the earlier one, /a/ as a repeat of /a, a line without "="
    // that is skipped, and a value split at its first "=", which keeps "/b=c" whole.
    const std::string legacy = "mode=dark\r\npalette = github \nai_model=m\nai_model=\nconfig_editor_mode=toml  \n"
                               "recent_project=/a\nrecent_project=/a/\nnonsense\nrecent_project=/b=c";
    home.write(kLegacyFile, legacy);
    GuiSettings settings = GuiSettings::load();
    EXPECT_EQ(settings, (GuiSettings{.theme = ThemePreference::Dark,
                                     .palette = ThemePalette::GitHub,
                                     .config_editor_mode = ConfigEditorMode::Toml,
                                     .recent_projects = {"/a", "/b=c"}}));
    settings.theme = ThemePreference::Light;
    must(settings.save());
    // The older file still says dark, so reading light back shows that the JSON file is now the
    // one in use. The older file itself stays as it was.
    EXPECT_EQ(GuiSettings::load(), settings);
    EXPECT_EQ(home.read(kLegacyFile), legacy);
}

TEST_F(Settings, WhatJsonCannotHoldIsLeftOutAndTheRestSaved) {
    // The byte 0xE9 on its own is valid in a Linux path but is not UTF-8, so JSON text cannot
    // carry it.
    const Path latin1 = "/caf\xe9";
    must(GuiSettings{.recent_projects = {latin1, "/a"},
                     .layout = {.ai_panel_width = NAN, .window_bounds = {{INFINITY, 0, 900, 600}}},
                     .session = {{latin1}, {{latin1}, {"/a", SavedSourceDocument{latin1}, "draft"}}, latin1}}
             .save());
    // Each loss is as small as it can be: the bad paths go, the width and bounds fall back to
    // their defaults, and project /a keeps its draft and loses just the document it showed.
    EXPECT_EQ(GuiSettings::load(),
              (GuiSettings{.recent_projects = {"/a"}, .session = {.open_projects = {{"/a", {}, "draft"}}}}));
}

TEST_F(Settings, TwoProcessesSavingAtOnceNeverTearTheFile) {
    // From here two processes run the same loop on one file, the child with a value of 100,000
    // characters and the parent with one of 10, so a write in place would soon leave a mixed or
    // half-written file.
    const pid_t child = ::fork();
    const GuiSettings settings{.ai_model = std::string(child == 0 ? 100'000 : 10, 'm')};
    bool intact = true;
    // A torn file would be rejected as a whole and load without ai_model. intact stands last so
    // that saving goes on after a failure and the other process keeps its rival.
    for (int i = 0; i < 100; ++i)
        intact = settings.save() && GuiSettings::load().ai_model && intact;
    // _exit ends the child without running destructors or the remaining tests, which belong to the
    // parent.
    if (child == 0)
        ::_exit(intact ? 0 : 1);
    // Starts as a failure, so a waitpid that sets nothing cannot pass for a clean exit of the
    // child.
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(intact);
    EXPECT_EQ(status, 0);
    // One entry is left in the home: neither process leaves a temporary file behind.
    EXPECT_EQ(home.snapshot().size(), 1U);
}

TEST_F(Settings, RecentProjectsAreTheLastTenDistinctFolders) {
    const Path app = home.write("app/tarvelin.toml", "").parent_path();
    std::filesystem::create_directory_symlink(app, home / "link");
    // Eleven folders are listed and ten are kept; "10", the last, falls off.
    GuiSettings settings = loaded_from(R"({"recent_projects": ["0","1","2","3","4","5","6","7","8","9","10"]})");
    EXPECT_EQ(settings.recent_projects.size(), 10U);
    // Recording app pushes "9" out, "3" moves to the front without a second entry, and the link
    // counts as app. The list is then app, 3, 0, 1, 2, 4, 5, 6, 7, 8.
    for (const Path& path : {app / "", Path("3"), home / "link"})
        settings.record_recent_project(path);
    // Removes "0". The argument is an element of the very list it is removed from, so removal has
    // to work with an argument that lives there.
    settings.remove_recent_project(settings.recent_projects[2]);
    EXPECT_THAT(settings.recent_projects, ElementsAre(app, "3", "1", "2", "4", "5", "6", "7", "8"));
}

TEST(HomeFolder, ComesFromTheEnvironmentAndIsShownAsATilde) {
    const ScopedEnv no_home("HOME", std::nullopt);
    {
        // With HOME unset, USERPROFILE is what names the home folder.
        const ScopedEnv profile("USERPROFILE", "/home/u");
        EXPECT_EQ(GuiSettings::config_path(), Path("/home/u") / kJsonFile);
        EXPECT_EQ(format_recent_project_label("/home/u/code/app"), "app — ~/code/app");
        EXPECT_EQ(format_recent_project_label("/home/u"), "u — ~");
        // /home/us begins with the text /home/u but is not inside it, so the home is matched by
        // whole path parts.
        EXPECT_EQ(format_recent_project_label("/home/us/app"), "app — /home/us/app");
        // Where the last part is the whole path, the label shows it once instead of repeating it
        // after the dash.
        EXPECT_EQ(format_recent_project_label("app"), "app");
        EXPECT_EQ(format_recent_project_label("/"), "/");
    }
    const ScopedEnv no_profile("USERPROFILE", std::nullopt);
    // Without a home there is no path for the settings at all, and paths are shown in full.
    EXPECT_EQ(GuiSettings::config_path(), std::nullopt);
    EXPECT_EQ(abbreviate_home("/home/u"), "/home/u");
}

TEST_F(Settings, StartUpOpensTheCurrentFolderOnlyWhenThereIsNothingElse) {
    // The current folder belongs to the whole process; without going back at the end, later tests
    // would run inside this test's folder.
    const Path before = std::filesystem::current_path();
    std::filesystem::current_path(home.path());
    EXPECT_THAT(default_startup({}).paths, ElementsAre());
    const Path config = home.write("tarvelin.toml", "");
    EXPECT_THAT(default_startup({}).paths, ElementsAre(config));
    EXPECT_THAT(default_startup({"other"}).paths, ElementsAre("other"));
    // A saved session is enough to keep the current folder from being opened, although its
    // configuration is still there.
    must(GuiSettings{.session = {.open_workspaces = {"/suite"}}}.save());
    EXPECT_THAT(default_startup({}).paths, ElementsAre());
    std::filesystem::current_path(before);
}

TEST_F(Settings, StartUpReusesOnlyUsableBounds) {
    // 400 by 300 is the smallest size that is reused, half a unit less is not, and an absurdly
    // large height is turned down as well.
    const std::pair<std::string_view, bool> sizes[] = {{R"("width": 400, "height": 300)", true},
                                                       {R"("width": 399.5, "height": 300)", false},
                                                       {R"("width": 400, "height": 299.9)", false},
                                                       {R"("width": 400, "height": 1e99)", false}};
    for (const auto& [size, reused] : sizes) {
        // The returned settings are not needed: the call is made for the file it writes, which
        // default_startup reads. The negative x is no reason to drop the bounds.
        loaded_from(fmt::format(R"({{"layout": {{"window_bounds": {{"x": -50, "y": 20, {}}}}}}})", size));
        EXPECT_EQ(default_startup({}).bounds.has_value(), reused) << size;
    }
}

} // namespace
} // namespace tarvelin
