/*
 * Compiles small catalogs to the Apple formats and compares the produced files and warnings with
 * exact text. The catalogs are built from Fluent or MF2 sources, with English as the source
 * language in those spelled out here. The cases concentrate on where formats differ: plurals,
 * argument types, comments, escaping, and messages that exist in only one language.
 */
#include "base/json.h"
#include "support/projects/awkward_project.h"
#include "support/results.h"

#include <fmt/format.h>

namespace tarvelin::test {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

/// German has a plain text for an English plural, a comment that English lacks and a key of its own.
ProjectCatalog small_catalog() {
    // The texts also carry characters that need care in the outputs: an ampersand, a percent sign,
    // double quotes, and a comment containing the end mark of a C comment.
    return catalog_of(SourceFormat::Fluent, {{"en", "n = {$n ->\n [0] None\n *[other] {$n} & more\n}\nlost = Lost\n"},
                                             {"de", "extra = \"Hier\"\n# a */ b\nn = {$n} zu 5%\n"}});
}

// German gets no stringsdict because its text for n has no plural.
TEST(AppleStrings, PutsPluralsIntoAStringsdict) {
    const Compiled result = compile(small_catalog(), TargetFormat::AppleStrings);
    EXPECT_THAT(result.paths(), ElementsAre("en.lproj/Localizable.strings", "en.lproj/Localizable.stringsdict",
                                            "de.lproj/Localizable.strings"));
    // The comment's end mark is split by a space so that it cannot close the comment early. The
    // percent sign is doubled because the text is used as a format string, where a single one
    // would start a placeholder.
    EXPECT_EQ(result.text("de.lproj/Localizable.strings"), "/* " + std::string(kHeader) + R"( */

"extra" = "\"Hier\"";

/* a * / b */
"n" = "%lld zu 5%%";

)");
    // English needs the categories one and other, but the source only has [0] and the default. The
    // default text therefore fills both, and the [0] branch is dropped with the warning checked
    // below.
    EXPECT_EQ(result.text("en.lproj/Localizable.stringsdict"), R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<!-- )" + std::string(kHeader) + R"( -->
<plist version="1.0">
<dict>
	<key>n</key>
	<dict>
		<key>NSStringLocalizedFormatKey</key>
		<string>%#@value@</string>
		<key>value</key>
		<dict>
			<key>NSStringFormatSpecTypeKey</key>
			<string>NSStringPluralRuleType</string>
			<key>NSStringFormatValueTypeKey</key>
			<string>lld</string>
			<key>one</key>
			<string>%lld &amp; more</string>
			<key>other</key>
			<string>%lld &amp; more</string>
		</dict>
	</dict>
</dict>
</plist>)");
    EXPECT_THAT(result.warnings(WarningCode::UnsupportedExactNumericSelector), ElementsAre(HasSubstr("'[0]' in 'n'")));
}

// German n formats nothing, yet keeps %1$lld from the English text, including its position. German
// x does format a number but stays %@, because English passes it plain.
TEST(AppleStrings, ArgumentsKeepTheTypeThatTheSourceGivesThem) {
    // The app passes the same arguments in every language: a number where the source formats one, else an object.
    const auto catalog = catalog_of(SourceFormat::Fluent, {{"en", "n = { NUMBER($n) } items ({ $n })\nx = { $x }\n"},
                                                           {"de", "n = { $n } Artikel\nx = { NUMBER($x) }\n"}});
    const Compiled result = compile(catalog, TargetFormat::AppleStrings);
    // The raw string needs the delimiter x, since its text contains a closing parenthesis followed
    // by a quote.
    EXPECT_THAT(result.text("en.lproj/Localizable.strings"), HasSubstr(R"x("n" = "%1$lld items (%1$lld)";)x"));
    EXPECT_THAT(result.text("de.lproj/Localizable.strings"),
                AllOf(HasSubstr(R"("n" = "%1$lld Artikel";)"), HasSubstr(R"("x" = "%@";)")));
}

TEST(ApplePlist, NumbersOtherFunctionsAndReportsWhatItLoses) {
    // English uses two different arguments, so their placeholders are numbered. German is empty
    // and must still yield a well-formed file with an empty dictionary.
    const auto catalog =
        catalog_of(SourceFormat::Mf2, {{"en", "# c\nm = {$d :date} {$n :number style=percent}"}, {"de", ""}});
    const Compiled result = compile(catalog, TargetFormat::ApplePlist);
    EXPECT_THAT(result.text("en.lproj/Localizable.plist"), HasSubstr("<string>%1$@ %2$lld</string>"));
    EXPECT_THAT(result.text("de.lproj/Localizable.plist"), EndsWith("<plist version=\"1.0\">\n<dict/>\n</plist>"));
    // The date becomes a plain object placeholder and the percent style is lost, so each gets its
    // own warning.
    EXPECT_THAT(result.warnings(WarningCode::LossyFunctionCall),
                ElementsAre(HasSubstr("':date' in 'm'"), HasSubstr(":number options in 'm'")));
    EXPECT_THAT(result.warnings(WarningCode::UnsupportedComment),
                ElementsAre("translator comment on 'm' cannot be preserved in Apple Property List (.plist)"));
}

TEST(AppleXcstrings, HoldsEveryLocaleInOneFile) {
    ProjectCatalog catalog = small_catalog();
    // Leaves n as the only key, present in both languages, which keeps the expected text short.
    // Its comment comes from German, as English has none, and needs no splitting inside JSON.
    catalog.locales[0].messages.erase("lost");
    catalog.locales[1].messages.erase("extra");
    EXPECT_EQ(compile(catalog, TargetFormat::AppleXcstrings).text("Localizable.xcstrings"), R"({
  "$comment": ")" + std::string(kHeader) + R"(",
  "sourceLanguage": "en",
  "strings": {
    "n": {
      "comment": "a */ b",
      "extractionState": "manual",
      "localizations": {
        "en": {
          "variations": {
            "plural": {
              "one": {
                "stringUnit": {
                  "state": "translated",
                  "value": "%lld & more"
                }
              },
              "other": {
                "stringUnit": {
                  "state": "translated",
                  "value": "%lld & more"
                }
              }
            }
          }
        },
        "de": {
          "stringUnit": {
            "state": "translated",
            "value": "%lld zu 5%%"
          }
        }
      }
    }
  },
  "version": "1.0"
}
)");
    // With no messages the object must be printed as {} on one line, not opened and closed around
    // nothing.
    EXPECT_THAT(compile(mf2_catalog(""), TargetFormat::AppleXcstrings).text("Localizable.xcstrings"),
                HasSubstr("\"strings\": {},\n"));
}

