/*
 * Exercises the dialog's logic without a window: the filtered lists, the picker's eligibility and
 * highlight, the keys, and the confirmation texts. A state object is opened with options, or for
 * one project, and then moves between the picker and the action step through keys, row choices and
 * back. Requests come back as return values instead of signals, so a test can compare them
 * directly, with an empty optional meaning that nothing is asked for. Opening again starts over,
 * which lets several tests reuse one state.
 */
#include "gui/views/project_action/project_action_state.h"

#include "gui/i18n/i18n.h"
#include "support/results.h"

#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using namespace project_action;
using testing::ElementsAre;

ProjectKey project_key(std::string_view name) {
    return ProjectKey::of(Path("/projects") / name / "tarvelin.toml");
}

// Rooted apart from the projects, so a workspace and a project of the same name still have
// different paths.
WorkspaceKey workspace_key(std::string_view name) {
    return WorkspaceKey::of(Path("/workspaces") / name / "tarvelin.toml");
}

// Configured and free of counts by default: eligible for adding a language, a target or a file,
// but with nothing to sync or revert.
ProjectOption project(std::string_view name, bool configured = true) {
    return {.target = project_key(name),
            .name = std::string(name),
            .source_locale = "en",
            .source_extension = "mf2",
            .existing_locales = {"en"},
            .configured = configured};
}

// Keeps the order of the list, so comparisons check the sorting as well as the matches.
std::vector<std::string> tags(const std::vector<const SupportedLocale*>& locales) {
    std::vector<std::string> found;
    for (const SupportedLocale* locale : locales)
        found.emplace_back(locale->tag);
    return found;
}

TEST(ProjectActionLists, FilterLanguagesByTagAndNamesInAsciiCase) {
    // Blanks are trimmed, so this is the unfiltered list; the number changes whenever a supported
    // locale is added or removed.
    EXPECT_EQ(filtered_locales("  ").size(), 128u);
    EXPECT_EQ(tags(filtered_locales("")).front(), "af");
    EXPECT_EQ(tags(filtered_locales("")).back(), "zu") << "by English name";
    // Sorted by English name and not by tag, which is why de-CH, under Switzerland, comes after
    // de-DE.
    EXPECT_THAT(tags(filtered_locales(" German ")), ElementsAre("de", "de-AT", "de-DE", "de-CH"));
    EXPECT_THAT(tags(filtered_locales("DEUTSCH")), ElementsAre("de", "de-AT", "de-DE", "de-CH"));
    EXPECT_EQ(tags(filtered_locales("de")).front(), "de") << "the tag typed before names that hold it";
    EXPECT_EQ(tags(filtered_locales("ja")).front(), "ja");
    EXPECT_THAT(tags(filtered_locales("ελληνικά")), ElementsAre()) << "only ASCII letters are lowered";
    EXPECT_THAT(tags(filtered_locales("greek")), ElementsAre("el"));
    EXPECT_THAT(tags(filtered_locales("PT-br")), ElementsAre("pt-BR"));

    // The native name is put in brackets when it differs from the English one, so English shows
    // once while Canadian French shows both.
    EXPECT_EQ(format_locale_menu_label(*find_supported_locale("en")), "en — English");
    EXPECT_EQ(format_locale_menu_label(*find_supported_locale("fr-CA")), "fr-CA — French (Canada) (Français (Canada))");
}

