/*
 * Checks that a reader which cannot take an entry reports it in exactly one warning and still
 * imports what stands beside it. Each row of kSkipped is a small file with a good entry and a bad
 * one; the parameterised test reads it in the row's format with "en" as the locale, then compares
 * the warnings, the text of the good entry and the number of messages. A new case needs only a new
 * row, as the test's name is taken from it.
 */
#include "core/importers/readers.h"

#include "reading.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// A reader never drops an entry that holds or may hold text without a warning that names it.

namespace tarvelin {
namespace {

// An aggregate whose trailing members have defaults, so a row spells out only what differs.
// Initialisation goes by position: a row that sets path must repeat kept_key and kept_text first,
// as the xcstrings row does with "kept" and "Hi". The views point at string literals, which
// outlive every test.
struct Skipped {
    std::string_view name;
    TargetFormat format;
    std::string_view text;
    /// The one warning the file gives.
    std::string_view warning;
    /// What still imports beside it, in the locale "en".
    std::string_view kept_key = "kept";
    // The message as it stands after conversion, not as the file writes it: the stringsdict row
    // expects "{NUMBER $n ? other*: Hi}" for a plural rule whose only form is Hi.
    std::string_view kept_text = "Hi";
    // Can affect the keys: in the PHP rows the file name's stem becomes a prefix, so kept in
    // messages.txt imports as messages.kept.
    std::string_view path = "messages.txt";
    // Counts the messages in "en" only. The xcstrings row expects 2, because just the German
    // variation of tap is dropped and its key still counts as a message in the source language.
    std::size_t messages = 1;
};

// Where the entry has a name, the warning gives it in full, with nested keys joined by dots, as in
// menu.items or en.days. Where it has none, a position stands in if the warning gives one, counted
// from 1 with headers included: in the CSV row the header is row 1 and kept row 2, so ",lost" is
// row 3. The warnings are compared literally, so rewording one in a reader means changing its rows
// here.
const Skipped kSkipped[] = {
    {"xcstrings_device_variation", TargetFormat::AppleXcstrings,
     R"({"sourceLanguage": "en", "strings": {"kept": {"localizations": {"en": {"stringUnit": {"value": "Hi"}}}},
         "tap": {"localizations": {"de": {"variations": {"device": {"iphone": {"stringUnit": {"value": "Tippen"}}}}}}}}})",
     "entry 'tap' varies in 'de' by other than plural forms and was skipped", "kept", "Hi", "Localizable.xcstrings", 2},
    {"i18next_number", TargetFormat::I18next, R"({"kept": "Hi", "count": 5})",
     "entry 'count' holds a number rather than text and was skipped"},
    {"vue_array", TargetFormat::VueI18nJson, R"({"kept": "Hi", "days": ["Mo", "Tu"]})",
     "entry 'days' holds an array rather than text and was skipped"},
    {"angular_nested_array", TargetFormat::AngularTranslateJson, R"({"kept": "Hi", "menu": {"items": ["a"]}})",
     "entry 'menu.items' holds an array rather than text and was skipped"},
    {"arb_boolean", TargetFormat::FlutterArb, R"({"kept": "Hi", "@kept": {}, "flag": true})",
     "entry 'flag' holds a boolean rather than text and was skipped"},
    {"resjson_number", TargetFormat::WindowsResjson, R"({"kept": "Hi", "_kept.comment": "c", "n": 1})",
     "entry 'n' holds a number rather than text and was skipped"},
    {"laravel_number", TargetFormat::LaravelJson, R"({"kept": "Hi", "n": 2})",
     "entry 'n' holds a number rather than text and was skipped"},
    {"go_i18n_formless", TargetFormat::GoI18nJson, R"({"kept": "Hi", "empty": {"description": "d"}})",
     "entry 'empty' has neither a translation nor a plural form and was skipped"},
    {"go_i18n_without_id", TargetFormat::GoI18nJson, R"([{"id": "kept", "translation": "Hi"}, {"translation": "x"}])",
     "an entry has no string \"id\" and was skipped"},
    {"toml_number", TargetFormat::Toml, "kept = \"Hi\"\ncount = 3\n",
     "entry 'count' holds a number rather than text and was skipped"},
    {"go_i18n_toml_formless", TargetFormat::GoI18nToml, "kept = \"Hi\"\n[empty]\ndescription = \"d\"\n",
     "entry 'empty' has no plural form and was skipped"},
    {"php_constant", TargetFormat::PhpArray, "<?php return ['kept' => 'Hi', 'title' => APP_NAME];",
     "entry 'title' has a value that is no string and was skipped", "messages.kept"},
    {"php_list", TargetFormat::PhpArray, "<?php return ['kept' => 'Hi', 'days' => ['Mo', 'Tu']];",
     "entry 'days' is a list and was skipped", "messages.kept"},
    {"yaml_list", TargetFormat::Yaml, "kept: Hi\ndays:\n  - Mo\n  - Tu\n", "entry 'days' is a list and was skipped"},
    {"ruby_list_beside_its_key", TargetFormat::RubyI18n, "en:\n  kept: Hi\n  days:\n  - Mo\n  - Tu\n",
     "entry 'en.days' is a list and was skipped"},
    // A quote that never closes takes no line after it: those are read as they stand.
    {"yaml_unclosed", TargetFormat::Yaml, "lost: \"Hi\nkept: Hi\n", "entry 'lost' is not closed and was skipped"},
    {"ruby_unclosed_below_its_key", TargetFormat::RubyI18n, "en:\n  kept: Hi\n  lost:\n    'Hi\n",
     "entry 'en.lost' is not closed and was skipped"},
    {"vue_yaml_unclosed_escape", TargetFormat::VueI18nYaml, "lost: \"Hi \\\"\\\nkept: Hi\n",
     "entry 'lost' is not closed and was skipped"},
    {"neon_alias", TargetFormat::NetteNeon, "kept: &k Hi\ncopy: *k\n", "entry 'copy' is an alias and was skipped"},
    {"vue_yaml_bare_line", TargetFormat::VueI18nYaml, "kept: Hi\njust some words\n",
     "the entry on line 2 is not a key with a value and was skipped"},
    {"csv_without_key", TargetFormat::Csv, "key,en\nkept,Hi\n,lost\n", "an entry in row 3 has no key and was skipped"},
    {"properties_without_key", TargetFormat::JavaProperties, "kept=Hi\n=lost\n",
     "the entry on line 2 has no key and was skipped"},
    {"rc_without_identifier", TargetFormat::WindowsRc, "STRINGTABLE\nBEGIN\n  kept \"Hi\"\n  \"lost\"\nEND\n",
     "the entry on line 4 has no identifier and was skipped"},
    {"dtd_unquoted", TargetFormat::MozillaDtd, "<!ENTITY kept \"Hi\">\n<!ENTITY lost Hi>\n",
     "entry 'lost' has no quoted value and was skipped"},
    {"dtd_unclosed", TargetFormat::MozillaDtd, "<!ENTITY kept \"Hi\">\n<!ENTITY lost \"Hi>\n",
     "entry 'lost' is not closed and was skipped"},
    {"strings_without_value", TargetFormat::AppleStrings, "\"kept\" = \"Hi\";\n\"lost\" = Hi;\n",
     "entry 'lost' has no quoted value after '=' and was skipped"},
    {"plist_integer", TargetFormat::ApplePlist,
     "<plist><dict><key>kept</key><string>Hi</string><key>n</key><integer>3</integer></dict></plist>",
     "entry 'n' holds <integer> rather than text and was skipped"},
    {"stringsdict_string", TargetFormat::AppleStrings,
     "<plist><dict><key>kept</key><dict><key>NSStringLocalizedFormatKey</key><string>%#@n@</string><key>n</key>"
     "<dict><key>other</key><string>Hi</string></dict></dict><key>lost</key><string>Hi</string></dict></plist>",
     "entry 'lost' holds <string> rather than a plural rule and was skipped", "kept", "{NUMBER $n ? other*: Hi}",
     "Localizable.stringsdict"},
    {"android_string_array", TargetFormat::AndroidXml,
     "<resources><string name=\"kept\">Hi</string><string-array name=\"days\"><item>Mo</item></string-array>"
     "</resources>",
     "entry 'days' is a string array and was skipped"},
    {"android_without_name", TargetFormat::AndroidXml,
     "<resources>\n<string name=\"kept\">Hi</string>\n<string>lost</string>\n</resources>",
     "the entry on line 3 is a <string> without \"name\" and was skipped"},
    {"xliff_without_id", TargetFormat::XliffV1,
     "<xliff><file target-language=\"en\"><body><trans-unit id=\"kept\"><target>Hi</target></trans-unit>\n"
     "<trans-unit><target>lost</target></trans-unit></body></file></xliff>",
     "the entry on line 2 is a <trans-unit> without \"id\" and was skipped"},
    {"resx_without_name", TargetFormat::DotnetResx,
     "<root><data name=\"kept\"><value>Hi</value></data><data><value>lost</value></data></root>",
     "the entry on line 1 is a <data> without \"name\" and was skipped"},
    {"wix_without_id", TargetFormat::WixWxl,
     "<WixLocalization><String Id=\"kept\">Hi</String><String Value=\"lost\"/></WixLocalization>",
     "the entry on line 1 is a <String> without \"Id\" and was skipped"},
    {"xaml_without_key", TargetFormat::WpfXaml,
     "<ResourceDictionary xmlns:x=\"x\"><x:String x:Key=\"kept\">Hi</x:String><x:String>lost</x:String>"
     "</ResourceDictionary>",
     "the entry on line 1 is a <x:String> without \"x:Key\" and was skipped"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Skipped.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Skipped& row, std::ostream* out) {
    *out << row.name;
}

