/*
 * Checks the PHP array, Laravel JSON, YAML, Ruby i18n and Vue YAML readers and the Laravel pattern
 * parser. The reader tests pass a text through read_as and compare ids, comments and patterns, the
 * patterns in a short notation. One test makes a round trip instead: it compiles messages to
 * Laravel files, imports them and compiles again, taking its languages from an installed Laravel.
 */
#include "core/importers/php_yaml.h"

#include "base/files.h"
#include "base/text.h"
#include "core/importers/import.h"
#include "support/environment.h"
#include "support/projects/catalogs.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include "pattern_notation.h"
#include "reading.h"

#include <gtest/gtest.h>

namespace tarvelin {
namespace {

using test::notation;

// One message with all six CLDR plural categories. Each variant carries its own category name, so
// a form read back into the wrong place changes the text.
const std::string kAllForms = "m = .input {$count :number} .match $count zero {{zero {$count}}} one {{one {$count}}} "
                              "two {{two {$count}}} few {{few {$count}}} many {{many {$count}}} * {{other {$count}}}";
using test::read_as;

TEST(PhpArrayReader, ReadsALaravelLanguageFile) {
    // The path lang/en/auth.php gives the ids their prefix auth, and a nested array adds its key,
    // as in auth.nested.Key. Without a path the prefix is messages.
    const auto file = read_as(TargetFormat::PhpArray, R"php(<?php

use App\Support\Brand;

return [
    /*
    |--------------------------------------------------------------------------
    | Authentication Language Lines
    |--------------------------------------------------------------------------
    */

    // Shown after a failed login
    'failed' => 'These credentials do not match our records.',
    'throttle' => "Too many attempts.\nTry again in :seconds seconds.",
    'single' => 'It\'s a \n literal',
    0 => 'listed',
    'call' => __('skipped'),
    'apples' => '{0} There are none|{1} There is one|[2,*] There are :count',
    'joined' => 'Hi ' . APP_NAME . ', welcome' . PHP_EOL . 'again',
    'static' => 'Made by ' . Brand::NAME,
    'nested' => array(
        # Inner comment
        'Key' => 'Value for :Name',
    ),
    'after' => 'still read', // belongs to the next entry
    'last' => 'x',
];
)php",
                              "en", "lang/en/auth.php");
    ASSERT_TRUE(file.outcome);
    const MessageMap& messages = file.messages("en");
    // Eleven leaf entries go in, the nested one counted, and nine messages come out. The function
    // call under call is one of the two left out, and it does not stop the reading.
    EXPECT_EQ(messages.size(), 9U);
    // Every comment since the previous entry, the banner too.
    EXPECT_EQ(messages.at("auth.failed").comment,
              "|------------------------------------------------------------------------"
              "--\n    | Authentication Language Lines\n    |------------------------"
              "--------------------------------------------------\nShown after a failed "
              "login");
    EXPECT_EQ(file.text("en", "auth.throttle"), "Too many attempts.\nTry again in {$seconds} seconds.");
    // Quotes matter as in PHP: single quotes keep \n as a backslash and an n, while the double
    // quotes above turn it into a line break.
    EXPECT_EQ(file.text("en", "auth.single"), "It's a \\n literal");
    // Exact counts become number keys, and the open range [2,*] becomes the default other, as it
    // takes all that is left.
    EXPECT_EQ(file.text("en", "auth.apples"),
              "{$count ? =0: There are none | =1: There is one | other*: There are {$count}}");
    // The concatenation becomes one pattern. PHP_EOL is resolved to a line break, while the
    // constant APP_NAME stays as a variable.
    EXPECT_EQ(file.text("en", "auth.joined"), "Hi {$APP_NAME}, welcome\nagain");
    EXPECT_EQ(file.text("en", "auth.static"), "Made by {$NAME}");
    EXPECT_EQ(file.text("en", "auth.nested.Key"), "Value for {$Name}");
    EXPECT_EQ(messages.at("auth.nested.Key").comment, "Inner comment");
    // This comment stands on the line of the entry after, behind its comma, and so counts for
    // last.
    EXPECT_EQ(messages.at("auth.last").comment, "belongs to the next entry");
    EXPECT_FALSE(messages.contains("auth.call"));
}

TEST(PhpArrayReader, NeedsAReturnedArray) {
    EXPECT_TRUE(read_as(TargetFormat::PhpArray, "<?php $x = ['a' => 'b'];").messages("en").empty());
    // PHP keywords ignore case, and array() is the long form of the square brackets.
    EXPECT_EQ(read_as(TargetFormat::PhpArray, "<?php RETURN Array('a' => 'x');").text("en", "messages.a"), "x");
    EXPECT_TRUE(read_as(TargetFormat::PhpArray, "<?php return ['a' => 'x'];", "bogus locale").stem.empty());
}

TEST(LaravelPattern, FormsAndParameters) {
    // A number in braces or a range names its counts; a bare form takes the plural category at its
    // place. In the Arabic row {0} stands first, where zero would, so the five forms after it run
    // from one to other. Without a form for other, the last key carries the star, as in =1* and
    // many*.
    const struct {
        std::string_view text;
        std::string_view locale;
        std::string_view expected;
    } cases[] = {
        {":count apple|:count apples", "en", "{$count ? one: {$count} apple | other*: {$count} apples}"},
        {"{0} none|{1} one", "en", "{$count ? =0: none | =1*: one}"},
        // Forms without a count are the ones Laravel's index shows at their places: English shows two.
        {"a|b|c|:count d", "en", "{$count ? one: a | other*: b}"},
        {"jeden|:count kilka|:count wiele", "pl",
         "{$count ? one: jeden | few: {$count} kilka | many*: {$count} wiele}"},
        {"{0} none|:count one|:count two|few|many|other", "ar",
         "{$count ? =0: none | one: {$count} one | two: {$count} two | few: few | many: many | other*: other}"},
        // Turkish is one of the languages whose index always shows the first.
        {":count elma|:count elmalar", "tr", "{$count ? other*: {$count} elma}"},
        {"{5} five|[6,*] more", "en", "{$count ? =5: five | other*: more}"},
        {"apple|[2,*] apples", "en", "{$count ? one: apple | other*: apples}"},
        // Only a range or the count makes a plural: "|" alone is text, and so is a brace that holds no number.
        {"Left | right", "en", "Left | right"},
        {"apple|apples", "en", "apple|apples"},
        {"{name} or | [x] :counter", "en", "{name} or | [x] {$counter}"},
        {"Time is 12:30", "en", "Time is 12:30"},
        {"Hello :name!", "en", "Hello {$name}!"},
        {"::name", "en", "::name"},
    };
    for (const auto& [text, locale, expected] : cases) {
        // A fresh list for each row keeps the count below to that row alone. English drops two
        // forms of a|b|c|:count d, yet one entry is expected for both.
        std::vector<std::string> losses;
        // The locale is dereferenced unchecked, so each one in the table must be a tag that
        // parse_langid accepts.
        EXPECT_EQ(notation(parse_laravel_pattern(text, *parse_langid(locale), &losses)), expected) << text;
        // What the index never shows is named.
        EXPECT_EQ(losses.size(), text == "a|b|c|:count d" || locale == "tr" ? 1U : 0U) << text;
    }
}

// The Laravel writer's plurals read back to the messages they were written from, in every language of Laravel's own
// plural table: the built files of the import are those of the project.
TEST(LaravelPattern, TheWritersFormsReadBackInEveryLanguageOfLaravelsTable) {
    const Path selector = "/usr/share/php/Illuminate/Translation/MessageSelector.php";
    REQUIRE_AVAILABLE(path_exists(selector), "php-laravel-framework");
    const std::string code = test::must(read_text_file(selector));
    std::vector<test::LocaleText> sources{{"en", kAllForms}};
    // Each match gives one tag. The label starts six characters after the match, and a label such
    // as pt_BR becomes pt-BR. The search resumes one character on, so the same match is not found
    // again.
    for (std::size_t at = code.find("case '"); at != std::string::npos; at = code.find("case '", at + 1)) {
        const std::size_t start = at + 6;
        std::string tag = replace_all(code.substr(start, code.find('\'', start) - start), "_", "-");
        // Only tags already in canonical form are taken, because the tag also makes the file name
        // and the locale of the selection below. English is left out, as it already heads the list
        // as the source.
        if (const auto id = parse_langid(tag); id && id->tag() == tag && tag != "en")
            sources.push_back({std::move(tag), kAllForms});
    }
    // Without this floor, a table that no longer matches the search text would leave English
    // alone, and the test would pass on almost nothing.
    ASSERT_GT(sources.size(), 100U);
    const test::Compiled built = test::compile(test::catalog_of(SourceFormat::Mf2, sources), TargetFormat::LaravelJson);
    const test::TempDir folder;
    built.write_to(folder);
    ImportOptions options{.source_locale = "en"};
    for (const test::LocaleText& source : sources) {
        // The name must match the one written by the compile step, with underscores: pt-BR is read
        // from pt_BR.json.
        const Path path = folder.path() / (replace_all(source.tag, "-", "_") + ".json");
        options.selections.push_back({.path = path, .locale = source.tag, .format = TargetFormat::LaravelJson});
    }
    const ImportResult imported = test::must(import_sources(options));
    for (const CompilerDiagnostic& diagnostic : imported.diagnostics)
        ADD_FAILURE() << diagnostic.message;
    const test::Compiled again = test::compile(imported.catalog, TargetFormat::LaravelJson);
    std::size_t plurals = 0;
    for (const std::string& path : built.paths()) {
        EXPECT_EQ(again.text(path), built.text(path)) << path;
        plurals += contains(built.text(path), '|') ? 1 : 0;
    }
    // The comparison alone would also hold for files without plurals; a bar in more than 100 of
    // them shows that forms were written.
    EXPECT_GT(plurals, 100U);
}

TEST(LaravelPattern, SyntaxTest) {
    for (const std::string_view yes : {"Hello :name", "{0} none|[1,*] some", "a|[2,*] b", ":x"})
        EXPECT_TRUE(has_laravel_syntax(yes)) << yes;
    // A bar without a range is not enough, nor is a colon before a digit or a slash, or directly
    // inside a brace.
    for (const std::string_view no : {"x://y", "a|b", "Ratio 1:2", "{:x}", "see :path/to"})
        EXPECT_FALSE(has_laravel_syntax(no)) << no;
}

TEST(LaravelJsonReader, ReadsStringMembersOnly) {
    const auto file = read_as(TargetFormat::LaravelJson,
                              R"({"$comment": "generated", "Hello :name": "Hallo :name", "n": 3, "o": {"a": "b"},
                                  "a.b": "{0} keine|[1,*] einige"})",
                              "de");
    const MessageMap& messages = file.messages("de");
    // The number and the object are dropped, and so is $comment although it is a string. Keys stay
    // whole: the dot in a.b does not split it, and no file prefix is added.
    ASSERT_EQ(messages.size(), 2U);
    EXPECT_EQ(file.text("de", "Hello :name"), "Hallo {$name}");
    EXPECT_EQ(file.text("de", "a.b"), "{$count ? =0: keine | other*: einige}");
    EXPECT_EQ(read_as(TargetFormat::LaravelJson, "{").outcome.error().kind(), TarvelinError::Kind::Json);
}

