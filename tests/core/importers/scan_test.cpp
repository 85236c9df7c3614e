/*
 * Checks which files a directory scan lists or leaves out, and which formats, locales and source
 * suggestions it derives from them. Most tests write a small tree into a temporary directory, run
 * scan_directory_for_imports on it, unwrap the result with must and compare the outcome; the
 * others pass text straight to the sniffers, without a file. Lists are compared element by
 * element, so the order in which the scan reports paths is tested as well. Some tests add a file
 * and scan the same folder again, so their writes and scans cannot be reordered.
 */
#include "core/importers/scan.h"

#include "core/importers/sniff.h"
#include "core/model/formats/android.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <tuple>

namespace tarvelin {
namespace {

using test::must;

// The pointer leads into scan.files, so it holds only while that ScanResult lives unchanged: keep
// the scan in a named variable and never pass a temporary. A path that was not listed, whether
// skipped or never seen, gives null.
const DiscoveredImportFile* find_file(const ScanResult& scan, std::string_view relative) {
    for (const DiscoveredImportFile& file : scan.files)
        if (file.relative_path == Path(relative))
            return &file;
    return nullptr;
}

// Keeps the order of the scan instead of sorting, so that comparing the result also checks the
// order. generic_string writes '/' on every platform, which lets the expected lists be plain
// literals.
std::vector<std::string> listed(const ScanResult& scan) {
    std::vector<std::string> paths;
    for (const DiscoveredImportFile& file : scan.files)
        paths.push_back(file.relative_path.generic_string());
    return paths;
}

TEST(Scan, WalksInOrderAndSkipsToolingFolders) {
    test::TempDir dir;
    // Written before a/en.ftl but expected after it, so the order of creation cannot pass for the
    // order of the scan.
    dir.write("b/de.ftl", "a = b\n");
    dir.write("a/en.ftl", "a = b\n");
    dir.write("build/en.ftl", "a = b\n");
    // Differs from the tooling folder "build" in case alone and must still be listed, so the
    // folder name is matched exactly. The pair needs a file system that tells the two names apart.
    dir.write("Build/fr.ftl", "a = b\n");
    dir.write("node_modules/x/en.ftl", "a = b\n");
    // A bundle is a folder that counts as one import: App.xcloc is listed itself, and the XLIFF
    // inside it must not appear as a second file.
    dir.write("App.xcloc/contents.json", R"({"developmentRegion":"en","targetLocale":"de"})");
    dir.write("App.xcloc/Localized Contents/de.xliff", "<xliff/>");
    dir.write("tarvelin.toml", "[project]\n");
    // Holds a string, as a file of messages would, and must be left out all the same, even in this
    // mixed case. numbers.toml has no string value and is left out too.
    dir.write("PyProject.toml", "name = \"x\"\n");
    dir.write("numbers.toml", "a = 1\n");
    dir.write("image.png", "\x89PNG");
    dir.write("ios/Localizable.strings", "\"a\" = \"b\";");
    // Shares its stem with Localizable.strings, so the pair is listed once, under the .strings
    // file. Alone.stringsdict has no such partner and is listed for itself.
    dir.write("ios/Localizable.stringsdict", "<plist/>");
    dir.write("ios/Alone.stringsdict", "<plist/>");
    const ScanResult scan = must(scan_directory_for_imports(dir.path()));
    EXPECT_EQ(listed(scan), (std::vector<std::string>{"App.xcloc", "Build/fr.ftl", "a/en.ftl", "b/de.ftl",
                                                      "ios/Alone.stringsdict", "ios/Localizable.strings"}));
    // App.xcloc comes first because upper-case letters sort before lower-case ones, which also
    // puts Build ahead of a.
    const DiscoveredImportFile& bundle = scan.files.front();
    EXPECT_EQ(bundle.format, TargetFormat::AppleXcloc);
    EXPECT_EQ(bundle.locales, (std::vector<std::string>{"en", "de"}));
    EXPECT_EQ(bundle.declared_source_locale, "en");
    // Locales are gathered in file order without duplicates: the bundle gives en and de,
    // Build/fr.ftl adds fr, and a/en.ftl and b/de.ftl add nothing new.
    EXPECT_EQ(scan.locales, (std::vector<std::string>{"en", "de", "fr"}));
    // The Apple files name no locale and would take the source locale, which the bundle holds already.
    EXPECT_EQ(scan.suggested_source_locale, std::nullopt);
}

// Catalogues without a template carry their source texts, which are a language of their own: English, most often.
TEST(Scan, TranslationsThatCarryTheirSourceTextsSuggestEnglish) {
    test::TempDir catalogues;
    catalogues.write("po/ar.po", "msgid \"\"\nmsgstr \"Language: ar\\n\"\n");
    catalogues.write("po/de.po", "msgid \"\"\nmsgstr \"Language: de\\n\"\n");
    // Neither catalogue is English, so the suggested locale need not be one of the locales found.
    const ScanResult scan = must(scan_directory_for_imports(catalogues.path()));
    EXPECT_EQ(scan.locales, (std::vector<std::string>{"ar", "de"}));
    EXPECT_EQ(scan.suggested_source_locale, "en");
    // With a template beside them, the template holds the source texts, in the source locale.
    catalogues.write("po/app.pot", "msgid \"\"\nmsgstr \"\"\n");
    EXPECT_EQ(must(scan_directory_for_imports(catalogues.path())).suggested_source_locale, "en");
    test::TempDir qt;
    // The root names a language but no sourcelanguage, so the source locale has to be inferred
    // here as well.
    qt.write("app_pl.ts", "<TS version=\"2.1\" language=\"pl\"></TS>");
    EXPECT_EQ(must(scan_directory_for_imports(qt.path())).suggested_source_locale, "en");
}

// Fluent's terms, references across a locale's files and nested selectors have no place in MessageFormat 2.
TEST(Scan, AFolderOfFluentFilesSuggestsFluentSources) {
    test::TempDir folder;
    folder.write("en-US/app.ftl", "-brand = Firefox\nabout = About { -brand }\n");
    folder.write("de/app.ftl", "about = Über { -brand }\n");
    EXPECT_EQ(must(scan_directory_for_imports(folder.path())).suggested_source_format, SourceFormat::Fluent);
    // One JSON file among the Fluent ones is enough to withdraw the suggestion, because the folder
    // is then no longer purely Fluent.
    folder.write("en-US/other.json", R"({"a": "b"})");
    EXPECT_EQ(must(scan_directory_for_imports(folder.path())).suggested_source_format, std::nullopt);
}

TEST(Scan, LinksAreNeitherFollowedNorListed) {
    test::TempDir dir;
    dir.write("a/en.ftl", "a = b\n");
    // Following this link would list en.ftl a second time, as b/en.ftl.
    std::filesystem::create_directory_symlink(dir / "a", dir / "b");
    std::filesystem::create_symlink(dir / "a/en.ftl", dir / "c.ftl");
    // A link whose target does not exist must not make the whole scan fail.
    std::filesystem::create_directory_symlink("/nonexistent", dir / "d");
    const ScanResult scan = must(scan_directory_for_imports(dir.path()));
    EXPECT_EQ(listed(scan), std::vector<std::string>{"a/en.ftl"});
    // A link that the user chose is followed.
    EXPECT_EQ(listed(must(scan_directory_for_imports(dir / "b"))), std::vector<std::string>{"en.ftl"});
}

TEST(Scan, ListsEverythingItLeavesOutWithTheReason) {
    test::TempDir dir;
    dir.write("en.ftl", "a = b\n");
    dir.write("image.png", "\x89PNG");
    // The byte 0xFF never occurs in valid UTF-8, so the file cannot be decoded although its name
    // and layout are those of a catalogue.
    dir.write("de.po", "msgid \"a\"\nmsgstr \"\xff\"\n");
    // 100,000 nested arrays must be turned down with an explanation instead of exhausting the
    // stack. list.json below gets the same reason without a detail, since it parses and merely
    // holds no messages.
    dir.write("deep/en.json", std::string(100'000, '[') + std::string(100'000, ']'));
    dir.write("list.json", "[1, 2]");
    dir.write("node_modules/x/en.ftl", "a = b\n");
    dir.write("tarvelin.toml", "[project]\n");
    std::filesystem::create_symlink(dir / "en.ftl", dir / "fr.ftl");
    const ScanResult scan = must(scan_directory_for_imports(dir.path()));
    EXPECT_EQ(listed(scan), std::vector<std::string>{"en.ftl"});
    // Records only whether a detail is present, so that its wording can change without breaking
    // this test.
    struct Row {
        std::string path;
        ScanSkip reason;
        bool detailed;
    };
    std::vector<Row> skipped;
    for (const SkippedImportPath& path : scan.skipped)
        skipped.push_back({path.relative_path.generic_string(), path.reason, !path.detail.empty()});
    // Gives Row a comparison without an operator of its own. The tuple holds references into its
    // argument, so it may only be used while that Row exists, as the vector elements below do.
    const auto row = [](const Row& row) { return std::tie(row.path, row.reason, row.detailed); };
    // Skipped paths come in sorted order too. A tooling folder is reported once, by its own name,
    // and the files inside it are not mentioned.
    const std::vector<Row> expected = {
        {"de.po", ScanSkip::Unreadable, true},
        {"deep/en.json", ScanSkip::NotRecognised, true},
        {"fr.ftl", ScanSkip::Link, false},
        {"image.png", ScanSkip::NotLocalization, false},
        {"list.json", ScanSkip::NotRecognised, false},
        {"node_modules", ScanSkip::ToolingFolder, false},
        {"tarvelin.toml", ScanSkip::Configuration, false},
    };
    // Has to stop the test on a mismatch, because the loop indexes skipped by the positions of
    // expected.
    ASSERT_EQ(skipped.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(row(skipped[i]), row(expected[i])) << expected[i].path;
}

TEST(Scan, LocalesFromHeadersAttributesAndPaths) {
    test::TempDir dir;
    // The header writes the locale with an underscore; the scan reports it with a hyphen, so pt_BR
    // becomes pt-BR.
    dir.write("po/x.po", "msgid \"\"\nmsgstr \"\"\n\"Language: pt_BR\\n\"\n");
    dir.write("po/messages.pot", "msgid \"\"\nmsgstr \"\"\n");
    // Only the target language counts as a locale of the file: sourcelanguage "en" must not show
    // up beside de-DE.
    dir.write("qt/app.ts", "<TS version=\"2.1\" sourcelanguage=\"en\" language=\"de_DE\"><context/></TS>");
    dir.write("values/strings.xml", "<resources/>");
    // Has the same content as values/strings.xml, so only the path can mark it as Compose
    // resources, while the folder suffix gives the locale.
    dir.write("composeApp/values-fr/strings.xml", "<resources/>");
    // The header row is found behind a comment and a blank line, and of its four columns only en
    // and de are locales.
    dir.write("table.csv", "# header\n\nkey,en,de,comment\n");
    dir.write("rc/app.rc", "stringtable\nbegin\nend\n");
    dir.write("dtd/de/app.dtd", "<!ENTITY a \"b\">");
    // The byte order mark in front of the brace must not keep the text from being recognised as
    // JSON.
    dir.write("bom.json", "\xEF\xBB\xBF{\"a\": \"b\"}");
    const ScanResult scan = must(scan_directory_for_imports(dir.path()));
    EXPECT_EQ(find_file(scan, "po/x.po")->locales, std::vector<std::string>{"pt-BR"});
    EXPECT_TRUE(find_file(scan, "po/messages.pot")->is_default_language);
    EXPECT_EQ(find_file(scan, "qt/app.ts")->locales, std::vector<std::string>{"de-DE"});
    EXPECT_EQ(find_file(scan, "qt/app.ts")->format, TargetFormat::QtTsContext);
    EXPECT_TRUE(find_file(scan, "values/strings.xml")->is_default_language);
    EXPECT_EQ(find_file(scan, "composeApp/values-fr/strings.xml")->format, TargetFormat::ComposeResources);
    EXPECT_EQ(find_file(scan, "composeApp/values-fr/strings.xml")->locales, std::vector<std::string>{"fr"});
    EXPECT_EQ(find_file(scan, "table.csv")->locales, (std::vector<std::string>{"en", "de"}));
    EXPECT_EQ(find_file(scan, "rc/app.rc")->format, TargetFormat::WindowsRc);
    EXPECT_EQ(find_file(scan, "dtd/de/app.dtd")->locales, std::vector<std::string>{"de"});
    ASSERT_NE(find_file(scan, "bom.json"), nullptr);
    EXPECT_EQ(find_file(scan, "bom.json")->format, TargetFormat::IcuV1);
}

TEST(Scan, FoldersAboveTheScannedOneAndSingleFiles) {
    test::TempDir dir;
    // "it" is a language code as well. It lies above the folder scanned below, so it must not
    // influence the locales found there.
    const Path en = dir.write("it/shop/en.json", R"({"a": "b"})");
    dir.write("it/shop/de.json", R"({"a": "c"})");
    const ScanResult shop = must(scan_directory_for_imports(dir / "it/shop"));
    ASSERT_EQ(shop.files.size(), 2U);
    EXPECT_EQ(shop.files[0].locales, std::vector<std::string>{"de"});
    EXPECT_EQ(shop.files[1].locales, std::vector<std::string>{"en"});
    // When the path is a file, nothing remains relative to it, so relative_path is empty and the
    // locale has to come from the file name: en, not it.
    const ScanResult single = must(scan_directory_for_imports(en));
    ASSERT_EQ(single.files.size(), 1U);
    EXPECT_TRUE(single.files[0].relative_path.empty());
    EXPECT_EQ(single.files[0].locales, std::vector<std::string>{"en"});
    const auto missing = scan_directory_for_imports(dir / "nowhere");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().full_text().find("import directory does not exist"), std::string::npos);
}

TEST(Scan, JsonDialects) {
    struct Row {
        std::string_view text;
        std::optional<TargetFormat> format;
    };
    using enum TargetFormat;
    // Plain texts fall back on the shape of the document: flat gives IcuV1, nested gives NextIntl.
    // Markup in the values moves them, so "Hi {{name}}" gives I18next when flat and
    // AngularTranslateJson when nested. A key such as files_other beside a mustache placeholder
    // points to I18next even when nested, while x_other without one stays NextIntl.
    const Row rows[] = {
        {R"({"a": {"message": "Hi", "description": "d"}, "_comment": "x"})", ChromeJson},
        {R"({"title": "Hi", "error": {"message": "x"}})", NextIntl},
        {R"({"a": {"defaultMessage": "Hi"}})", ReactIntlJson},
        {R"({"a": {"defaultMessage": "Hi", "description": "d", "id": "a"}})", ReactIntlJson},
        // Its reader would lose the plain string.
        {R"({"title": "Plain string", "x": {"defaultMessage": "Hello"}})", NextIntl},
        {R"({"a": {"one": "x", "other": "y"}, "b": "z"})", GoI18nJson},
        {R"({"a": {"one": "x", "other": "y"}, "b": {"c": "d"}})", NextIntl},
        {R"([{"id": "a", "translation": "b"}])", GoI18nJson},
        {R"([1, 2])", std::nullopt},
        {R"("text")", std::nullopt},
        {R"({"a": "b"})", IcuV1},
        {R"({"a": {"b": "c"}})", NextIntl},
        {R"({"a": "Hi {{name}}"})", I18next},
        {R"({"a": {"b": "Hi {{name}}"}})", AngularTranslateJson},
        // Only i18next formats a value by a formatter's name.
        {R"({"a": {"b": "{{size, bytes}} of {{total}}"}})", I18next},
        {R"({"a": {"b": "{{price, currency(USD)}}"}})", I18next},
        {R"({"a": {"b": "{{ x | number }}, {{y}}"}})", AngularTranslateJson},
        {R"({"a": "{n, plural, one {x} other {y}}"})", IcuV1},
        {R"({"a": "Hi {$name}"})", Mf2},
        {R"({"a": "car | cars"})", VueI18nJson},
        {R"({"n": {"count": "{0} posts|{0} post", "select_many": "Pick"}})", VueI18nJson},
        {R"({"files_one": "a file", "files_other": "{{count}} files"})", I18next},
        {R"({"gender": "x", "gender_other": "y {{n}}"})", I18next},
        {R"({"a": {"files_other": "{{count}} files"}})", I18next},
        {R"({"r": {"select_one": "One", "select_many": "Many", "x_other": "Other"}})", NextIntl},
        {R"({"_a.comment": "x", "a": "y"})", WindowsResjson},
        // The most particular rule wins where several would take the document.
        {R"({"sourceLanguage": "en", "strings": {}, "@@locale": "de"})", AppleXcstrings},
        {R"({"@@locale": "de", "a": "Hi {{name}}"})", FlutterArb},
        {R"({"a": "Hi :name|Hi all"})", LaravelJson},
        {R"({"a": {"b": "Hi :name"}})", NextIntl},
        {R"({"a": 1})", std::nullopt},
    };
    for (const Row& row : rows) {
        const auto sniffed = sniff_json(row.text);
        // Reduces both sides to an optional format, so a rejected text compares as nullopt and is
        // never dereferenced. The failing text is printed, since the rows have no names.
        EXPECT_EQ(sniffed ? std::optional(sniffed->format) : std::nullopt, row.format) << row.text;
    }
}

// Each byte of a text is looked at a bounded number of times, however many "{{" share one "}}".
TEST(Scan, MustacheCluesOfHostileTexts) {
    // Builds 500,000 bytes with no closing braces. A search that ran on to the end from every
    // opening would take some 25 billion steps, so a regression shows as a test that hardly ends.
    std::string opens;
    for (int i = 0; i < 100'000; ++i)
        opens += "{{x, ";
    EXPECT_TRUE(has_i18next_formatter(opens + "{{size, bytes}}"));
    EXPECT_TRUE(has_mustache_placeholder(opens + "{{n}}"));
    // The nearest opening turns the end into "{{x, }}", which has a comma but no formatter name
    // after it.
    EXPECT_FALSE(has_i18next_formatter(opens + "}}"));
}

// A file of plain texts could be of any dialect: the catalogue's other files in the folder tell which it is.
TEST(Scan, AFileThatCouldBeAnyDialectTakesTheFormatOfItsCatalogue) {
    test::TempDir folder;
    folder.write("en/translation.json", R"({"title": "Shop", "cart": {"empty": "Nothing here"}})");
    // The only text with a clue: "{{count, number}}" marks I18next, and en/translation.json, which
    // would be NextIntl by itself, follows it.
    folder.write("de/translation.json", R"({"title": "Laden", "cart": {"empty": "{{count, number}} Artikel"}})");
    folder.write("en/other.json", R"({"a": "b"})");
    const ScanResult scan = must(scan_directory_for_imports(folder.path()));
    EXPECT_EQ(find_file(scan, "en/translation.json")->format, TargetFormat::I18next);
    EXPECT_EQ(find_file(scan, "de/translation.json")->format, TargetFormat::I18next);
    // Sharing the folder en is not enough: other.json belongs to a different catalogue and keeps
    // the format that its own text gives.
    EXPECT_EQ(find_file(scan, "en/other.json")->format, TargetFormat::IcuV1);
}

TEST(Scan, YamlDialects) {
    struct Row {
        std::string_view text;
        TargetFormat format;
        std::vector<std::string> locales;
    };
    using enum TargetFormat;
    // When every top-level key is a locale, the file is RubyI18n; a single other key such as app
    // makes it plain Yaml without locales. A "%{name}" placeholder outweighs that, and then only
    // the keys that are locales are reported.
    const Row rows[] = {
        {"en:\n  a: x\nde:\n  a: y\n", RubyI18n, {"en", "de"}},
        {"en:\n  a: x\napp:\n  a: y\nde:\n  a: z\n", Yaml, {}},
        {"app:\n  a: x\nen:\n  a: Hi %{name}\n", RubyI18n, {"en"}},
        {"app: Hi %{name}\n", RubyI18n, {}},
        {"a: car | cars\nb: x\n", VueI18nYaml, {}},
    };
    for (const Row& row : rows) {
        const auto sniffed = sniff_yaml(row.text);
        ASSERT_TRUE(sniffed) << row.text;
        EXPECT_EQ(sniffed->format, row.format) << row.text;
        EXPECT_EQ(sniffed->locales, row.locales) << row.text;
    }
}

TEST(Scan, XmlAttributesAndOtherSniffs) {
    // sourcelanguage comes first and ends in the name sought, so matching part of a name would
    // return "en". The blanks around the value are trimmed.
    EXPECT_EQ(extract_xml_attr(R"(<TS sourcelanguage="en" language=" de ">)", "language"), "de");
    EXPECT_EQ(extract_xml_attr(R"(<TS language="">)", "language"), std::nullopt);
    // The elements are never closed: opening tags are enough for sniffing.
    const auto xliff = sniff_xliff(R"(<xliff version="1.2"><file source-language="en" target-language="de">)");
    ASSERT_TRUE(xliff);
    EXPECT_EQ(xliff->format, TargetFormat::XliffV1);
    EXPECT_EQ(xliff->locales, (std::vector<std::string>{"en", "de"}));
    EXPECT_EQ(sniff_xliff(R"(<xliff version="2.0" srcLang="en">)")->format, TargetFormat::XliffV2);
    // Neither column is a locale, so nothing marks the table as translations.
    EXPECT_FALSE(sniff_tabular("key,comment\n", ',', TargetFormat::Csv));
    EXPECT_TRUE(has_mustache_placeholder("{{{x}} {{y}}"));
    EXPECT_FALSE(has_mustache_placeholder("{{}} {{"));
}

// A folder for one device configuration overrides the language's texts only there: taken for the language, its
// strings would replace the default ones.
TEST(Scan, AndroidConfigurationFoldersAreLeftOutAndLocaleFoldersKept) {
    test::TempDir dir;
    // A folder counts as a locale when its qualifiers name just a language, with a region or
    // script if need be. values-de-land and values-b+es+419-v21 name a language too, but their
    // further qualifier makes them overrides.
    for (const std::string_view folder : {"values", "values-de", "values-pt-rBR", "values-b+sr+Latn", "values-v29",
                                          "values-night", "values-de-land", "values-b+es+419-v21"})
        dir.write(fmt::format("res/{}/strings.xml", folder), "<resources><string name=\"a\">b</string></resources>");
    const ScanResult scan = must(scan_directory_for_imports(dir.path()));
    // Paths are ordered by component, so "values" precedes "values-de" as its prefix. Comparing
    // whole strings would reverse them, because '-' sorts before '/'.
    EXPECT_EQ(listed(scan), (std::vector<std::string>{"res/values/strings.xml", "res/values-b+sr+Latn/strings.xml",
                                                      "res/values-de/strings.xml", "res/values-pt-rBR/strings.xml"}));
    std::vector<std::string> overrides;
    for (const SkippedImportPath& skipped : scan.skipped)
        if (skipped.reason == ScanSkip::ConfigurationOverride)
            overrides.push_back(skipped.relative_path.generic_string());
    EXPECT_EQ(overrides,
              (std::vector<std::string>{"res/values-b+es+419-v21/strings.xml", "res/values-de-land/strings.xml",
                                        "res/values-night/strings.xml", "res/values-v29/strings.xml"}));
}

TEST(Scan, XmlFilesAreToldApartByTheirRootElement) {
    using enum TargetFormat;
    // Each text that mentions a second format does so where it must not count: in a comment, a
    // namespace, a nested element or escaped text. A declaration, byte order mark or DOCTYPE
    // before the root is passed over.
    const std::pair<std::string_view, std::optional<TargetFormat>> cases[] = {
        // Android's own placeholder markup, in most Android projects.
        {R"(<?xml version="1.0" encoding="utf-8"?>
<!-- <xliff> in a comment -->
<resources xmlns:xliff="urn:oasis:names:tc:xliff:document:1.2">
  <string name="hi">Hi <xliff:g id="name">%1$s</xliff:g></string>
</resources>)",
         AndroidXml},
        {"\xEF\xBB\xBF<!DOCTYPE resources [<!ENTITY app \"App\">]>\n<resources><string "
         "name=\"a\">&app;</string></resources>",
         AndroidXml},
        {R"(<xliff version="1.2"><file source-language="en"><body/></file></xliff>)", XliffV1},
        {R"(<?xml version="1.0"?><WixLocalization Culture="de-de"/>)", WixWxl},
        {R"(<ResourceDictionary><s:String x:Key="a">&lt;resources</s:String></ResourceDictionary>)", WpfXaml},
        {R"(<manifest><resources/></manifest>)", std::nullopt},
        {"plain text <resources>", std::nullopt},
    };
    for (const auto& [text, format] : cases) {
        // Every text gets the same Android path, so the path cannot be what decides: the manifest
        // is rejected in spite of it.
        const auto sniffed = sniff_xml_file(text, Path("res/values/strings.xml"));
        EXPECT_EQ(sniffed ? std::optional(sniffed->format) : std::nullopt, format) << text;
    }
}

} // namespace
} // namespace tarvelin