TEST(ProjectActionLists, SortTargetFormatsByLabelAndMatchLabelsOrDefaultIds) {
    const auto labels = [](std::string_view query) {
        std::vector<std::string> found;
        for (const auto& [format, label] : sorted_filtered_target_formats(query))
            found.push_back(label);
        return found;
    };
    // The order ignores case: "Compose" stands before "CSV", although a plain byte comparison
    // would put the capital S first. The leading dot sorts ".NET" ahead of the letters.
    EXPECT_THAT(labels(" "),
                ElementsAre(".NET RESX (.resx)", "Android XML (strings.xml)", "Angular Translate JSON (.json)",
                            "Apple Property List (.plist)", "Apple String Catalog (.xcstrings)",
                            "Apple Strings (.strings/.stringsdict)", "Apple Xcode Catalog (.xcloc)",
                            "Chrome Extension JSON (messages.json)", "Compose Resources (.xml)", "CSV (.csv)",
                            "Fluent (.ftl)", "Flutter ARB (.arb)", "GNU gettext (.po)", "GNU gettext Template (.pot)",
                            "Go go-i18n (.json)", "Go go-i18n (.toml)", "i18next (.json)", "ICU MessageFormat v1",
                            "ICU MessageFormat v2", "Java Properties (.properties)", "Laravel JSON (.json)",
                            "Mozilla DTD (.dtd)", "Nette NEON (.neon)", "next-intl (.json)", "PHP Arrays (.php)",
                            "Qt Linguist Context-based (.ts)", "Qt Linguist ID-based (.ts)", "React Intl JSON (.json)",
                            "Ruby i18n (.yml)", "Rust Keys (.rs)", "TOML (.toml)", "TSV (.tsv)", "Vue I18n (.json)",
                            "Vue I18n (.yaml)", "Windows RC (.rc)", "Windows RESJSON (.resjson)",
                            "Windows RESW (.resw)", "WiX Localization (.wxl)", "WPF XAML (.xaml)", "XLIFF 1.2 (.xlf)",
                            "XLIFF 2.0 (.xlf)", "XLIFF 2.1 (.xlf)", "XLIFF 2.2 (.xlf)", "YAML (.yaml/.yml)"));
    // One match for each listed version, 1.2, 2.0, 2.1 and 2.2, so supporting another version
    // changes this number and the indices in the target test below.
    EXPECT_EQ(labels("xliff").size(), 4u);
    EXPECT_EQ(labels("APPLE").size(), 4u);
    EXPECT_THAT(labels("wix"), ElementsAre("WiX Localization (.wxl)"));
    // The template's default id "gettext_pot" holds the query.
    EXPECT_THAT(labels("gettext_po"), ElementsAre("GNU gettext Template (.pot)"));
    EXPECT_THAT(labels("android"), ElementsAre("Android XML (strings.xml)"));
}

TEST(ProjectActionPicker, RowsAreEligibleAndTaggedByKind) {
    // One row of the table: an option seen under one kind of action, with the answer and the tags
    // the picker must give for it.
    struct Case {
        ProjectActionKind kind;
        ProjectOption option;
        bool eligible;
        std::vector<RowTag> tags;
    };
    ProjectOption unconfigured = project("broken", false);
    ProjectOption held = project("held");
    // Being held is enough to make a row ineligible, but it brings no tag of its own: the row
    // still shows its source locale or its sync state.
    held.ai_busy = true;
    ProjectOption nothing_to_do = project("done");
    ProjectOption protected_terms = project("terms");
    protected_terms.protected_stats = {.items = 3, .messages = 2, .locales = 1};
    ProjectOption both = project("both");
    both.sync_stats = {.missing_keys = 4, .extra_keys = 2, .locales = 2};
    ProjectOption extra_only = project("extra");
    // Without missing keys the "+" tag is dropped altogether instead of showing a zero.
    extra_only.sync_stats = {.extra_keys = 2, .locales = 1};
    ProjectOption workspace{.target = workspace_key("suite"), .name = "Suite", .configured = true};
    using Tone = RowTag::Tone;
    // Setup comes before any count. Adding a language or a file shows the source locale, which the
    // workspace lacks, so it has no tag. The revert tag counts items, 3, and not the 2 messages or
    // the 1 locale.
    const Case cases[] = {
        {ProjectActionKind::AddTarget, unconfigured, false, {{"Setup required", Tone::Warning}}},
        {ProjectActionKind::SyncMissingKeys, unconfigured, false, {{"Setup required", Tone::Warning}}},
        {ProjectActionKind::NewSourceFile, held, false, {{"en"}}},
        {ProjectActionKind::AddLanguage, nothing_to_do, true, {{"en"}}},
        {ProjectActionKind::AddLanguage, workspace, true, {}},
        {ProjectActionKind::EnforceProtected, nothing_to_do, false, {{"Up to date"}}},
        {ProjectActionKind::EnforceProtected, protected_terms, true, {{"3 to revert", Tone::Warning}}},
        {ProjectActionKind::SyncMissingKeys, nothing_to_do, false, {{"In sync"}}},
        {ProjectActionKind::SyncMissingKeys, held, false, {{"In sync"}}},
        {ProjectActionKind::SyncMissingKeys,
         both,
         true,
         {{"+4 missing", Tone::Warning}, {"-2 to delete", Tone::Danger}}},
        {ProjectActionKind::SyncMissingKeys, extra_only, true, {{"-2 to delete", Tone::Danger}}},
    };
    // The same option appears under several kinds, so a failure prints both the name and the kind
    // to tell the rows apart.
    for (const Case& c : cases) {
        EXPECT_EQ(is_eligible(c.kind, c.option), c.eligible) << c.option.name << " " << static_cast<int>(c.kind);
        EXPECT_EQ(row_tags(c.kind, c.option), c.tags) << c.option.name << " " << static_cast<int>(c.kind);
    }
}