// Each expected value is what PyYAML reads from the same text.
TEST(YamlReader, ReadsScalarsAsYamlDoes) {
    // The byte order mark must not end up in the first comment or key, and the anchor behind auth
    // belongs to the mapping, not to a value.
    const auto file = read_as(TargetFormat::Yaml, "\xEF\xBB\xBF# Auth texts\n"
                                                  "auth: &auth\n"
                                                  "  failed: \"Wrong\"\n"
                                                  "  throttle: 'It''s'\n"
                                                  "  body: |\n"
                                                  "    Line one\n"
                                                  "    Line two\n"
                                                  "\n"
                                                  "  folded: >\n"
                                                  "    Folded one\n"
                                                  "    folded two\n"
                                                  "\n"
                                                  "    new paragraph\n"
                                                  "  kept: |+\n"
                                                  "    keep\n"
                                                  "\n"
                                                  "  stripped: |-\n"
                                                  "    strip\n"
                                                  "  wrapped: This is a\n"
                                                  "    wrapped value\n"
                                                  "  quoted: \"Hi\" # note\n"
                                                  "  plain: Hi # note\n"
                                                  "  hash: a#b\n"
                                                  "  escape: \"caf\\u00e9 \\U0001F600 \\x41\"\n"
                                                  "  multi: \"one\n"
                                                  "    two\"\n"
                                                  "  joined: \"one\\\n"
                                                  "    two\n"
                                                  "\n"
                                                  "    three\"\n"
                                                  "  anchored: &x value\n"
                                                  "  alias: *x\n"
                                                  "next: end\n");
    const MessageMap& messages = file.messages("en");
    EXPECT_EQ(file.text("en", "auth.failed"), "Wrong");
    // A comment above a parent key goes to the first message below it.
    EXPECT_EQ(messages.at("auth.failed").comment, "Auth texts");
    EXPECT_EQ(file.text("en", "auth.throttle"), "It's");
    // A literal block keeps its line breaks but only one at the end, so the blank line behind it
    // is dropped.
    EXPECT_EQ(file.text("en", "auth.body"), "Line one\nLine two\n");
    EXPECT_EQ(file.text("en", "auth.folded"), "Folded one folded two\nnew paragraph\n");
    // The plus sign keeps the blank line at the end, so the text has two breaks; the minus sign
    // below removes even the last one.
    EXPECT_EQ(file.text("en", "auth.kept"), "keep\n\n");
    EXPECT_EQ(file.text("en", "auth.stripped"), "strip");
    EXPECT_EQ(file.text("en", "auth.wrapped"), "This is a wrapped value");
    EXPECT_EQ(file.text("en", "auth.quoted"), "Hi");
    EXPECT_EQ(file.text("en", "auth.plain"), "Hi");
    // A hash sign starts a comment only after white space, so a#b stays whole while the note
    // behind Hi is cut.
    EXPECT_EQ(file.text("en", "auth.hash"), "a#b");
    EXPECT_EQ(file.text("en", "auth.escape"), "café \U0001F600 A");
    EXPECT_EQ(file.text("en", "auth.multi"), "one two");
    // The backslash at the line end joins one and two without the usual space, and the blank line
    // gives a line break.
    EXPECT_EQ(file.text("en", "auth.joined"), "onetwo\nthree");
    EXPECT_EQ(file.text("en", "auth.anchored"), "value");
    EXPECT_FALSE(messages.contains("auth.alias"));
    EXPECT_EQ(file.text("en", "next"), "end");
}

