/*
 * Feeds strings files, plural dictionaries, property lists, string catalogs and localization
 * bundles to their readers and checks the messages, comments, positions and diagnostics that come
 * out. Most tests hand text to read_as with a format, often a locale and a path, and compare each
 * message in pattern notation; the path matters because a reader may pick up neighbouring files
 * through it. Two tests start from files on disk instead, through import_sources and
 * load_stems_from_selections. The first of those also compiles the import again and formats both
 * folders with a Python script, so behaviour is compared rather than file text.
 */
#include "base/text.h"
#include "core/importers/import.h"
#include "core/importers/loading.h"
#include "core/importers/readers.h"

#include "pattern_notation.h"
#include "reading.h"
#include "support/environment.h"
#include "support/process.h"
#include "support/projects/catalogs.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>

namespace tarvelin {
namespace {

using test::read_as;

// Leaves the plist element open: whatever is appended has to bring the top-level dict and the
// closing plist tag, as kStringsdict does.
constexpr std::string_view kPlistHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                        "<plist version=\"1.0\">\n";

// As Python's plistlib writes it.
constexpr std::string_view kStringsdict = R"(<dict>
	<key>bare</key>
	<dict>
		<key>NSStringLocalizedFormatKey</key>
		<string>%#@n@</string>
		<key>n</key>
		<dict>
			<key>one</key>
			<string>%d</string>
			<key>zero</key>
			<string>none</string>
		</dict>
	</dict>
	<!-- Files still to copy -->
	<key>files_left</key>
	<dict>
		<key>NSStringLocalizedFormatKey</key>
		<string>You have %#@files@ left in %@</string>
		<key>files</key>
		<dict>
			<key>NSStringFormatSpecTypeKey</key>
			<string>NSStringPluralRuleType</string>
			<key>NSStringFormatValueTypeKey</key>
			<string>d</string>
			<key>one</key>
			<string>%d file</string>
			<key>other</key>
			<string>%d files</string>
		</dict>
	</dict>
	<key>none</key>
	<dict>
		<key>NSStringLocalizedFormatKey</key>
		<string>x</string>
	</dict>
	<key>two</key>
	<dict>
		<key>NSStringLocalizedFormatKey</key>
		<string>%#@a@ and %#@b@</string>
		<key>a</key>
		<dict>
			<key>one</key>
			<string>one a</string>
			<key>other</key>
			<string>%d as</string>
		</dict>
		<key>b</key>
		<dict>
			<key>one</key>
			<string>one b</string>
			<key>other</key>
			<string>bs</string>
		</dict>
	</dict>
</dict>
</plist>
)";

/// A plural variable of a format key, in English.
std::string plural_variable(std::string_view name, std::string_view one, std::string_view other) {
    // The result belongs inside an entry's dict, after a format key that refers to the same name
    // as %#@name@. Both texts have to count with %lld to match the value type written here. Braces
    // in this literal are fmt placeholders, while percent signs pass through untouched.
    return fmt::format(R"(		<key>{}</key>
		<dict>
			<key>NSStringFormatSpecTypeKey</key>
			<string>NSStringPluralRuleType</string>
			<key>NSStringFormatValueTypeKey</key>
			<string>lld</string>
			<key>one</key>
			<string>{}</string>
			<key>other</key>
			<string>{}</string>
		</dict>
)",
                       name, one, other);
}