TEST(ProjectActionPicker, OpenHighlightsTheActiveWorkspaceThenProjectThenAnyEligibleRow) {
    ProjectOption suite{.target = workspace_key("suite"), .name = "Suite", .configured = true, .ai_busy = true};
    // Row 0 is unconfigured and row 1 is held, so only rows 2 and 3 can be picked until the hold
    // is lifted below.
    std::vector<ProjectOption> options{project("a", false), suite, project("b"), project("c")};
    ProjectActionState state;
    state.open(ProjectActionKind::AddLanguage, options, project_key("c"), workspace_key("suite"));
    EXPECT_EQ(state.highlighted_project(), 3u) << "the held workspace yields to the active project";
    // Row 0 is refused for its setup and row 1 for its hold, so the search for any eligible row
    // ends at 2.
    state.open(ProjectActionKind::AddLanguage, options, project_key("a"), std::nullopt);
    EXPECT_EQ(state.highlighted_project(), 2u) << "the unconfigured active project yields to the first eligible row";
    options[1].ai_busy = false;
    // The same call as the first, but the workspace is now free and wins over the active project,
    // which is eligible too.
    state.open(ProjectActionKind::AddLanguage, options, project_key("c"), workspace_key("suite"));
    EXPECT_EQ(state.highlighted_project(), 1u);
    // With no eligible row the highlight falls back to 0, so the keys still have a place to start
    // from.
    state.open(ProjectActionKind::AddLanguage, {project("x", false)}, std::nullopt, std::nullopt);
    EXPECT_EQ(state.highlighted_project(), 0u);
}