TEST(YamlReader, SkipsWhatItCannotRead) {
    const auto file = read_as(TargetFormat::Yaml, "# dropped by the list\n"
                                                  "- item\n"
                                                  "list:\n"
                                                  "  - a\n"
                                                  "flow: [a, b]\n"
                                                  "don't: x\n"
                                                  "\"quoted key\": v\n");
    const MessageMap& messages = file.messages("en");
    // Only flow and the quoted key are left. The list items and the plain key with an apostrophe
    // give no message, and neither stops the reading.
    EXPECT_EQ(messages.size(), 2U);
    EXPECT_EQ(file.text("en", "flow"), "[a, b]");
    // The comment above the list is used up there and does not slip down to flow, the next
    // message.
    EXPECT_EQ(messages.at("flow").comment, std::nullopt);
    EXPECT_EQ(file.text("en", "quoted key"), "v");
}

TEST(RubyI18nReader, LocalesFromRootKeysAndPluralLeaves) {
    // The locale fr passed in is overruled by the root keys en, de and ar; the count of three
    // resources at the end shows that none is made for fr.
    const auto file = read_as(TargetFormat::RubyI18n,
                              "en:\n"
                              "  greeting: \"Hello %{name}\"\n"
                              "  apples:\n"
                              "    # How many\n"
                              "    one: one apple\n"
                              "    other: \"%{count} apples\"\n"
                              "  mixed:\n"
                              "    one: a\n"
                              "    title: b\n"
                              "  x:\n"
                              "    zero: z\n"
                              "    few: f\n"
                              "  y:\n"
                              "    one: o\n"
                              "    few: f\n"
                              "  literal: 100% {first name} 50%off% {{name}}\n"
                              "  picked:\n"
                              "    zero: All characters picked\n"
                              "    one: \"%{count} character left\"\n"
                              "    other: \"%{count} characters left\"\n"
                              "  share:\n"
                              "    one: 100%% done\n"
                              "    other: \"%{count}%% done\"\n"
                              "  plain: 100%% plain\n"
                              "de:\n"
                              "  greeting: Hallo\n"
                              "ar:\n"
                              "  picked:\n"
                              "    zero: z\n"
                              "    other: o\n",
                              "fr");
    EXPECT_EQ(file.text("en", "greeting"), "Hello {$name}");
    EXPECT_EQ(file.text("en", "apples"), "{$count ? one: one apple | other*: {$count} apples}");
    // The comment sits inside the plural, above its first form, and moves to the merged message.
    EXPECT_EQ(file.messages("en").at("apples").comment, "How many");
    EXPECT_EQ(file.text("en", "mixed.one"), "a");
    EXPECT_EQ(file.text("en", "mixed.title"), "b");
    // Category names alone are not enough: zero and few stay separate messages, while y, which has
    // one, becomes a plural even without other and then has no default.
    EXPECT_EQ(file.text("en", "x.zero"), "z");
    EXPECT_EQ(file.text("en", "y"), "{$count ? one: o | few: f}");
    // Ruby interpolates only `%{name}` (and the older `%name%`): its braces are text.
    EXPECT_EQ(file.text("en", "literal"), "100% {first name} 50{$off} {{name}}");
    // Rails takes "zero" for the count 0 in every language; where CLDR has that category it is CLDR's.
    EXPECT_EQ(file.text("en", "picked"), "{$count ? =0: All characters picked | one: {$count} character left | "
                                         "other*: {$count} characters left}");
    // Arabic has the CLDR category zero, so the key stays zero; English has only one and other, so
    // the same leaf became =0 above.
    EXPECT_EQ(file.text("ar", "picked"), "{$count ? zero: z | other*: o}");
    // A plural's forms are always interpolated, as they are given the count; a plain text without placeholders is not.
    EXPECT_EQ(file.text("en", "share"), "{$count ? one: 100% done | other*: {$count}% done}");
    EXPECT_EQ(file.text("en", "plain"), "100%% plain");
    EXPECT_EQ(file.text("de", "greeting"), "Hallo");
    EXPECT_EQ(file.stem.resources().size(), 3U);
}

