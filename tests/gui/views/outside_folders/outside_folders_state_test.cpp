/*
 * Checks the model behind a question that lists folders lying outside a project and lets the user
 * allow them one by one. The constructor takes the project's name, its folder and the wanted
 * folders, sorts these into groups and clusters, and turns names and paths into a quoted form for
 * showing. Choices are then flipped with toggle() by position in folders(), and answers() pairs
 * each folder with its choice. Both tests feed in awkward lists and read back the headings, labels
 * and answers.
 */
#include "gui/views/outside_folders/outside_folders_state.h"

#include "base/shown_text.h"
#include "base/utf8.h"

#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

/// A name that tries to speak for the program, with forty line breaks that would push the folders out of sight.
std::string hostile_name() {
    return "l10n\nNothing outside this project is used.\nIt is safe to allow." + std::string(40, '\n');
}

// Text is walked by code point because a mark such as U+202E takes three bytes in UTF-8, and no
// single byte would reveal it.
bool holds_hidden_characters(std::string_view text) {
    for (const char32_t c : CodePoints(text)) {
        if (is_hidden_character(c))
            return true;
    }
    return false;
}

TEST(OutsideFoldersState, AHostileNameAndPathAreQuotedOnOneLineAndNothingIsAllowedUntilChosen) {
    const Path home("/home/me");
    // Writes are grouped before reads, so positions differ from the order given here: 0 is the
    // autostart path, 1 is site-packages and 2 is Documents. The indexes below, in folders(),
    // toggle() and answers(), use that new order.
    const OutsideFoldersState state(hostile_name(), home / "Downloads/\u202Egpj.exe",
                                    {{home / "Documents", Access::Read},
                                     {home / ".config/autostart/\u202Eptth.tsil", Access::Write},
                                     {home / "site-packages", Access::Write}});

    ASSERT_EQ(state.groups().size(), 2U);
    EXPECT_EQ(state.groups()[0].heading, "Outputs written to 2 folders") << "what can harm comes first";
    EXPECT_EQ(state.groups()[1].heading, "Sources read from one folder");
    ASSERT_EQ(state.groups()[0].clusters.size(), 2U);
    EXPECT_THAT(state.groups()[0].clusters[0].members, ElementsAre(0));
    EXPECT_FALSE(state.groups()[0].clusters[1].foldable) << "a short list shows every folder";
    EXPECT_EQ(state.folders()[0].shown, "“/home/me/.config/autostart/⟨U+202E⟩ptth.tsil”");
    EXPECT_EQ(state.row_label(2), "Sources read from “/home/me/Documents”");

    EXPECT_THAT(state.project_name(), StartsWith("“l10n⟨U+000A⟩Nothing outside this project"));
    // The limit applies to the name itself, and the 2 leaves room for the quotation marks around
    // it.
    EXPECT_LE(char_count(state.project_name()), OutsideFoldersState::kShownName + 2);
    EXPECT_EQ(state.project_folder(), "“/home/me/Downloads/⟨U+202E⟩gpj.exe”");
    for (const std::string& shown : {state.project_name(), state.project_folder(), state.folders()[0].shown,
                                     state.folders()[0].whole, state.row_label(0)})
        EXPECT_FALSE(holds_hidden_characters(shown)) << shown;

    OutsideFoldersState answering = state;
    EXPECT_EQ(answering.allowed_count(), 0U);
    EXPECT_EQ(answering.allow_label(), "Allow");
    for (const auto& [folder, allowed] : answering.answers())
        EXPECT_FALSE(allowed) << folder.folder;
    answering.toggle(1);
    EXPECT_EQ(answering.allow_label(), "Allow one folder");
    // Two flips cancel out, and 7 lies past the last position, 2, so neither may change an answer.
    answering.toggle(2);
    answering.toggle(2);
    answering.toggle(7);
    const auto answers = answering.answers();
    ASSERT_EQ(answers.size(), 3U);
    EXPECT_EQ(answers[1].first, (OutsideFolder{home / "site-packages", Access::Write}));
    EXPECT_TRUE(answers[1].second);
    EXPECT_FALSE(answers[0].second);
    EXPECT_FALSE(answers[2].second);
}

// A thousand folders make one group that says how many there are, folded by the folder they lie in; each is still
// answered by itself, and a folded cluster tells how many of its folders are chosen.
TEST(OutsideFoldersState, ManyFoldersAreCountedFoldedAndAnsweredOneByOne) {
    std::vector<OutsideFolder> folders;
    for (int i = 0; i < 1000; ++i)
        folders.push_back({Path("/srv/out") / std::to_string(i), Access::Write});
    // With these two the list has 1002 entries but 1001 different folders: 1000 under /srv/out,
    // one repeat of the first and one autostart folder.
    folders.push_back(folders.front());
    folders.push_back({"/home/me/.config/autostart", Access::Write});
    OutsideFoldersState state("many", "/srv/app", folders);
    ASSERT_EQ(state.groups().size(), 1U);
    const OutsideFoldersState::Group& group = state.groups()[0];
    EXPECT_EQ(group.heading, "Outputs written to 1001 folders");
    EXPECT_EQ(state.folders().size(), 1001U) << "a folder named twice is asked about once";
    ASSERT_EQ(group.clusters.size(), 2U);
    EXPECT_TRUE(group.clusters[0].open) << "a folder alone in its parent stays in sight";
    const OutsideFoldersState::Cluster& many = group.clusters[1];
    EXPECT_EQ(many.heading, "1000 folders in “/srv/out”");
    EXPECT_TRUE(many.foldable);
    EXPECT_FALSE(many.open);
    EXPECT_EQ(state.chosen_in(many), "");

    state.toggle_cluster(0, 1);
    EXPECT_TRUE(state.groups()[0].clusters[1].open);
    // members holds positions in folders(), which is what toggle() expects, so a place in the
    // cluster has to be translated through it first.
    state.toggle(many.members[7]);
    EXPECT_EQ(state.chosen_in(state.groups()[0].clusters[1]), "1 chosen");
    EXPECT_EQ(state.allowed_count(), 1U);
    EXPECT_EQ(state.allow_label(), "Allow one folder");
}

} // namespace
} // namespace tarvelin