TEST(ProjectActionKeys, WalkThePickerAndTheLanguagesByKeyboardAlone) {
    ProjectActionState state;
    std::vector<ProjectOption> options{project("a", false), project("b", false), project("c")};
    // Written in lower case to check that a configured tag is matched to de-DE whatever its case.
    options[2].existing_locales = {"en", "de-de"};
    state.open(ProjectActionKind::AddLanguage, options, std::nullopt, std::nullopt);
    EXPECT_EQ(state.highlighted_project(), 2u);
    EXPECT_TRUE(state.handle_key(ActionKey::Down).consumed);
    EXPECT_EQ(state.highlighted_project(), 0u) << "Down wraps onto the ineligible first row";
    // A refused Enter is still consumed, so it does not travel on to another widget; entered_step
    // is what tells a refusal from a choice.
    const KeyOutcome refused = state.handle_key(ActionKey::Enter);
    EXPECT_TRUE(refused.consumed);
    EXPECT_FALSE(refused.entered_step);
    EXPECT_FALSE(state.in_action_step());
    // Wraps from row 0 back to row 2, the one that Enter can take.
    state.handle_key(ActionKey::Up);
    EXPECT_TRUE(state.handle_key(ActionKey::Enter).entered_step);
    EXPECT_EQ(state.title(), "Add Language — c");

    state.set_language_filter("pt-br");
    // The filter leaves a single match and the highlight on it, so Enter needs no arrow key first.
    const KeyOutcome added = state.handle_key(ActionKey::Enter);
    EXPECT_EQ(added.event,
              ProjectActionModalEvent(AddLanguage{project_key("c"), {}, test::must(parse_langid("pt-BR"))}));

    state.set_language_filter("German");
    ASSERT_EQ(state.locales().size(), 4u);
    EXPECT_TRUE(state.language_present(2)) << "de-DE, configured as de-de";
    EXPECT_FALSE(state.language_present(0));
    // From 0, Up wraps to 3 and then moves to 2, which is present. The keys may stop there so that
    // the whole list can be walked, and Enter is where the choice is refused.
    state.handle_key(ActionKey::Up);
    state.handle_key(ActionKey::Up);
    EXPECT_EQ(state.highlighted_language(), 2u) << "the keys land on a present language";
    EXPECT_EQ(state.handle_key(ActionKey::Enter).event, std::nullopt);
    EXPECT_FALSE(state.hover_language(2)) << "the pointer does not";
    EXPECT_TRUE(state.hover_language(1));

    // With no match there is nothing to move through, so Down is left unconsumed, while Escape
    // still asks to close.
    state.set_language_filter("nothing like it");
    EXPECT_FALSE(state.handle_key(ActionKey::Down).consumed);
    EXPECT_EQ(state.handle_key(ActionKey::Escape).event, ProjectActionModalEvent(Close{}));
    // Going back keeps the chosen project highlighted instead of searching for a row again.
    state.back();
    EXPECT_FALSE(state.in_action_step());
    EXPECT_EQ(state.highlighted_project(), 2u);
}

TEST(ProjectActionPicker, TheOnlyEligibleProjectIsTakenForTheUser) {
    ProjectActionState state;
    ProjectOption shop = project("Shop");
    // One missing key would do: any count to sync makes the row eligible, and as the only row it
    // is taken on opening.
    shop.sync_stats = {.missing_keys = 3, .locales = 1};
    state.open(ProjectActionKind::SyncMissingKeys, {shop}, std::nullopt, std::nullopt);
    EXPECT_TRUE(state.in_action_step());
    EXPECT_FALSE(state.allow_back()) << "there is no other answer to go back to";
    EXPECT_EQ(state.title(), "Sync Missing Keys — Shop");
    // The last braces are the confirmed removals, empty because this project has keys to add and
    // none to delete.
    EXPECT_EQ(state.handle_key(ActionKey::Enter).event,
              ProjectActionModalEvent(SyncMissingKeys{project_key("Shop"), {}, {}}))
        << "Enter goes on in the confirmation";
    EXPECT_EQ(state.handle_key(ActionKey::Down).event, std::nullopt);

    state.open(ProjectActionKind::AddLanguage, {project("Shop")}, std::nullopt, std::nullopt);
    EXPECT_EQ(state.title(), "Add Language — Shop");
    // Being alone is not enough: the row must also be eligible to be taken without asking.
    state.open(ProjectActionKind::AddLanguage, {project("Shop", false)}, std::nullopt, std::nullopt);
    EXPECT_FALSE(state.in_action_step()) << "an ineligible project stays in the picker, which says why";
    // Two eligible rows are a real choice, so the picker stays even though one of them is
    // highlighted.
    state.open(ProjectActionKind::AddLanguage, {project("a"), project("b")}, std::nullopt, std::nullopt);
    EXPECT_FALSE(state.in_action_step());
}