// The app formats the build of an imported folder as it formats the folder: each argument in its place and of its
// type, the plural counting the argument it counted. What the studio cannot keep is named.
TEST(StringsdictReader, TheBuildOfAnImportFormatsAsTheOriginal) {
    // The expected strings come from running a script, so the test depends on the interpreter
    // being there.
    REQUIRE_TOOL("python3");
    const test::TempDir folder;
    // "two" swaps its arguments: "Al" and "Bo" give "Bo and Al". An export that lost the positions
    // would print them the other way round.
    folder.write("en.lproj/Localizable.strings", "\"plain\" = \"Hi %@\";\n\"two\" = \"%2$@ and %1$@\";\n");
    // In "posts" the plural counts the second argument, after a plain %@, so selecting by the
    // first one would go wrong. "both" holds two plurals, which a single selection can't express.
    folder.write("en.lproj/Localizable.stringsdict",
                 std::string(kPlistHead) +
                     "<dict>\n\t<key>posts</key>\n\t<dict>\n"
                     "\t\t<key>NSStringLocalizedFormatKey</key>\n\t\t<string>%@ %#@post_count@</string>\n" +
                     plural_variable("post_count", "%lld post", "%lld posts") +
                     "\t</dict>\n\t<key>both</key>\n\t<dict>\n"
                     "\t\t<key>NSStringLocalizedFormatKey</key>\n\t\t<string>%#@files@ in %#@folders@</string>\n" +
                     plural_variable("files", "%lld file", "%lld files") +
                     plural_variable("folders", "%lld folder", "%lld folders") + "\t</dict>\n</dict>\n</plist>\n");
    // The first member names the key for the comparison below, the second is the request: the key
    // followed by its arguments. Keys repeat and the order counts, so this is a vector rather than
    // a map.
    const std::vector<std::pair<std::string, std::string>> lookups = {
        {"plain", R"(["plain", "Bo"])"},    {"two", R"(["two", "Al", "Bo"])"}, {"posts", R"(["posts", "Bo", 1])"},
        {"posts", R"(["posts", "Bo", 3])"}, {"both", R"(["both", 1, 3])"},     {"both", R"(["both", 3, 1])"},
    };
    // One request per line, so that output line i answers lookups[i].
    std::string input;
    for (const auto& [key, request] : lookups)
        input += request + "\n";
    // Sends the same requests to whichever folder is given, so a difference in output can only
    // come from the folder's files.
    const auto shown = [&](const Path& lproj) {
        return test::output_of(
            {"python3", (test::source_root() / "tests/core/importers/stringsdict_format.py").string(), lproj.string()},
            {.input = input});
    };
    // Kept in a named variable because the lines below are views into it; splitting the temporary
    // directly would leave them dangling.
    const std::string original = shown(folder.path() / "en.lproj");
    const std::vector<std::string_view> expected = split_lines(original);
    ASSERT_EQ(expected.size(), lookups.size());

    // Only the .strings file is selected. The plural dictionary has to come in because it lies
    // beside it.
    ImportOptions options{.source_locale = "en"};
    options.selections.push_back(
        {.path = folder.path() / "en.lproj/Localizable.strings", .format = TargetFormat::AppleStrings});
    const ImportResult imported = test::must(import_sources(options));
    std::set<std::string> named;
    // A diagnostic without a message id goes in by its text, so it still upsets the comparison
    // with the changed keys instead of vanishing.
    for (const CompilerDiagnostic& diagnostic : imported.diagnostics)
        named.insert(diagnostic.message_id.value_or(diagnostic.message));
    const test::TempDir built;
    test::compile(imported.catalog, TargetFormat::AppleStrings).write_to(built);
    const std::string printed = shown(built.path() / "en.lproj");
    const std::vector<std::string_view> lines = split_lines(printed);
    ASSERT_EQ(lines.size(), expected.size());
    // A set of keys, so that several differing lookups of one entry count once.
    std::set<std::string> changed;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] != expected[i])
            changed.insert(lookups[i].first);
    // Of two plural variables the studio selects by the first; the second shows its "other" form.
    EXPECT_EQ(changed, std::set<std::string>{"both"}) << printed;
    // The diagnostics must name exactly the entries whose output changed: no silent loss and no
    // needless warning.
    EXPECT_EQ(named, changed);
    // With 1 and 3 the second plural needs its "other" form anyway, so this line matches the
    // original. The difference shows with 3 and 1, where the original says "1 folder" and the
    // rebuilt one "1 folders".
    EXPECT_EQ(lines[4], R"("1 file in 3 folders")");
}

