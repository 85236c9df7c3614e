/*
 * Drives a WorkspaceModel over real files: opening, reloading and closing projects and workspaces,
 * asking before members outside a workspace are opened, and turning the result into tree rows. The
 * tests write files through the fixture, act on the model, then compare the tabs as one string or
 * the tree as a text dump. Projects and workspaces are looked up by key, which stays the same when
 * a folder is reached through a link. Many tests go through several states in a row, so the order
 * of their steps matters.
 */
#include "gui/model/project_tree.h"
#include "project_fixture.h"

#include "base/text.h"

#include <functional>

namespace tarvelin {
namespace {

using namespace test;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
namespace fs = std::filesystem;

class Workspace : public ProjectFixture {
protected:
    /// The tabs, the active one starred.
    std::string tabs() const {
        std::vector<std::string> names;
        for (const LoadedProject& project : model.projects()) {
            // The active project is told by its address, so the star marks the very object in the
            // model and not another of the same name.
            names.push_back(project.name() + (&project == model.active_project() ? "*" : ""));
        }
        return join(names, " ");
    }

    // Made from the configuration file's path, so key("suite/app") finds the project whether it
    // was opened alone or as a member.
    ProjectKey key(const std::string& name) const { return ProjectKey::of(dir / name / "tarvelin.toml"); }
    // value() throws if the path opened as a plain project, which stops a test whose manifest was
    // not taken for a workspace.
    WorkspaceKey open_workspace(const Path& path) { return must(model.open_path(path)).workspace.value(); }
};

/// One line a row: "+" if it starts open, its label and its key.
std::string dump(const std::vector<TreeDescriptor>& rows, std::size_t depth = 0) {
    std::string text;
    for (const TreeDescriptor& row : rows) {
        // Each row begins with a line break and two spaces for each level, so an expected tree can
        // start on its own line in a raw string.
        text += fmt::format("\n{}{}{} [{}]{}", std::string(2 * depth, ' '), row.expanded ? "+" : "", row.label, row.key,
                            dump(row.children, depth + 1));
    }
    return text;
}

TEST_F(Workspace, ABrokenOrIncompleteProjectOpensOnItsConfiguration) {
    // The parse fails, so the name has to be picked out of the raw lines: names is another word,
    // bare has no quotes, the next is empty, and the last is taken although its quote is never
    // closed, with the spaces trimmed.
    const Path broken =
        dir.write("a/tarvelin.toml", "names = 'no'\nname = bare\nname = ''\n  name = '  Billing App \n[oops");
    const LoadedProject a = open(broken);
    EXPECT_EQ(a.name(), "Billing App");
    EXPECT_THAT(a.load_error.value(), HasSubstr("failed to parse configuration"));
    EXPECT_EQ(a.status().label(), "1 error");
    EXPECT_EQ(a.active_document, ActiveDocument(SourceFileDocument{broken}));

    // This file parses but lacks required settings, which asks for setup instead of reporting an
    // error. Its blank name gives way to the folder's, "b".
    const Path incomplete = dir.write("b/tarvelin.toml", "version = 1\n[project]\nname = \" \"\n");
    const LoadedProject b = open(dir / "b/");
    EXPECT_EQ(b.name(), "b");
    EXPECT_EQ(b.status().label(), "Setup required");
    EXPECT_EQ(b.active_document, ActiveDocument(SourceFileDocument{incomplete}));

    // A folder without a configuration is a failed open that names the file looked for, and it
    // leaves the open tabs as they were.
    EXPECT_EQ(error_text(model.open_path(dir.path())), "failed to load " + (dir / "tarvelin.toml").native());
    EXPECT_EQ(tabs(), "Billing App b*");
}

// A repository that links its configuration, or an output the window shows, to a file of the user's opens on the
// refusal: nothing of the file reaches the tab's name, its error or the output's view.
TEST_F(Workspace, AConfigurationOrOutputThatLinksOutShowsNothingOfWhatItLeadsTo) {
    const TempDir user;
    // Holds both a workspace and a project name, so following the link would show up either as a
    // workspace or as a tab called hunter2.
    const Path secret = user.write("secret.toml", "[workspace]\nname = 'hunter2'\n[project]\nname = 'hunter2'\n");
    fs::create_directories(dir / "cloned");
    fs::create_symlink(secret, dir / "cloned/tarvelin.toml");
    // The open itself succeeds: the project gets a tab named after its folder, with the refusal as
    // its load error.
    ASSERT_TRUE(model.open_path(dir / "cloned"));
    ASSERT_EQ(model.projects().size(), 1U);
    const LoadedProject& cloned = model.projects().front();
    EXPECT_EQ(cloned.name(), "cloned");
    EXPECT_THAT(cloned.load_error.value(), AllOf(HasSubstr("refused"), Not(HasSubstr("hunter2"))));
    EXPECT_TRUE(model.workspaces().empty());

    // Any file may be named as a member, a file of credentials too, whose parse error would quote it.
    user.write("credentials", "token = hunter2\n");
    write_workspace("ws", "'" + (user / "credentials").native() + "'");
    const WorkspaceKey ws = must(model.open_path(dir / "ws")).workspace.value();
    EXPECT_THAT(model.find(ws)->load_error.value_or(""), Not(HasSubstr("hunter2")));
    // The one outside folder is asked about twice, once for reading and once for writing.
    EXPECT_EQ(model.find(ws)->outside_members.size(), 2U);

    LoadedProject& app = compile(open(write_project("app", target_toml("web", "icu_v1", "out"))));
    const Path written = app.written_output_path({0, 0}).value_or(dir / "app/out/de.json");
    // The output is swapped for a link after compiling, so the refusal has to come from the moment
    // of reading and not from a check made while writing.
    fs::remove(written);
    fs::create_symlink(secret, written);
    EXPECT_THAT(LoadedProject::read_output(app.boundary(), written),
                AllOf(HasSubstr("refused"), Not(HasSubstr("hunter2"))));
}

// A workspace someone else wrote may name any folder of the user's as a member: one outside the workspace's folder
// opens only once the user allowed it for reading its sources and writing its outputs, and one reached through a link
// out is refused.
TEST_F(Workspace, AMemberOutsideTheWorkspacesFolderOpensOnlyOnceAllowed) {
    write_project("suite/app");
    write_project("victim");
    write_workspace("suite", "'app', '../victim'");
    const WorkspaceKey suite = open_workspace(dir / "suite");
    EXPECT_EQ(tabs(), "app*");
    const std::vector<OutsideFolder> asked = model.find(suite)->outside_members;
    // One folder gives two questions in a fixed order, reading before writing, and the steps below
    // rely on that order to allow them one at a time.
    ASSERT_EQ(asked.size(), 2U);
    EXPECT_EQ(asked[0].folder, dir / "victim");
    EXPECT_EQ(asked[0].access, Access::Read);
    EXPECT_EQ(asked[1].access, Access::Write);

    std::vector<OutsideFolder> allowed{asked[0]};
    // The model asks this function for the allowed folders. It holds allowed by reference, so
    // adding to the list later changes the answer without making a new model.
    WorkspaceModel answered(
        [&](const Path& root) { return same_path(root, dir / "suite") ? allowed : std::vector<OutsideFolder>(); });
    must(answered.open_path(dir / "suite"));
    // Permission to read is not enough: victim stays closed until writing is allowed as well.
    EXPECT_EQ(answered.projects().size(), 1U);
    allowed.push_back(asked[1]);
    // Opening the workspace again asks the function anew and picks up the member that is now
    // allowed, with no question left.
    must(answered.open_path(dir / "suite"));
    EXPECT_EQ(answered.projects().size(), 2U);
    EXPECT_TRUE(answered.workspaces().front().outside_members.empty());

    // The name lies inside the workspace but leads out of it. That is refused with the link named,
    // not turned into a question the user could say yes to.
    fs::create_directory_symlink(dir / "victim", dir / "suite/linked");
    write_workspace("suite", "'app', 'linked'");
    EXPECT_THAT(error_text(model.reload_workspace(suite)),
                HasSubstr("through the link " + display_path(dir / "suite/linked")));
}

TEST_F(Workspace, ReopeningThroughALinkKeepsTheTabAndItsDocument) {
    LoadedProject& first = compile(open(write_project("app")));
    EXPECT_TRUE(model.is_viewing_project_summary());
    first.set_active_source(dir / "app/locales/de/main.ftl");
    // A glossary is on show when the project is opened again, yet the tab comes back to the source
    // file made active just before it.
    first.active_document = GlossaryDocument{"g"};
    // Opening a project may move the ones the model holds, so first is not used after this line.
    open(write_project("blog"));
    fs::create_directory_symlink(dir / "app", dir / "link");

    // The link gives the same key as the folder, so the tab keeps its place and becomes active
    // again instead of being added a second time.
    const LoadedProject& again = open(dir / "link/tarvelin.toml");
    EXPECT_EQ(tabs(), "app* blog");
    EXPECT_EQ(again.shown<SourceFileDocument>()->path, dir / "app/locales/de/main.ftl");
    EXPECT_TRUE(again.status_summary);
    // Opening again reads the project from disk, so the report of the earlier compile is gone
    // while the status summary is made afresh.
    EXPECT_FALSE(again.build_report);
}

TEST_F(Workspace, ReloadingFollowsTheFileThroughBrokenRepairedAndGone) {
    fs::create_directory_symlink(write_project("app"), dir / "link");
    // Taken while the folder is still there; the last check uses it to find the project after the
    // folder is removed.
    const ProjectKey app = key("app");
    LoadedProject& project = compile(open(dir / "link"));

    dir.write("app/tarvelin.toml", "[oops");
    must(project.reload());
    // A configuration that no longer parses drops the report and the sources as well, so nothing
    // from the last good state is shown beside the error.
    EXPECT_TRUE(project.load_error && project.last_error && !project.build_report && project.sources.empty());
    EXPECT_EQ(project.shown<SourceFileDocument>()->path, project.config_path);

    write_config("app");
    must(project.reload());
    EXPECT_TRUE(project.config_loaded && !project.load_error && !project.last_error);
    // The path keeps the spelling the project was opened by, through the link, although its key is
    // that of the real folder.
    EXPECT_EQ(project.default_open_file(), dir / "link/locales/en-US/main.ftl");

    fs::remove_all(dir / "app");
    // A folder that has gone is not a failed reload: it succeeds and marks the project missing,
    // and the tab stays until it is closed.
    must(project.reload());
    EXPECT_TRUE(project.missing && !project.active_document && !project.status_summary);
    // False because the project was already marked, so a caller can tell that nothing changed.
    EXPECT_FALSE(project.mark_missing());
    EXPECT_EQ(model.find(app), &project);
}

TEST_F(Workspace, ClosingATabActivatesTheOneThatTakesItsPlace) {
    for (const std::string name : {"a", "b", "c", "d"})
        open(write_project(name));
    model.set_active_project(key("c"));
    // Closing a leaves the active c alone. Closing c activates d, which moves into its place;
    // closing d, the last tab, falls back to b; closing b leaves none.
    const std::pair<std::string, std::string> steps[] = {{"a", "b c* d"}, {"c", "b d*"}, {"d", "b*"}, {"b", ""}};
    for (const auto& [closed, remaining] : steps) {
        model.close_project(key(closed));
        EXPECT_EQ(tabs(), remaining);
    }
}

TEST_F(Workspace, TheShownWorkspaceStaysWhenAnEarlierOneLosesItsLastProject) {
    for (const std::string name : {"a", "b", "c"}) {
        write_project(name + "/app");
        open_workspace(write_workspace(name, "'app'"));
    }
    // Closing the only project of a removes workspace a and moves b from position 1 to 0. The
    // shown workspace has to follow b and not stay at position 1, which would then be c.
    model.set_active_workspace(model.workspaces()[1].key);
    model.close_project(key("a/app"));
    EXPECT_EQ(model.workspaces().size(), 2U);
    EXPECT_EQ(model.active_workspace()->name, "b");

    model.close_project(key("b/app"));
    open_workspace(dir / "b");
    // Once b is gone the view does not pass to c, and opening b again does not show it either;
    // that takes set_active_workspace.
    EXPECT_EQ(model.active_workspace(), nullptr);
}

TEST_F(Workspace, MembersFollowTheManifest) {
    for (const std::string name : {"a", "b", "c", "d"})
        write_project("suite/" + name);
    // Lists suite/b in a second workspace too, which decides below whether b stays open when the
    // suite drops it.
    dir.write("tarvelin.toml", "version = 1\n[workspace]\nmembers = ['suite/b']\n");
    const WorkspaceKey other = open_workspace(dir.path());
    const WorkspaceKey suite = open_workspace(write_workspace("suite", "'a', 'b', 'c'"));
    // b was already open and keeps its place, a and c are added behind it, and the first member,
    // a, becomes active.
    EXPECT_EQ(tabs(), "b a* c");

    write_workspace("suite", "'d', 'a'");
    // The result names just the newly opened member, d. c is closed because no manifest lists it
    // any more, while b stays for the sake of the other workspace.
    EXPECT_THAT(must(model.reload_workspace(suite)), ElementsAre(key("suite/d")));
    EXPECT_EQ(tabs(), "b a* d");

    // Turns the manifest into a project's configuration. The reload fails and records the error,
    // but the members already open are left alone.
    write_config("suite");
    EXPECT_THAT(error_text(model.reload_workspace(suite)), HasSubstr("is a project manifest, expected [workspace]"));
    EXPECT_TRUE(model.find(suite)->load_error);
    EXPECT_EQ(tabs(), "b a* d");

    write_workspace("suite", "'a', 'b'");
    must(model.reload_workspace(suite));
    // Closing a workspace closes its members even where another lists them too. With b gone, the
    // other workspace has lost its last project and goes as well.
    model.close_workspace(suite);
    EXPECT_EQ(tabs(), "");
    EXPECT_EQ(model.find(other), nullptr);
}

TEST_F(Workspace, ABrokenManifestHidesItsProjectsUntilRepaired) {
    open(write_project("suite/app"));
    // The array is never closed, so the members are unknown. The name can still be read for the
    // row, and app, though open on its own before, is not listed as a loose project.
    dir.write("suite/tarvelin.toml", "[workspace]\nname = 'Suite'\nmembers = [");
    const WorkspaceKey suite = open_workspace(dir / "suite");
    EXPECT_EQ(dump(build_tree_descriptors(model)), "\nSuite [ws:0]");

    fs::create_directory_symlink(write_workspace("suite", "'app'"), dir / "link");
    // app was open all along but is reported as if newly opened, now that the manifest can claim
    // it.
    EXPECT_THAT(must(model.reload_workspace(suite)), ElementsAre(key("suite/app")));
    // The same manifest reached through a link gives the existing workspace and not a second one.
    EXPECT_EQ(open_workspace(dir / "link"), suite);
    ASSERT_EQ(model.workspaces().size(), 1U);
    EXPECT_EQ(build_tree_descriptors(model).at(0).children.at(0).node.project, key("suite/app"));
}

TEST_F(Workspace, TheTreeListsWorkspacesThenLooseProjects) {
    // Opened first and so numbered 0, yet listed last, since loose projects follow the workspaces.
    open(dir.write("broken/tarvelin.toml", "[oops"));
    // The targets are given out of order on purpose. The numbers in the output keys follow this
    // order, v2 being 0, while the rows are sorted by name, with v1 first.
    write_project("suite/app", target_toml("v2", "icu_v2", "out/2") + target_toml("v1", "icu_v1", "out/1") +
                                   target_toml("ios", "apple_xcstrings", "out/app.xcstrings"));
    write_project("suite/blog");
    const WorkspaceKey suite = open_workspace(write_workspace("suite", "'app', 'blog'"));
    // Shows target 1 in the first locale, v1/en-US.json, which is why app, its Targets and the ICU
    // group start open while the Apple group stays closed.
    compile(*model.active_project()).set_active_output({1, 0});
    // g2 is marked as shared in both lists, and the expected tree has it once, under the
    // workspace's glossaries and not under app's.
    const TreeGlossaries glossaries{{{key("suite/app"), {{"g1", "Brands"}, {"g2", "Shared", true}}}},
                                    {{suite, {{"g2", "Shared", true}}}}};

    const std::vector<TreeDescriptor> tree = build_tree_descriptors(model, glossaries);
    EXPECT_EQ(dump(tree), R"(
+suite [ws:0]
  +app [proj:1]
    +en-US (source) [loc:1:en-US]
      main.ftl [ftl:1:en-US:0]
    +de [loc:1:de]
      main.ftl [ftl:1:de:0]
    +Glossaries [glossaries-root:1]
      Brands [glossary:1:g1]
    +Targets [out-root:1]
      Apple [out-group:1:Apple]
        Localizable.xcstrings [out:1:2:0]
      +ICU [out-group:1:ICU]
        v1/de.json [out:1:1:1]
        v1/en-US.json [out:1:1:0]
        v2/de.json [out:1:0:1]
        v2/en-US.json [out:1:0:0]
  blog [proj:2]
    +en-US (source) [loc:2:en-US]
      main.ftl [ftl:2:en-US:0]
    +de [loc:2:de]
      main.ftl [ftl:2:de:0]
    Glossaries [glossaries-root:2]
    Targets [out-root:2]
  +Glossaries [ws-glossaries-root:0]
    Shared [ws-glossary:0:g2]
broken [proj:0])");

    model.close_project(key("broken"));
    // With broken closed, app moves from number 1 to 0 and its row key changes with it. stable_key
    // must not, so that what is remembered about a row still finds it.
    EXPECT_EQ(build_tree_descriptors(model)[0].children[0].stable_key, tree[0].children[0].stable_key);
}

// Each change makes again the rows of the projects it concerns, and the tree is as a fresh build makes it. It tells
// which projects' rows came out other than before, and when more changed than those.
TEST_F(Workspace, TheTreeMakesAgainOnlyTheRowsOfTheProjectsThatChanged) {
    for (const char* name : {"suite/a", "suite/b", "suite/c", "suite/d"})
        write_project(name, target_toml("web", "icu_v1", "out"));
    const WorkspaceKey suite = open_workspace(write_workspace("suite", "'a', 'b', 'c', 'd'"));
    for (const LoadedProject& project : model.projects())
        compile(*model.find(project.key));
    // Lives through all the steps below, since what it kept from one build decides what the next
    // has to make again.
    ProjectTreeRows rows;
    TreeGlossaries glossaries;
    // Builds with the kept rows and compares the dump with a fresh build, then returns how many
    // projects were made again, the folders of those whose rows differ, and whether the tree
    // changed beyond them.
    const auto build = [&] {
        const std::string kept = dump(rows.build(model, glossaries));
        EXPECT_EQ(kept, dump(build_tree_descriptors(model, glossaries)));
        std::vector<std::string> changed;
        for (const ProjectKey& project : rows.changed())
            changed.push_back(project.path().parent_path().filename().string());
        return std::tuple(rows.rebuilt(), changed, rows.reshaped());
    };
    using Changed = std::vector<std::string>;
    // The first build has nothing to keep, so it makes the rows of all four projects.
    EXPECT_EQ(build(), std::tuple(4U, Changed{"a", "b", "c", "d"}, true));

    // Each entry acts on what the ones before it left behind, so they cannot be reordered or run
    // alone. rebuilt may be larger than the list of changed projects: compiling b again makes its
    // rows anew, but they come out the same.
    const struct {
        std::string_view change;
        std::function<void()> make;
        std::size_t rebuilt;
        Changed changed;
        bool reshaped = false;
    } changes[] = {
        {"none", [] {}, 0, {}},
        {"a file added to c",
         [&] {
             dir.write("suite/c/locales/de/extra.ftl", "bye = Tschüss\n");
             must(model.find(key("suite/c"))->reload());
         },
         1,
         {"c"}},
        {"b compiled again, to the same files", [&] { compile(*model.find(key("suite/b"))); }, 1, {}},
        {"c read again as it was", [&] { must(model.find(key("suite/c"))->reload()); }, 1, {}},
        {"b's source language now German",
         [&] {
             // Cuts out the source_locale line by taking the text before it and the text from the
             // line break before locales, and puts the new setting between them.
             const std::string config = dir.read("suite/b/tarvelin.toml");
             dir.write("suite/b/tarvelin.toml", config.substr(0, config.find("source_locale")) +
                                                    "source_locale = \"DE\"" + config.substr(config.find("\nlocales")));
             must(model.find(key("suite/b"))->reload());
         },
         1,
         {"b"}},
        {"c active in place of a", [&] { model.set_active_project(key("suite/c")); }, 2, {"a", "c"}},
        {"an output of c shown",
         [&] {
             model.find(key("suite/c"))->set_active_output({0, 1});
         },
         1,
         {"c"}},
        {"a glossary for d",
         [&] {
             glossaries.of_project[key("suite/d")] = {{"g", "Brands"}};
         },
         1,
         {"d"}},
        {"a workspace glossary",
         [&] {
             glossaries.of_workspace[suite] = {{"w", "Shared", true}};
         },
         0,
         {},
         true},
        {"d gone from disk", [&] { model.find(key("suite/d"))->mark_missing(); }, 1, {"d"}},
        {"the first member closed, which moves the others",
         [&] { model.close_project(key("suite/a")); },
         3,
         {"b", "c", "d"},
         true},
        {"the manifest broken, which hides the members",
         [&] {
             dir.write("suite/tarvelin.toml", "[workspace]\nmembers = [");
             (void)model.reload_workspace(suite);
         },
         0,
         {},
         true},
        {"the manifest repaired, which reads the members again",
         [&] {
             write_workspace("suite", "'b', 'c', 'd'");
             must(model.reload_workspace(suite));
         },
         3,
         {"b", "c", "d"},
         true},
    };
    for (const auto& [change, make, rebuilt, changed, reshaped] : changes) {
        // Runs once, just before the build that is to notice it. Two projects change when c takes
        // over from a, and three when closing a shifts the numbers in the others' row keys.
        make();
        EXPECT_EQ(build(), std::tuple(rebuilt, changed, reshaped)) << change;
    }
}

// Files and outputs are listed as people count, whatever the case of their letters.
TEST_F(Workspace, TheTreeCountsNumbersInNamesAsNumbers) {
    write_project("app", target_toml("web", "icu_v1", "out"));
    // Compared as bytes, App2 would come first and app10 before app2a. Here 02 counts as 2, so
    // app2a and app02b are told apart by their last letter, and 10 comes after both.
    for (const char* name : {"app10", "App2", "app1", "app0", "app02b", "app2a"})
        dir.write(fmt::format("app/locales/de/{}.ftl", name), "");
    compile(open(dir / "app"));
    const std::vector<TreeDescriptor> tree = build_tree_descriptors(model);
    std::vector<std::string> files;
    // Child 0 is the source language, en-US; child 1 is de, where the files were added.
    for (const TreeDescriptor& file : tree.at(0).children.at(1).children)
        files.push_back(file.label);
    EXPECT_THAT(files,
                ElementsAre("app0.ftl", "app1.ftl", "App2.ftl", "app2a.ftl", "app02b.ftl", "app10.ftl", "main.ftl"));
}

TEST_F(Workspace, ProjectsOfOneNameAreToldApartByAsMuchOfTheirFolderAsItTakes) {
    for (const char* folder : {"apps/notes", "tools/notes", "solo"})
        open(write_project(folder));
    const auto labels = [&] {
        std::vector<std::string> shown;
        for (const LoadedProject& project : model.projects())
            shown.push_back(model.project_label(project));
        return shown;
    };
    // The folder's own name is the same for both, so one parent is added. solo has a name of its
    // own and gets no folder.
    EXPECT_THAT(labels(), testing::ElementsAre("notes (apps/notes)", "notes (tools/notes)", "solo"));
    EXPECT_THAT(dump(build_tree_descriptors(model)), testing::HasSubstr("notes (tools/notes) [proj:1]"));

    // Now tools/notes is also the end of old/tools/notes, so the second project needs one part
    // more, the temporary folder's name, while apps/notes is still enough for the first.
    open(write_project("old/tools/notes"));
    EXPECT_THAT(labels(), testing::ElementsAre("notes (apps/notes)",
                                               fmt::format("notes ({}/tools/notes)", dir.path().filename().string()),
                                               "solo", "notes (old/tools/notes)"));
    model.close_project(key("apps/notes"));
    model.close_project(key("old/tools/notes"));
    EXPECT_THAT(labels(), testing::ElementsAre("notes", "solo")) << "alone again, a name is enough";
    // A project renamed in its configuration takes the name of another.
    dir.write("solo/tarvelin.toml",
              dir.read("solo/tarvelin.toml").replace(dir.read("solo/tarvelin.toml").find("\"solo\""), 6, "\"notes\""));
    must(model.find(key("solo"))->reload());
    // The folders' own names, notes and solo, already differ, so no parent is added this time.
    EXPECT_THAT(labels(), testing::ElementsAre("notes (notes)", "notes (solo)"));
    // Asking for all the labels at once must give the same texts as asking project by project.
    EXPECT_THAT(model.project_labels(), testing::ElementsAreArray(labels()));
}

} // namespace
} // namespace tarvelin
