/*
 * Checks the text of the prompts sent to the model: the system prompt without a project, for one
 * project and for a workspace, and the requests to translate a new language. The tests build a
 * ProjectContext with project(), alter a few fields and look for exact passages, including the
 * blank lines between sections. One test instead extracts the tool names from the prompts and
 * compares them with the tool catalog, so that text and tools cannot drift apart.
 */
#include "gui/ai/prompt.h"

#include "gui/ai/tool_catalog.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <set>

namespace tarvelin {
namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// A context with two locales and two build targets, so that the separators in the lists show. Its
// glossary is left at its defaults, and tests that need terms add them.
ProjectContext project(std::string name = "Shop", SourceFormat format = SourceFormat::Mf2) {
    return {.name = std::move(name),
            .source_format = format,
            .source_locale = "en",
            .locales = {"en", "fr"},
            .source_dir = "locales",
            .build_targets = {{"main", TargetFormat::Fluent}, {"pot", TargetFormat::GettextPot}}};
}

std::string prompt_of(ProjectContext context) {
    return system_prompt_for_scope(prompt_scope::Project{std::move(context)});
}

TEST(Prompt, WithoutAProjectOnlyExplains) {
    // No scope at all, as opposed to a workspace without members, which is tested further down.
    const std::string text = system_prompt_for_scope(std::nullopt);
    EXPECT_THAT(text, StartsWith("You are an expert in software translation and localization for Tarvelin, a "));
    EXPECT_THAT(text, EndsWith("so you can inspect and edit its files directly."));
}

TEST(Prompt, AProjectPromptHoldsItsFactsVerbatim) {
    // The name looks like a placeholder. If the facts were filled in by repeated replacement, it
    // would turn into "en"; it must come out as it is.
    ProjectContext braces = project("{source locale}");
    braces.focused_file = "locales/fr/app.mf2";
    braces.focused_locale = "fr";
    const std::string text = prompt_of(braces);
    EXPECT_THAT(text, StartsWith("You are an expert in software translation and localization. You create and refine "
                                 "translations for the Tarvelin project \"{source locale}\", whose source of truth "
                                 "is ICU MessageFormat 2 (.mf2) source files.\n\n## ICU MessageFormat 2 (.mf2) "
                                 "Syntax Guide"));
    // The syntax guide needs its doubled braces; a formatting call would fold them into single
    // ones and teach the model wrong syntax.
    EXPECT_THAT(text, HasSubstr("{{You have {$count} item.}}"));
    EXPECT_THAT(text, HasSubstr("\n\n## Active Project Context\n- Project: {source locale}\n- Source format: ICU "
                                "MessageFormat 2 (.mf2)\n- Source locale: en\n- Configured locales: en, fr\n"
                                "- Source directory: locales\n- Configured build targets: main (Fluent (.ftl)), pot "
                                "(GNU gettext Template (.pot))\n- Currently focused file: locales/fr/app.mf2 "
                                "(locale: fr)\n\n## Glossary Invariants (MANDATORY)\n"));
    EXPECT_THAT(text, HasSubstr("`upsert_glossary_terms`.\n\n## Tools & Localization Workflow\n1. Prefer"));
    EXPECT_THAT(text, HasSubstr("Never modify the source locale (`en`) unless"));
    EXPECT_THAT(text, EndsWith("do not paste entire files unless asked."));

    ProjectContext bare = project("Bare", SourceFormat::Fluent);
    // Without configured locales the prompt falls back to the source locale, and without targets
    // it says so in words instead of leaving the line blank.
    bare.locales.clear();
    bare.build_targets.clear();
    const std::string fluent = prompt_of(bare);
    EXPECT_THAT(fluent, HasSubstr("- Configured locales: en\n"));
    EXPECT_THAT(fluent, HasSubstr("- Configured build targets: none configured\n- Currently focused file: none\n"));
    EXPECT_THAT(fluent, HasSubstr("## Project Fluent (.ftl) Syntax Guide"));
    // The guide follows the source format, so a Fluent project does not get the MessageFormat one
    // as well.
    EXPECT_THAT(fluent, Not(HasSubstr("MessageFormat 2 (.mf2) Syntax")));
}

TEST(Prompt, TheGlossarySectionListsWhatIsActive) {
    ProjectContext shop = project();
    // Lists 100 protected terms while the total below says 130, so the prompt must mention the 130
    // - 100 = 30 that it does not show.
    for (int i = 0; i < 100; ++i)
        shop.glossary.protected_terms.push_back(i == 0 ? "Tarvelin" : "t" + std::to_string(i));
    shop.glossary.protected_total = 130;
    // The three forms of a replacement: a word, an empty string and none. The empty one still
    // prints "(use ``)", while the missing one prints the term alone.
    shop.glossary.forbidden_terms = {{"cheap", "affordable"}, {"bad", std::string()}, {"worse", std::nullopt}};
    shop.glossary.terminology_glossaries = 2;
    shop.glossary.terminology_terms = 7;
    const std::string text = prompt_of(shop);
    EXPECT_THAT(text, HasSubstr("`upsert_glossary_terms`.\n- Active Protected Terms: `Tarvelin`, `t1`, "));
    EXPECT_THAT(text, HasSubstr("`t99`\n- (30 additional protected terms exist — call `get_glossary_terms` to inspect "
                                "all.)\n- Active Forbidden Terms: `cheap` (use `affordable`), `bad` (use ``), "
                                "`worse`\n- Active Terminology Glossaries: 2 (7 terms — call `get_glossary_terms` "
                                "before translating)\n\n## Tools & Localization Workflow"));

    // Now the total equals the number listed, and the line about further terms has to go.
    shop.glossary.protected_total = 100;
    // Two glossaries remain, but without any terms in them the terminology line disappears.
    shop.glossary.terminology_terms = 0;
    const std::string all_listed = prompt_of(shop);
    EXPECT_THAT(all_listed, Not(HasSubstr("additional protected terms")));
    EXPECT_THAT(all_listed, Not(HasSubstr("Active Terminology")));
}

TEST(Prompt, AWorkspaceCarriesTheGuidesItsMembersNeed) {
    const auto workspace = [](std::vector<ProjectContext> members) {
        return system_prompt_for_scope(prompt_scope::Workspace{"Suite", std::move(members)});
    };
    // The Fluent member comes first on purpose. The project list keeps that order, whereas the
    // guides come in a fixed one, MessageFormat before Fluent, as the comparison of positions
    // below checks.
    const std::string mixed = workspace({project("web", SourceFormat::Fluent), project("app")});
    EXPECT_THAT(mixed, StartsWith("You are an expert in software translation and localization. You create and refine "
                                  "translations across the Tarvelin workspace \"Suite\", which contains multiple "
                                  "localization projects.\n\n## ICU MessageFormat 2 (.mf2) Syntax Guide"));
    EXPECT_THAT(mixed, HasSubstr("`$variable` names.\n\n## Workspace Projects\n"
                                 "- **web** — format: Fluent (.ftl), source locale: `en`, locales: [en, fr], "
                                 "source_dir: `locales`\n- **app** — format: ICU MF2 (.mf2), source locale: `en`, "
                                 "locales: [en, fr], source_dir: `locales`\n\n## Tools & Workspace Localization"));
    EXPECT_LT(mixed.find("(.mf2) Syntax Guide"), mixed.find("(.ftl) Syntax Guide"));
    // A guide is included just for formats that some member uses.
    EXPECT_THAT(workspace({project("web", SourceFormat::Fluent)}), Not(HasSubstr("(.mf2) Syntax Guide")));
    // Without members the guides are empty, but the blank lines around them remain, which gives
    // four line breaks in a row.
    EXPECT_THAT(workspace({}), HasSubstr("projects.\n\n\n\n## Workspace Projects\n\n## Tools & Workspace"));
}

// Every `snake_case` word of a prompt is a tool, and one that the turn offers.
TEST(Prompt, NamesOnlyToolsThatItsTurnOffers) {
    // Collects the words between backticks that look like tool names: lower-case letters and
    // underscores, with at least one underscore inside.
    const auto tools_named = [](std::string_view text) {
        std::set<std::string> names;
        // Any two neighbouring backticks, so that the fences of the syntax guides cannot shift the pairs.
        for (std::size_t open = text.find('`'); open != std::string_view::npos;) {
            const std::size_t close = text.find('`', open + 1);
            if (close == std::string_view::npos)
                break;
            const std::string_view word = text.substr(open + 1, close - open - 1);
            // The search for an underscore comes first and fails on an empty word, such as the one
            // between two backticks of a fence; front() and back() are then never called on it.
            const bool snake = word.find('_') != std::string_view::npos && word.front() != '_' && word.back() != '_' &&
                               std::ranges::all_of(word, [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
            if (snake)
                names.emplace(word);
            // The closing backtick is also the next opening one. In "`a_b` or `c_d`" the
            // candidates are "a_b", " or " and "c_d", and the spaces rule out the middle one.
            open = close;
        }
        return names;
    };
    const auto offered = [](const std::vector<llm::ToolDefinition>& tools) {
        std::set<std::string> names;
        for (const llm::ToolDefinition& tool : tools)
            names.insert(tool.name);
        return names;
    };
    ProjectContext shop = project();
    // One term listed of three, and one terminology term, switch on the optional glossary lines,
    // so the tools named there are checked as well.
    shop.glossary.protected_terms = {"Tarvelin"};
    shop.glossary.protected_total = 3;
    shop.glossary.terminology_terms = 1;
    const std::set<std::string> in_project = tools_named(prompt_of(shop));
    // Guards the subset check below, which an empty set would pass if the extraction found
    // nothing.
    EXPECT_THAT(in_project, testing::IsSupersetOf({"get_translation_diff", "compile_project", "get_glossary_terms"}));
    EXPECT_THAT(in_project, testing::IsSubsetOf(offered(tool_definitions(SourceFormat::Mf2))));

    const std::set<std::string> in_workspace =
        tools_named(system_prompt_for_scope(prompt_scope::Workspace{"Suite", {project("web"), project("app")}}));
    const std::vector<std::string_view> member_tools = member_tool_names();
    // Copied into strings, because the sets being compared hold std::string and the names come as
    // views.
    const std::set<std::string> members(member_tools.begin(), member_tools.end());
    // The workspace prompt has to name each of the member tools, and the next check makes sure it
    // names nothing that the turn lacks.
    EXPECT_THAT(in_workspace, testing::IsSupersetOf(members));
    EXPECT_THAT(in_workspace, testing::IsSubsetOf(offered(workspace_tool_definitions({}))));
    for (const std::string& text : {build_auto_translate_project_prompt("Shop", "en", "de"),
                                    build_auto_translate_workspace_prompt("Suite", "de", {{"web", "en"}})})
        EXPECT_THAT(tools_named(text), testing::IsSubsetOf(offered(workspace_tool_definitions({}))));
}

TEST(Prompt, AutoTranslatePromptsNameTheLanguage) {
    // A language with a known English name appears as the name followed by its code.
    EXPECT_EQ(build_auto_translate_project_prompt("Shop", "en", "de"),
              "A new target language German (`de`) has just been added to project \"Shop\" with its source files "
              "seeded from `en`. Please inspect the `en` and `de` source files, translate all messages into German "
              "(`de`) (using appropriate CLDR plural rules and preserving all message IDs, variables, functions, "
              "markup, and comments), write the updated `de` files, and run `compile_project` to verify zero errors.");
    // "x-test" has no known name, so the code stands alone. Each project keeps its own source
    // locale in the list, here "en" and "fr".
    EXPECT_EQ(build_auto_translate_workspace_prompt("Suite", "x-test", {{"web", "en"}, {"app", "fr"}}),
              "A new target language `x-test` has just been added to the following projects in workspace \"Suite\" "
              "with their source files seeded from each project's source locale:\n- web (source locale: `en`)\n"
              "- app (source locale: `fr`)\n\nPlease translate all messages into `x-test` across each of these "
              "projects with consistent terminology and tone. For each project, inspect its source files, write the "
              "translated `x-test` files (preserving all message IDs, variables, functions, markup, and comments), "
              "and run `compile_project` to verify zero errors.");
}

} // namespace
} // namespace tarvelin