TEST(StringsReader, EntriesCommentsAndEscapes) {
    // The input starts with a byte order mark, leaves out the semicolon after "a", the equals sign
    // of "c" and the quotes of a key. Reading has to recover after each and still reach the last
    // entry.
    const auto file = read_as(TargetFormat::AppleStrings,
                              "\xEF\xBB\xBF/* Title */\n"
                              "\"title\" = \"Hello %@\";\n"
                              "// one\n"
                              "// two\n"
                              "\"a\" = \"x\"\n"
                              "\"b\" = \"caf\\U00E9 \\UD83D\\UDE00 \\n \\\" \\q\";\n"
                              "/* dropped with the broken entry */\n"
                              "\"c\" \"y\";\n"
                              "unquoted = \"z\";\n"
                              "\"multi\nline\" = \"50% discount\";\n",
                              "de", "de.lproj/Localizable.strings");
    ASSERT_TRUE(file.outcome);
    const MessageMap& messages = file.messages("de");
    EXPECT_EQ(file.text("de", "title"), "Hello {$arg1}");
    EXPECT_EQ(messages.at("title").comment, "Title");
    EXPECT_EQ(messages.at("title").span.line, 2U);
    EXPECT_EQ(messages.at("a").comment, "one\ntwo");
    // The two \U escapes of four digits are a surrogate pair and must join into one character. An
    // unknown escape such as \q keeps its letter and loses the backslash.
    EXPECT_EQ(file.text("de", "b"), "café \U0001F600 \n \" q");
    EXPECT_EQ(messages.at("b").comment, std::nullopt);
    // This key contains a real line break; the entry counts from the line where it begins.
    EXPECT_EQ(messages.at("multi\nline").span.line, 10U);
    // "% d" would be a valid printf conversion with a space flag, but here it is prose and must
    // stay text.
    EXPECT_EQ(file.text("de", "multi\nline"), "50% discount");
    // "title", "a", "b" and the two-line key remain; "c" and the unquoted entry are gone.
    EXPECT_EQ(messages.size(), 4U);
}

TEST(StringsReader, TakesThePluralsOfTheStringsdictBeside) {
    const test::TempDir folder;
    folder.write("en.lproj/Localizable.stringsdict", std::string(kPlistHead) + std::string(kStringsdict));
    const Path strings = folder.write("en.lproj/Localizable.strings", "/* Copy */\n\"files_left\" = \"x\";\n");
    // The path leads the reader to the dictionary in the same folder.
    const auto file = read_as(TargetFormat::AppleStrings, "/* Copy */\n\"files_left\" = \"x\";\n\"solo\" = \"y\";",
                              "en", strings.string());
    ASSERT_TRUE(file.outcome);
    const MessageMap& messages = file.messages("en");
    // Messages follow the .strings file: in the dictionary, as in the alphabet, "bare" would come
    // first.
    EXPECT_EQ(messages.begin()->first, "files_left");
    EXPECT_EQ(messages.at("files_left").comment, "Copy");
    // The dictionary's plural replaces "x". The words around the variable are repeated in each
    // variant, and %@ becomes $arg2 because the plural takes the first position.
    EXPECT_EQ(file.text("en", "files_left"), "{NUMBER $files ? one: You have {NUMBER $files} file left in {$arg2} | "
                                             "other*: You have {NUMBER $files} files left in {$arg2}}");
    // "zero" matches the exact count 0. With no "other" form given, the last variant, "one",
    // becomes the default.
    EXPECT_EQ(file.text("en", "bare"), "{NUMBER $n ? =0: none | one*: {NUMBER $n}}");
    EXPECT_FALSE(messages.contains("none"));
    // Selection goes by the first variable, and the second is fixed to its "other" text, "bs", in
    // both variants. That is the NestedSelector warning below.
    EXPECT_EQ(file.text("en", "two"), "{NUMBER $a ? one: one a and bs | other*: {NUMBER $a} as and bs}");
    // "none" has a text but no plural variable to read it by.
    ASSERT_EQ(file.diagnostics.size(), 2U);
    EXPECT_EQ(file.diagnostics[0].message, "entry 'none' has no plural variable and was skipped");
    EXPECT_EQ(file.diagnostics[1].code, WarningCode::NestedSelector);

    // Overwrites the dictionary with a truncated one. The .strings file beside it must still be
    // read.
    folder.write("en.lproj/Localizable.stringsdict", "<plist><dict>");
    const auto broken = read_as(TargetFormat::AppleStrings, "\"a\" = \"b\";", "en", strings.string());
    EXPECT_TRUE(broken.outcome);
    EXPECT_EQ(broken.text("en", "a"), "b");
}

