#include "base/environment.h"
#include "base/files.h"
#include "base/text.h"
#include "e2e/desktop.h"
#include "llm/kind.h"
#include "support/model_replies.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

namespace tarvelin {
namespace {

using namespace test;
using namespace std::chrono_literals;

/// The port on which the program looks for a local model server.
constexpr std::uint16_t kLocalModelPort = 11434;

/// A scripted model server on the local port, or none when something else keeps it. In CI nothing else may hold it
/// for long: the test waits for it there, and elsewhere gives up at once, as a model server may be running.
std::unique_ptr<ScriptedServer> local_model_server() {
    const auto deadline = std::chrono::steady_clock::now() + (running_in_ci() ? 2min : 0s);
    while (true) {
        try {
            return std::make_unique<ScriptedServer>(kLocalModelPort);
        } catch (const std::system_error&) {
            if (std::chrono::steady_clock::now() > deadline)
                return nullptr;
            std::this_thread::sleep_for(1s);
        }
    }
}

/// The text of one entity of a Mozilla DTD, as an XML parser expands it.
std::string expanded_entity(const Path& dtd, const std::string& entity) {
    const TempDir page;
    page.write("page.xml", fmt::format("<!DOCTYPE page SYSTEM \"{}\">\n<page>&{};</page>\n", dtd.native(), entity));
    return run({"xmllint", "--nonet", "--loaddtd", "--noent", "--xpath", "string(/page)", (page / "page.xml").native()})
        .out;
}

/// Types a folder's path into the folder dialog, which shows.
void pick_folder(const Desktop& desktop, const Path& folder) {
    const std::string dialog = desktop.window("Find Directory");
    desktop.type(dialog, folder.native());
    desktop.press(dialog, "Return");
}

/// Whether the program shows an element of this name.
bool shows(const Process& program, const std::string& name) {
    return read_tree(program, {name}).status == 0;
}

/// One user's day, with the real program in a window: a sample of someone's localization files becomes a project, a
/// message is edited and reaches the output, a new language is translated by a local model, the translation is found,
/// and the next start comes back to it.
class UserRoad : public testing::Test {
protected:
    UserRoad() {
        // Keys of the test's caller would send the program to real providers.
        for (const llm::KindInfo& kind : llm::all_kinds()) {
            if (!kind.key_variable.empty())
                no_keys.emplace_back(std::string(kind.key_variable), std::nullopt);
        }
    }