TEST(ProjectActionKeys, AnEmptyPickerLeavesTheKeysAlone) {
    ProjectActionState state;
    state.open(ProjectActionKind::NewSourceFile, {}, std::nullopt, std::nullopt);
    // Left unconsumed, these keys can still reach whatever else has the focus, such as a button.
    for (const ActionKey key : {ActionKey::Up, ActionKey::Down, ActionKey::Enter})
        EXPECT_FALSE(state.handle_key(key).consumed);
    EXPECT_TRUE(state.handle_key(ActionKey::Escape).consumed);
    // An index past the end is refused with false, so callers need no range check of their own.
    EXPECT_FALSE(state.choose_row(0));
    EXPECT_EQ(state.title(), "New Source File — Select Project");
}

TEST(ProjectActionTargets, MarkUsedFormatsAndAddOthersByKey) {
    ProjectActionState state;
    ProjectOption app = project("app");
    app.existing_formats = {TargetFormat::Fluent};
    state.open_for_project(ProjectActionKind::AddTarget, app);
    EXPECT_TRUE(state.in_action_step());
    EXPECT_FALSE(state.allow_back());
    // Matches "Fluent (.ftl)" alone, so index 0 is the format the project already uses.
    state.set_target_filter("fluent");
    ASSERT_EQ(state.targets().size(), 1u);
    EXPECT_TRUE(state.target_used(0));
    EXPECT_EQ(state.handle_key(ActionKey::Enter).event, std::nullopt);
    EXPECT_FALSE(state.hover_target(0));
    state.set_target_filter("xliff");
    // Up from the first of four matches wraps to index 3. The labels sort by version, so that is
    // XLIFF 2.2.
    EXPECT_EQ(state.handle_key(ActionKey::Up).consumed, true);
    EXPECT_EQ(state.highlighted_target(), 3u);
    EXPECT_EQ(state.select_target_at(3),
              ProjectActionModalEvent(AddTarget{project_key("app"), TargetFormat::XliffV22}));
    // One past the last match gives no event.
    EXPECT_EQ(state.select_target_at(4), std::nullopt);
}

TEST(ProjectActionNewFile, SubmitsTheNameAsTypedAndForgetsTheErrorOnAnotherStep) {
    ProjectActionState state;
    ProjectOption fluent = project("web");
    fluent.source_extension = "ftl";
    fluent.source_locale = "pt-BR";
    // Two eligible projects keep the picker open, so the step is entered by choosing a row and can
    // be left again with back.
    state.open(ProjectActionKind::NewSourceFile, {project("app"), fluent}, std::nullopt, std::nullopt);
    // Before a row is chosen the extension already comes from the first project; choosing the
    // second switches it to ftl.
    EXPECT_EQ(state.file_extension(), "mf2");
    ASSERT_TRUE(state.choose_row(1));
    EXPECT_EQ(state.title(), "New File in pt-BR");
    EXPECT_EQ(state.file_extension(), "ftl");
    // Names are not checked or trimmed here: an empty one and one with blanks and a slash both go
    // out as typed, and a refusal is handed back through set_file_error.
    EXPECT_EQ(state.submit_new_file(""), ProjectActionModalEvent(CreateSourceFile{project_key("web"), "pt-BR", ""}));
    EXPECT_EQ(state.submit_new_file(" a/b "),
              ProjectActionModalEvent(CreateSourceFile{project_key("web"), "pt-BR", " a/b "}));
    // Consuming Enter here would keep it from the name field; the name goes out through
    // submit_new_file instead.
    EXPECT_FALSE(state.handle_key(ActionKey::Enter).consumed) << "Enter belongs to the input";
    state.set_file_error("file name cannot contain path separators");
    state.back();
    EXPECT_EQ(state.file_error(), std::nullopt);
    // Set while the picker is showing, to check that entering a step clears the error just as
    // leaving one does.
    state.set_file_error("again");
    state.choose_row(0);
    EXPECT_EQ(state.file_error(), std::nullopt);
}

