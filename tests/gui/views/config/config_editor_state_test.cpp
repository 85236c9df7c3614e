/*
 * Checks the editing rules behind the project settings form without a window. A state loads a
 * tarvelin.toml into a draft, and each setter changes that draft and tells whether anything really
 * changed, so an edit that amounts to the same value returns false. Warnings about the draft are
 * worked out from its current contents. One test writes the draft out as TOML and lets Python read
 * it, so the output is checked by a parser other than the program's own.
 */
#include "gui/views/config/config_editor_state.h"

#include "support/environment.h"
#include "support/process.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using testing::ElementsAre;

constexpr std::string_view kProject = "version = 1\n\n[project]\nname = \"shop\"\nsource_format = \"fluent\"\n"
                                      "source_locale = \"en\"\nlocales = [\"en\", \"fr\"]\n";

class ConfigEditor : public testing::Test {
protected:
    // Writes to the same path each time, so a later call in a test replaces the file that an
    // earlier state was loaded from.
    ConfigEditorState loaded(std::string_view text = kProject) {
        folder.write("tarvelin.toml", text);
        ConfigEditorState state;
        state.load(folder / "tarvelin.toml");
        return state;
    }

    // Needs a loaded draft; after a failed load there is none to read.
    std::vector<std::string> target_summary(const ConfigEditorState& state) {
        std::vector<std::string> all;
        for (const TargetConfig& target : state.draft()->targets)
            all.push_back(target.id + " " + std::string(format_info(target.format).name) + " " +
                          target.output.string());
        return all;
    }

    test::TempDir folder;
};

// A comma splits only at the top level. Inside braces, nested ones too, inside brackets, or after
// a backslash it belongs to the pattern. Blanks around a pattern and empty pieces are dropped, so
// " , " gives no patterns.
TEST(IncludePatterns, SplitOnlyBetweenPatterns) {
    const struct {
        std::string_view text;
        std::vector<std::string> patterns;
    } cases[] = {
        {"**/*.{ftl,flt}, x/*.ftl", {"**/*.{ftl,flt}", "x/*.ftl"}},
        {" a/**/*.ftl , ,b.ftl,", {"a/**/*.ftl", "b.ftl"}},
        {"a\\,b,[,]c,{x,{y,z}}", {"a\\,b", "[,]c", "{x,{y,z}}"}},
        {" , ", {}},
    };
    for (const auto& [text, patterns] : cases)
        EXPECT_EQ(split_include_patterns(text), patterns) << text;
}

TEST(LocaleOptions, SearchByTagAndNamesInAnyCase) {
    const auto found = [](std::string_view query) {
        std::vector<std::string> tags;
        for (const LocaleOption& option : all_locale_options())
            if (option.matches(query))
                tags.push_back(option.tag);
        return tags;
    };
    // Case is ignored beyond ASCII too: the Greek capitals find the language by its own name.
    EXPECT_THAT(found("ΕΛΛ"), ElementsAre("el"));
    EXPECT_THAT(found(" -BR "), ElementsAre("pt-BR"));
    EXPECT_EQ(found("  ").size(), 128u);
    EXPECT_EQ(LocaleOption({"xx", "xx", ""}).title(), "xx");
    // Both tags are already in use, "EN" despite its case, so 128 - 2 = 126 remain.
    EXPECT_EQ(build_add_locale_options({"EN", "de"}).size(), 126u);
    EXPECT_TRUE(target_format_matches(TargetFormat::GettextPo, "GNU gettext (.po)", "GETTEXT"));
    EXPECT_TRUE(target_format_matches(TargetFormat::AndroidXml, "Android XML", " android "));
    EXPECT_FALSE(target_format_matches(TargetFormat::Csv, "CSV (.csv)", "xliff"));
}