TEST(YamlPlaceholders, BracesWithoutPercent) {
    EXPECT_EQ(notation(parse_yaml_placeholder_pattern("Hello {name}", false)), "Hello {$name}");
    // A percent sign in front of the brace is taken as part of the placeholder and not left in the
    // text, even when it is not required.
    EXPECT_EQ(notation(parse_yaml_placeholder_pattern("Hello %{name}", false)), "Hello {$name}");
}

TEST(VueYamlReader, KeepsLinesCommentsAndForms) {
    const auto file = read_as(TargetFormat::VueI18nYaml, "# dropped above a parent\n"
                                                         "menu:\n"
                                                         "  # Greets\n"
                                                         "  hello: Hi {name}\n"
                                                         "  msg: |\n"
                                                         "    first\n"
                                                         "    second\n"
                                                         "\n"
                                                         "  car: car | cars\n"
                                                         "  anchor: &anchor value\n"
                                                         "  pipe: \"a {'|'} b\"\n");
    const MessageMap& messages = file.messages("en");
    EXPECT_EQ(messages.at("menu.hello").comment, "Greets");
    // Lines count from 1, and the span names the line of the key, not of its comment: hello stands
    // on the fourth.
    EXPECT_EQ(messages.at("menu.hello").span.line, 4U);
    EXPECT_EQ(file.text("en", "menu.hello"), "Hi {$name}");
    EXPECT_EQ(file.text("en", "menu.msg"), "first\nsecond\n");
    // The bar splits the text into one form for each English category, and the selector is NUMBER
    // $count, not the bare $count of the Laravel patterns.
    EXPECT_EQ(file.text("en", "menu.car"), "{NUMBER $count ? one: car | other*: cars}");
    EXPECT_EQ(file.text("en", "menu.anchor"), "value");
    // The bar inside the braces is a quoted literal, so it is text and does not split the message
    // into forms.
    EXPECT_EQ(file.text("en", "menu.pipe"), "a | b");
}

} // namespace
} // namespace tarvelin