TEST(ProjectActionConfirmation, TextsFollowTheCounts) {
    // The counts and samples vary by row, while the locale count stays at 2 for all of them.
    struct Case {
        std::size_t missing, extra;
        std::vector<std::string> sample;
        std::string text, sample_text;
    };
    // The suffix is the count less the samples given: 4 - 4 shows nothing, 7 - 5 gives "+2" and 2
    // - 1 gives "+1". With nothing to do at all, the wording falls back to the question about
    // adding.
    const Case cases[] = {
        {4, 0, {}, "Add 4 missing keys across 2 locales in \"Shop\" using the source text?", ""},
        {0,
         4,
         {"a", "b", "c", "d"},
         "Delete 4 extraneous keys across 2 locales in \"Shop\" that no longer exist in the source locale?",
         "a, b, c, d"},
        {4,
         7,
         {"a", "b", "c", "d", "e"},
         "Add 4 missing keys and delete 7 extraneous keys across 2 locales in \"Shop\"?",
         "a, b, c, d, e (+2 more)"},
        {0,
         2,
         {"k"},
         "Delete 2 extraneous keys across 2 locales in \"Shop\" that no longer exist in the source locale?",
         "k (+1 more)"},
        {0, 0, {}, "Add 0 missing keys across 2 locales in \"Shop\" using the source text?", ""},
    };
    for (const Case& c : cases) {
        ProjectOption option = project("Shop");
        option.sync_stats = {.missing_keys = c.missing, .extra_keys = c.extra, .locales = 2};
        option.sample_extra_keys = c.sample;
        EXPECT_EQ(sync_confirm_text(option), c.text);
        EXPECT_EQ(sync_sample_text(option), c.sample_text);
    }
    ProjectOption option = project("Shop");
    // Zero counts still give a whole sentence, in the plural.
    EXPECT_EQ(enforce_confirm_text(option), "Revert 0 translated entries across 0 messages and 0 locales in \"Shop\" "
                                            "back to their protected source text?");
    EXPECT_EQ(enforce_sample_text(option), "");
    // Each key once, across the projects of a workspace; the count is of translations, as the question's.
    option.protected_items = {{project_key("a"), {{"de", "brand"}, {"fr", "brand"}, {"fr", "menu.title"}}},
                              {project_key("b"), {{"de", "k1"}, {"de", "k2"}, {"de", "k3"}, {"de", "k4"}}}};
    // There are 3 + 4 = 7 translations but six different keys. Five keys are shown, and 7 - 5
    // gives the "+2"; counting keys would have given "+1".
    EXPECT_EQ(enforce_sample_text(option), "brand, menu.title, k1, k2, k3 (+2 more)");
}

TEST(ProjectActionConfirmation, ConfirmNamesTheChosenProjectOrTheCountedMembersByKey) {
    // Member c has no row in the list opened below, so the event's members must come from this
    // option and not from the rows.
    ProjectOption suite{.target = workspace_key("suite"),
                        .name = "Suite",
                        .members = {project_key("a"), project_key("c")},
                        .sync_stats = {.missing_keys = 4},
                        .configured = true};
    ProjectOption b = project("b");
    // Keys to delete are enough for b to be eligible, with none missing.
    b.sync_stats = {.extra_keys = 1};
    ProjectActionState state;
    state.open(ProjectActionKind::SyncMissingKeys, {suite, project("a"), b}, project_key("a"), std::nullopt);
    // The active project can't be picked, so the highlight goes to the first eligible row, the
    // workspace.
    EXPECT_EQ(state.highlighted_project(), 0u) << "a has nothing to sync";
    ASSERT_TRUE(state.choose_row(2));
    EXPECT_EQ(state.confirm(), ProjectActionModalEvent(SyncMissingKeys{project_key("b"), {}}));
    // Choosing another row after going back must replace the target: the second request names the
    // workspace, with nothing left of b.
    state.back();
    ASSERT_TRUE(state.choose_row(0));
    EXPECT_EQ(state.confirm(),
              ProjectActionModalEvent(SyncMissingKeys{workspace_key("suite"), {project_key("a"), project_key("c")}}));
    // The workspace is still the chosen row here. A new file needs a single project to go into, so
    // no event is made, whatever the name.
    EXPECT_EQ(state.submit_new_file("x"), std::nullopt) << "a workspace takes no file";
}

} // namespace
} // namespace tarvelin