    const Path home{*env_value("HOME")};
    const Path project = home / "projects/greasemonkey";
    std::deque<ScopedEnv> no_keys;
};

TEST_F(UserRoad, ImportsEditsTranslatesFindsAndComesBack) {
    REQUIRE_SCREEN_READER();
    REQUIRE_TOOL("xmllint");
    REQUIRE_TEST_DATA("corpus/dtd-greasemonkey");
    const std::unique_ptr<ScriptedServer> model = local_model_server();
    REQUIRE_AVAILABLE(model != nullptr,
                      fmt::format("the local model server's port {}, which is taken", kLocalModelPort));
    ScriptedReply listing = model_listing({"road"});
    listing.lasting = true; // other programs on this machine may ask too
    model->reply_to("/models", listing);
    // Only this project's turn gets the answers.
    for (ScriptedReply reply :
         {chat_reply("Translating.", {{"upsert_translations", R"({"locale":"fr","entries":[{"key":"Edit",)"
                                                              R"("body":"Modifier le script"}]})"}}),
          chat_reply("French is done.")}) {
        reply.body_part = "greasemonkey";
        model->reply_to("/chat/completions", reply);
    }
    const AccessibilityBus bus;
    const Desktop desktop;
    ASSERT_TRUE(create_folders(home / "projects"));
    auto program = desktop.launch(home);
    const std::string start = desktop.window("Tarvelin");

    // The import wizard, from its key: a folder, its files, then a name and a place for the project.
    desktop.press(start, "ctrl+shift+i");
    desktop.click_on(*program, "Choose Folder…", "push button");
    pick_folder(desktop, std::filesystem::absolute(test_data("corpus/dtd-greasemonkey")));
    desktop.click_on(*program, "Next", "push button");
    desktop.click_on(*program, "Project Name", "text");
    desktop.press(start, "ctrl+a"); // over the name the folder gave
    desktop.type(start, "greasemonkey");
    desktop.click_on(*program, "Choose the destination folder for the new Tarvelin project", "push button");
    pick_folder(desktop, home / "projects");
    desktop.click_on(*program, "Import Project", "push button");
    const std::string window = desktop.window("greasemonkey — Tarvelin");
    ASSERT_TRUE(eventually([&] { return is_file(project / "build/dtd/de/messages.dtd"); }));
    EXPECT_EQ(expanded_entity(project / "build/dtd/de/messages.dtd", "Edit"), "Bearbeiten\n");

    // A message of the source language, opened from the overview and edited in the editor.
    const Path source = project / "locales/en-US/gm-addons.mf2";
    const std::string before = read_file(source).value_or("");
    ASSERT_THAT(before, testing::StartsWith("Edit = Edit\n"));
    desktop.click_on(*program, "Edit, Edit: *", "push button");
    ASSERT_TRUE(shows(*program, "locales/en-US/gm-addons.mf2"));
    desktop.click_on(*program, "Source message editor: locales/en-US/gm-addons.mf2", "text");
    desktop.press(window, "ctrl+Home");
    desktop.press(window, "End");
    desktop.type(window, " script");
    EXPECT_TRUE(eventually([&] { return read_file(source).value_or("") == "Edit = Edit script" + before.substr(11); }))
        << "only the typed keys changed";
    EXPECT_TRUE(eventually([&] {
        return expanded_entity(project / "build/dtd/en-US/messages.dtd", "Edit") == "Edit script\n";
    })) << read_file(project / "build/dtd/en-US/messages.dtd").value_or("");

    // A new language, which the local model translates at once.
    ASSERT_TRUE(shows(*program, "Quick prompts")) << "the assistant found the local model";
    desktop.press(window, "ctrl+alt+l"); // the only project is taken for the user
    desktop.click_on(*program, "Filter available target languages", "text");
    desktop.type(window, "French");
    desktop.click_on(*program, "fr — French (Français)", "list item");
    const Path french = project / "locales/fr/gm-addons.mf2";
    ASSERT_TRUE(eventually([&] { return read_file(french).value_or("").starts_with("Edit = Modifier le script\n"); }))
        << read_file(french).value_or("no French file") << "\nThe model was asked: " <<
        [&] {
            std::string asked;
            for (const ReceivedRequest& request : model->requests())
                asked += request.method + " " + request.target + " (" + request.body.substr(0, 300) + ")\n";
            return asked;
        }()
        << "\nThe program's log:\n"
        << program->out() << program->err();
    EXPECT_TRUE(eventually(
        [&] { return expanded_entity(project / "build/dtd/fr/messages.dtd", "Edit") == "Modifier le script\n"; }));
    EXPECT_THAT(read_file(project / "tarvelin.toml").value_or(""), testing::HasSubstr("\"fr\""));

    // The search finds the translation and opens its file.
    desktop.press(window, "ctrl+k");
    desktop.type(window, "Modifier");
    desktop.click_on(*program, "Edit (fr) Modifier le script", "list item");
    EXPECT_TRUE(shows(*program, "locales/fr/gm-addons.mf2"));

    desktop.press(window, "ctrl+q");
    ASSERT_TRUE(eventually([&] { return !program->is_running(); }));
    EXPECT_EQ(program->wait().status, 0);

    // The next start shows the same project and file, and the store still knows the translation.
    program = desktop.launch(home);
    const std::string again = desktop.window("greasemonkey — Tarvelin");
    EXPECT_TRUE(shows(*program, "locales/fr/gm-addons.mf2"));
    desktop.press(again, "ctrl+k");
    desktop.type(again, "Modifier");
    EXPECT_TRUE(shows(*program, "Edit (fr) Modifier le script"));
    EXPECT_EQ(read_file(french).value_or("").substr(0, 26), "Edit = Modifier le script\n");
}

TEST_F(UserRoad, QuittingWhileATurnWaitsForTheModelEndsTheProgramAtOnce) {
    REQUIRE_DESKTOP();
    const std::unique_ptr<ScriptedServer> model = local_model_server();
    REQUIRE_AVAILABLE(model != nullptr,
                      fmt::format("the local model server's port {}, which is taken", kLocalModelPort));
    ScriptedReply listing = model_listing({"road"});
    listing.lasting = true;
    model->reply_to("/models", listing);
    model->reply_to("/chat/completions", stalled_chat_reply("Translating"));
    const TempDir folder;
    folder.write("app/tarvelin.toml", std::string(kAppConfig));
    folder.write("app/locales/en/main.ftl", "hello = Hello\n");
    const Desktop desktop;
    auto program = desktop.launch(folder / "app");
    const std::string window = desktop.window("app — Tarvelin", *program);
    const auto asked = [&](std::string_view target) {
        return std::ranges::any_of(model->requests(),
                                   [&](const ReceivedRequest& request) { return request.target.ends_with(target); });
    };
    ASSERT_TRUE(eventually([&] { return asked("/models"); }));
    std::this_thread::sleep_for(500ms);

    // A language added from its key is translated by a turn at once, whose model never answers.
    desktop.press(window, "ctrl+alt+l");
    std::this_thread::sleep_for(500ms);
    desktop.type(window, "fr-CA");
    desktop.press(window, "Return");
    ASSERT_TRUE(eventually([&] { return asked("/chat/completions"); }));

    const auto quit = std::chrono::steady_clock::now();
    desktop.press(window, "ctrl+q");
    ASSERT_TRUE(eventually([&] { return !program->is_running(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - quit, 10s) << "the turn was stopped, not waited for";
    const ProcessResult ended = program->wait();
    EXPECT_EQ(ended.status, 0) << ended.err;
}

} // namespace
} // namespace tarvelin