TEST_F(ConfigEditor, BuildsTheDraftThatPythonReads) {
    REQUIRE_TOOL("python3");
    ConfigEditorState state = loaded();
    EXPECT_EQ(state.warning(), std::nullopt);
    EXPECT_TRUE(state.set_name("Shop "));
    // The trailing blank is kept as typed, so the same text again is no change. It shows up as the
    // second space after "Shop" in Python's output.
    EXPECT_FALSE(state.set_name("Shop "));
    EXPECT_TRUE(state.add_locale("de"));
    EXPECT_FALSE(state.add_locale("DE"));
    EXPECT_TRUE(state.add_target());
    EXPECT_TRUE(state.add_target());
    // The second target gets another format than the first, and with it an id and an output path
    // of its own.
    EXPECT_THAT(target_summary(state), ElementsAre("apple apple_xcstrings build/apple/Localizable.xcstrings",
                                                   "apple_strings apple_strings build/apple_strings"));
    // The id and output were generated and not edited since, so they follow the new format; the
    // result hands both back to the caller.
    const std::optional<FormatChange> change = state.set_target_format(0, TargetFormat::AndroidXml);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->id, "android");
    EXPECT_EQ(change->output, Path("build/android"));
    EXPECT_FALSE(state.set_target_format(0, TargetFormat::AndroidXml));
    // The second number is an index into the plural styles of the target's format; for
    // android_xml, 1 is the plurals_xml that Python prints below.
    EXPECT_TRUE(state.set_plural_style(0, 1));

    const std::string toml = test::must(state.draft()->to_toml_string());
    const std::string script = "import sys, tomllib\n"
                               "d = tomllib.load(sys.stdin.buffer)\n"
                               "print(d['project']['name'], d['project']['locales'])\n"
                               "for t in d['targets']: print(t['id'], t['format'], t['output'], t.get('plural_style'))";
    EXPECT_EQ(test::output_of({"python3", "-c", script}, {.input = toml}),
              "Shop  ['en', 'fr', 'de']\nandroid android_xml build/android plurals_xml\n"
              "apple_strings apple_strings build/apple_strings icu\n");
}

TEST_F(ConfigEditor, KeepsGeneratedIdsAndOutputsInStepWithTheFormat) {
    ConfigEditorState state =
        loaded(std::string(kProject) + "\n[[targets]]\nid = \"apple\"\nformat = \"apple_strings\"\noutput = \"o\"\n");
    state.add_target();
    // The plain id "apple" is taken by the target in the file, so the new one gets the suffix _2.
    EXPECT_EQ(target_summary(state)[1], "apple_2 apple_xcstrings build/apple/Localizable.xcstrings");
    state.add_target();
    // The order matters: target 2 takes the id "android" first, so target 1 has to become
    // "android_2".
    state.set_target_format(2, TargetFormat::AndroidXml);
    state.set_target_format(1, TargetFormat::AndroidXml);
    EXPECT_EQ(target_summary(state)[1], "android_2 android_xml build/android");
    // Once the id and output are set by hand, a change of format must leave them alone.
    state.set_target_id(1, "ios-main");
    state.set_target_output(1, "out/ios");
    state.set_target_format(1, TargetFormat::Fluent);
    EXPECT_EQ(target_summary(state)[1], "ios-main fluent out/ios");
    EXPECT_FALSE(state.set_target_output(1, "out//ios/")) << "the same path in another spelling";

    EXPECT_EQ(unique_target_id("csv", [](std::string_view id) { return id == "csv" || id == "csv_2"; }), "csv_3");
    // When each candidate is taken, the search gives up with a fixed suffix instead of running on
    // for ever.
    EXPECT_EQ(unique_target_id("csv", [](std::string_view) { return true; }), "csv_extra");

    // Target 2 still has the id "android" from above. Ids are compared exactly, so the trailing
    // blank below is enough to end the clash.
    state.set_target_id(0, "android");
    EXPECT_EQ(state.warning(), "Duplicate target ID 'android'.");
    state.set_target_id(0, "android ");
    EXPECT_EQ(state.warning(), std::nullopt);
    // The blank id and the empty name are both wrong now, and the warning about the name comes
    // first.
    state.set_target_id(2, " ");
    state.set_name("");
    EXPECT_EQ(state.warning(), "Project name cannot be empty.");

    // An index past the last target is refused and changes nothing.
    EXPECT_FALSE(state.remove_target(5));
    EXPECT_TRUE(state.remove_target(1));
    EXPECT_EQ(state.draft()->targets.size(), 2u);
}