TEST(AppleXcstrings, TakesAKeysCommentFromTheFirstLocaleThatHasOne) {
    const auto catalog = catalog_of(SourceFormat::Fluent,
                                    {{"en", "a = A\n"}, {"de", "# from de\na = A\n"}, {"fr", "# from fr\na = A\n"}});
    const std::string text = compile(catalog, TargetFormat::AppleXcstrings).text("Localizable.xcstrings");
    EXPECT_THAT(text, HasSubstr("\"a\": {\n      \"comment\": \"from de\",\n"));
    EXPECT_THAT(text, Not(HasSubstr("from fr")));
}

// The 8,000 long texts of 1,200 letters alone make 9,600,000 bytes, just above the 9,437,184 that
// the size check demands. Shrinking either number could stop the test from reaching the split
// printing.
TEST(AppleXcstrings, PrintsTheRecordsOfALargeCatalogInPiecesThatJoinAsOne) {
    // Some ten megabytes, so that runs of its records are printed apart in several waves, with a plural and comments
    // among them.
    std::string en = "n = {$n ->\n [one] One\n *[other] {$n} more\n}\n";
    std::string de;
    const std::string words(1200, 'w');
    for (int i = 0; i < 4000; ++i) {
        en += fmt::format("k{} = {} {}\n", i, words, i);
        de += fmt::format("# of {}\nk{} = {} \"{}\"\n", i, i, words, i);
    }
    const std::string text =
        compile(catalog_of(SourceFormat::Fluent, {{"en", en}, {"de", de}}), TargetFormat::AppleXcstrings)
            .text("Localizable.xcstrings");
    ASSERT_GT(text.size(), std::size_t{9} << 20);
    // Parsing the output and printing it again in one go must give the same bytes, so a missing
    // comma or wrong indent where two pieces meet would show. The final line break is added by
    // hand because the printer leaves it out.
    EXPECT_EQ(text, to_pretty_json(must(parse_json(text))) + "\n");
}

// English, the source, gets no bundle beside the German one.
TEST(AppleXcloc, WritesABundleForEachTranslation) {
    const Compiled result = compile(small_catalog(), TargetFormat::AppleXcloc);
    EXPECT_THAT(result.paths(), ElementsAre("de.xcloc/contents.json", "de.xcloc/Localized Contents/de.xliff"));
    EXPECT_THAT(result.text("de.xcloc/contents.json"), EndsWith(R"(EDIT",
  "developmentRegion": "en",
  "project": "apple_xcloc",
  "targetLocale": "de",
  "toolInfo": {
    "toolBuildNumber": "0.1.0",
    "toolID": "app.tarvelin",
    "toolName": "Tarvelin",
    "toolVersion": "0.1.0"
  },
  "version": "1.0"
}
)"));
    // Units follow the source messages first, then the German key. Lost has no target because
    // German lacks it, while extra has an empty source because English does. The plural n appears
    // with its default text as the source.
    EXPECT_THAT(result.text("de.xcloc/Localized Contents/de.xliff"), HasSubstr(R"(<body>
      <trans-unit id="n" xml:space="preserve">
        <source>%lld &amp; more</source>
        <target>%lld zu 5%%</target>
        <note>a */ b</note>
      </trans-unit>
      <trans-unit id="lost" xml:space="preserve">
        <source>Lost</source>
      </trans-unit>
      <trans-unit id="extra" xml:space="preserve">
        <source></source>
        <target>&quot;Hier&quot;</target>
      </trans-unit>
    </body>)"));

    // Here a bundle for en is written, with the message's own text as the target.
    EXPECT_THAT(compile(mf2_catalog("m = x"), TargetFormat::AppleXcloc).text("en.xcloc/Localized Contents/en.xliff"),
                HasSubstr("<target>x</target>"));
}

} // namespace
} // namespace tarvelin::test