TEST(StringsReader, AFileInTheFallbackLocaleReplacesLikeAnyOther) {
    // "Base.lproj" names no locale, so the import's fallback locale is only a guess.
    const test::TempDir folder;
    folder.write("Base.lproj/Localizable.stringsdict", std::string(kPlistHead) + std::string(kStringsdict));
    const Path strings = folder.write("Base.lproj/Localizable.strings",
                                      "\"files_left\" = \"x\";\n\"again\" = \"first\";\n\"again\" = \"second\";\n");
    // "en" is the fallback locale, used since the folder name gives none.
    const LoadedStems loaded = test::must(
        load_stems_from_selections({{.path = strings, .format = TargetFormat::AppleStrings}}, "en", SourceFormat::Mf2));
    const MessageMap& messages = loaded.resources.at("Localizable").resources().begin()->second.messages;
    EXPECT_TRUE(test::notation(*messages.at("files_left").value).starts_with("{NUMBER $files ?"));
    // Of two entries with the same key the later one wins.
    EXPECT_EQ(test::notation(*messages.at("again").value), "second");
    // Only what the catalogue itself cannot hold is reported, not a replacement.
    ASSERT_EQ(loaded.diagnostics.size(), 2U);
    EXPECT_EQ(loaded.diagnostics[0].message_id, "none");
    EXPECT_EQ(loaded.diagnostics[1].code, WarningCode::NestedSelector);
}

TEST(StringsdictReader, SelectedOnItsOwn) {
    // With no .strings file involved, the comment comes from the XML comment before the key.
    const auto file = read_as(TargetFormat::AppleStrings, std::string(kPlistHead) + std::string(kStringsdict), "de",
                              "Localizable.stringsdict");
    ASSERT_TRUE(file.outcome);
    EXPECT_EQ(file.messages("de").at("files_left").comment, "Files still to copy");
    // The same truncated text that left a neighbouring .strings file readable is an error when the
    // dictionary itself is selected.
    const auto broken = read_as(TargetFormat::AppleStrings, "<plist><dict>", "de", "Localizable.stringsdict");
    ASSERT_FALSE(broken.outcome);
    EXPECT_EQ(broken.outcome.error().kind(), TarvelinError::Kind::Plist);
}

TEST(PlistReader, StringValuesWithComments) {
    const auto file = read_as(TargetFormat::ApplePlist, std::string(kPlistHead) + R"(<dict>
    <!-- Shown in the menu -->
    <key>greeting</key><string>Hi %@</string>
    <key>count</key><integer>3</integer>
    <key>inner</key><dict><key>x</key><string>y</string></dict>
</dict></plist>)");
    ASSERT_TRUE(file.outcome);
    EXPECT_EQ(file.text("en", "greeting"), "Hi {$arg1}");
    EXPECT_EQ(file.messages("en").at("greeting").comment, "Shown in the menu");
    // The integer and the nested dict yield no message, not even for the string inside the dict.
    EXPECT_EQ(file.messages("en").size(), 1U);
    // These bytes open a binary property list, which is refused as a plist error.
    EXPECT_EQ(read_as(TargetFormat::ApplePlist, "bplist00").outcome.error().kind(), TarvelinError::Kind::Plist);
}