// Holds no state; it only ties the parameter type to the test below.
class SkippedEntries : public testing::TestWithParam<Skipped> {};

TEST_P(SkippedEntries, AreNamedAndTheRestImports) {
    const Skipped& row = GetParam();
    // The format is given, not sniffed, so a failure here points to the reader and not to
    // detection.
    const auto file = test::read_as(row.format, row.text, "en", std::string(row.path));
    // A bad entry must not fail the whole file. Without an outcome the checks below would have
    // nothing to look at, so the test stops here.
    ASSERT_TRUE(file.outcome) << file.outcome.error().text();
    std::vector<std::string> warnings;
    // Takes every diagnostic, whatever its kind, so an unexpected extra one fails the comparison
    // just as a missing one does.
    for (const CompilerDiagnostic& diagnostic : file.diagnostics)
        warnings.push_back(diagnostic.message);
    EXPECT_EQ(warnings, std::vector<std::string>{std::string(row.warning)});
    EXPECT_EQ(file.text("en", row.kept_key), row.kept_text);
    // Catches an entry that is reported as skipped and yet imported, for instance as an empty
    // message, which the two checks above would let through.
    EXPECT_EQ(file.messages("en").size(), row.messages);
}

// GoogleTest requires these names to be unique within the suite and to consist of letters, digits
// and underscores, so a row's name cannot contain a hyphen or a space.
INSTANTIATE_TEST_SUITE_P(Readers, SkippedEntries, testing::ValuesIn(kSkipped),
                         [](const testing::TestParamInfo<Skipped>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tarvelin