TEST_F(ConfigEditor, EditsLanguagesAndTheProjectFields) {
    ConfigEditorState state =
        loaded("[project]\nname = \"x\"\nsource_locale = \"en-us\"\nlocales = [\"de\", \"De\"]\n");
    // The file names no source_format, so setup is still needed and the include hint below lists
    // the defaults of both formats.
    EXPECT_TRUE(state.needs_setup());
    // The picker shows the usual spelling of the tag. As it matches a known language, the list
    // stays at 128 with no entry added.
    EXPECT_EQ(state.selected_source_locale(), "en-US");
    EXPECT_EQ(state.source_locale_options().size(), 128u);
    EXPECT_EQ(state.draft()->project.source_locale, "en-us") << "the draft stays as written";
    EXPECT_EQ(state.include_placeholder(), "Default: **/*.mf2 / **/*.ftl");

    // The new source language is put at the front of the locales, and it can't be removed while it
    // is the source.
    EXPECT_TRUE(state.select_source_locale("it"));
    EXPECT_THAT(state.draft()->project.locales, ElementsAre("it", "de", "De"));
    EXPECT_FALSE(state.remove_locale("IT"));
    // Case is ignored, so one call removes both "de" and "De".
    EXPECT_TRUE(state.remove_locale("DE"));
    EXPECT_THAT(state.draft()->project.locales, ElementsAre("it"));
    EXPECT_TRUE(state.select_source_format(SourceFormat::Fluent));
    EXPECT_FALSE(state.select_source_format(SourceFormat::Fluent));
    EXPECT_EQ(state.include_placeholder(), "Default: **/*.ftl");
    EXPECT_TRUE(state.set_source_dir(" src "));
    EXPECT_FALSE(state.set_source_dir("src/"));
    // A blank folder goes back to the default, "locales".
    EXPECT_TRUE(state.set_source_dir("  "));
    EXPECT_EQ(state.draft()->project.source_dir, Path("locales"));
    EXPECT_TRUE(state.set_include("**/*.{ftl,flt}, x/*.ftl"));
    // The trailing comma adds no pattern, so the parsed list is the same and nothing changed.
    EXPECT_FALSE(state.set_include("**/*.{ftl,flt}, x/*.ftl,"));

    // An unknown tag is trimmed and offered as an extra first option, with the tag standing in for
    // the missing English name.
    ConfigEditorState odd = loaded("[project]\nname = \"x\"\nsource_locale = \" xx-Test \"\n");
    const LocaleOption& front = odd.source_locale_options().front();
    EXPECT_EQ(front.tag + "|" + front.english_name + "|" + front.native_name, "xx-Test|xx-Test|");
    EXPECT_EQ(odd.selected_source_locale(), "xx-Test");

    state.set_read_only(true);
    EXPECT_FALSE(state.set_name("y"));
    EXPECT_FALSE(state.add_target());
    EXPECT_FALSE(state.set_strict(true));
}

TEST_F(ConfigEditor, ABrokenFileLeavesNothingToEdit) {
    ConfigEditorState state = loaded(std::string(kProject) + "\n[[targets]]\nid = \"a\"\nformat = \"csv\"\n");
    folder.write("tarvelin.toml", "[project\nname = ");
    // A failed load leaves no draft, so the setters refuse. The path is kept, and the error text
    // names the file.
    state.load(folder / "tarvelin.toml");
    EXPECT_FALSE(state.draft());
    ASSERT_TRUE(state.load_error());
    EXPECT_THAT(*state.load_error(), testing::HasSubstr("tarvelin.toml"));
    EXPECT_EQ(state.config_path(), folder / "tarvelin.toml");
    EXPECT_FALSE(state.set_name("y"));
    EXPECT_FALSE(state.add_target());
}

} // namespace
} // namespace tarvelin