TEST(CatalogReader, LocalizationsPluralsAndSubstitutions) {
    const auto file = read_as(TargetFormat::AppleXcstrings, R"({
      "sourceLanguage": "en",
      "strings": {
        "Cancel": {"comment": "Button", "localizations": {
            "de": {"stringUnit": {"state": "translated", "value": "Abbrechen"}},
            "fr": {"stringUnit": {"state": "translated", "value": "Annuler"}}}},
        "Done": {},
        "%lld files": {"localizations": {
            "en": {"variations": {"plural": {
                "zero": {"stringUnit": {"value": "No files"}},
                "one": {"stringUnit": {"value": "%lld file"}},
                "other": {"stringUnit": {"value": "%lld files"}}}}},
            "de": {"variations": {"plural": {"one": {}}}, "stringUnit": {"value": "%lld Dateien"}},
            "not a locale!": {"stringUnit": {"value": "x"}}}},
        "%@: %lld": {"localizations": {"en": {"variations": {"plural": {
            "one": {"stringUnit": {"value": "%@: one"}}, "other": {"stringUnit": {"value": "%@: %lld"}}}}}}},
        "left": {"localizations": {"en": {"stringUnit": {"value": "You have %#@n@ left"},
            "substitutions": {"n": {"argNum": 1, "formatSpecifier": "lld", "variations": {"plural": {
                "one": {"stringUnit": {"value": "%arg item"}},
                "other": {"stringUnit": {"value": "%arg items"}}}}}}}}}
      }
    })",
                              std::nullopt, "Localizable.xcstrings");
    ASSERT_TRUE(file.outcome);
    EXPECT_EQ(file.outcome->declared_source_locale, "en");
    // There is no English localization here, so the key serves as the source text; the empty
    // "Done" entry works the same way.
    EXPECT_EQ(file.text("en", "Cancel"), "Cancel");
    EXPECT_EQ(file.messages("en").at("Cancel").comment, "Button");
    EXPECT_EQ(file.text("de", "Cancel"), "Abbrechen");
    EXPECT_EQ(file.text("fr", "Cancel"), "Annuler");
    EXPECT_EQ(file.text("en", "Done"), "Done");
    // As in a plural dictionary, "zero" is the count 0.
    EXPECT_EQ(file.text("en", "%lld files"),
              "{NUMBER $arg1 ? =0: No files | one: {NUMBER $arg1} file | other*: {NUMBER $arg1} files}");
    // The German plural has a "one" without any text, so the plain string unit is used.
    EXPECT_EQ(file.text("de", "%lld files"), "{NUMBER $arg1} Dateien");
    // The plural counts $arg2, the number, although a %@ comes before it.
    EXPECT_EQ(file.text("en", "%@: %lld"), "{NUMBER $arg2 ? one: {$arg1}: one | other*: {$arg1}: {NUMBER $arg2}}");
    // %arg stands for the substitution's own number, and the sentence around it is repeated in
    // each variant.
    EXPECT_EQ(file.text("en", "left"),
              "{NUMBER $n ? one: You have {NUMBER $n} item left | other*: You have {NUMBER $n} items left}");
    // The invalid locale costs one warning; the other localizations of that key are kept.
    ASSERT_EQ(file.diagnostics.size(), 1U);
    EXPECT_EQ(file.diagnostics[0].message, "skipping invalid locale 'not a locale!' in Localizable.xcstrings");
}

TEST(XclocReader, ReadsTheBundlesDocuments) {
    const test::TempDir folder;
    const Path bundle = folder / "de.xcloc";
    folder.write("de.xcloc/contents.json", R"({"developmentRegion": "en", "targetLocale": "de"})");
    folder.write("de.xcloc/Localized Contents/de.xliff", R"(<xliff version="1.2">
  <file original="App/en.lproj/Localizable.strings" source-language="en" target-language="de"><body>
    <trans-unit id="hello"><source>Hello</source><target>Hallo</target></trans-unit>
  </body></file></xliff>)");
    folder.write("de.xcloc/Source Contents/App/en.lproj/Localizable.strings", "\"x\" = \"y\";");
    // This document lies outside "Localized Contents", has an upper-case extension and names no
    // target language, yet its source text must be found.
    folder.write("de.xcloc/Notes/fr.XLF", R"(<xliff version="1.2"><file source-language="en"><body>
    <trans-unit id="other"><source>Other</source></trans-unit></body></file></xliff>)");
    // The text is empty because the bundle is a directory, read through its path.
    const auto file = read_as(TargetFormat::AppleXcloc, "", std::nullopt, bundle.string());
    ASSERT_TRUE(file.outcome);
    EXPECT_EQ(file.outcome->declared_source_locale, "en");
    EXPECT_EQ(file.text("de", "hello"), "Hallo");
    EXPECT_EQ(file.text("en", "hello"), "Hello");
    EXPECT_EQ(file.text("en", "other"), "Other");
    // The .strings file under "Source Contents" adds no messages; the XLIFF documents do.
    EXPECT_FALSE(file.messages("en").contains("x"));
}

} // namespace
} // namespace tarvelin
