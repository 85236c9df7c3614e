#include "core/importers/php_yaml.h"

#include "pattern_notation.h"
#include "reading.h"

#include <gtest/gtest.h>

namespace tarvelin {
namespace {

using test::notation;
using test::read_as;

TEST(PhpArrayReader, ReadsALaravelLanguageFile) {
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
    EXPECT_EQ(messages.size(), 9U);
    // Every comment since the previous entry, the banner too.
    EXPECT_EQ(messages.at("auth.failed").comment,
              "|------------------------------------------------------------------------"
              "--\n    | Authentication Language Lines\n    |------------------------"
              "--------------------------------------------------\nShown after a failed "
              "login");
    EXPECT_EQ(file.text("en", "auth.throttle"), "Too many attempts.\nTry again in {$seconds} seconds.");
    EXPECT_EQ(file.text("en", "auth.single"), "It's a \\n literal");
    EXPECT_EQ(file.text("en", "auth.apples"),
              "{$count ? =0: There are none | =1: There is one | other*: There are {$count}}");
    EXPECT_EQ(file.text("en", "auth.joined"), "Hi {$APP_NAME}, welcome\nagain");
    EXPECT_EQ(file.text("en", "auth.static"), "Made by {$NAME}");
    EXPECT_EQ(file.text("en", "auth.nested.Key"), "Value for {$Name}");
    EXPECT_EQ(messages.at("auth.nested.Key").comment, "Inner comment");
    EXPECT_EQ(messages.at("auth.last").comment, "belongs to the next entry");
    EXPECT_FALSE(messages.contains("auth.call"));
}

TEST(PhpArrayReader, NeedsAReturnedArray) {
    EXPECT_TRUE(read_as(TargetFormat::PhpArray, "<?php $x = ['a' => 'b'];").messages("en").empty());
    EXPECT_EQ(read_as(TargetFormat::PhpArray, "<?php RETURN Array('a' => 'x');").text("en", "messages.a"), "x");
    EXPECT_TRUE(read_as(TargetFormat::PhpArray, "<?php return ['a' => 'x'];", "bogus locale").stem.empty());
}

TEST(LaravelPattern, FormsAndParameters) {
    const struct {
        std::string_view text;
        std::string_view expected;
    } cases[] = {
        {":count apple|:count apples", "{$count ? one: {$count} apple | other*: {$count} apples}"},
        {"{0} none|{1} one", "{$count ? =0: none | =1*: one}"},
        {"a|b|c|:count d", "{$count ? zero: a | one: b | one: c | other*: {$count} d}"},
        {"{5} five|[6,*] more", "{$count ? =5: five | other*: more}"},
        {"apple|[2,*] apples", "{$count ? one: apple | other*: apples}"},
        // Only a range or the count makes a plural: "|" alone is text, and so is a brace that holds no number.
        {"Left | right", "Left | right"},
        {"apple|apples", "apple|apples"},
        {"{name} or | [x] :counter", "{name} or | [x] {$counter}"},
        {"Time is 12:30", "Time is 12:30"},
        {"Hello :name!", "Hello {$name}!"},
        {"::name", "::name"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(notation(parse_laravel_pattern(text)), expected) << text;
}

TEST(LaravelPattern, SyntaxTest) {
    for (const std::string_view yes : {"Hello :name", "{0} none|[1,*] some", "a|[2,*] b", ":x"})
        EXPECT_TRUE(has_laravel_syntax(yes)) << yes;
    for (const std::string_view no : {"x://y", "a|b", "Ratio 1:2", "{:x}", "see :path/to"})
        EXPECT_FALSE(has_laravel_syntax(no)) << no;
}

TEST(LaravelJsonReader, ReadsStringMembersOnly) {
    const auto file = read_as(TargetFormat::LaravelJson,
                              R"({"$comment": "generated", "Hello :name": "Hallo :name", "n": 3, "o": {"a": "b"},
                                  "a.b": "{0} keine|[1,*] einige"})",
                              "de");
    const MessageMap& messages = file.messages("de");
    ASSERT_EQ(messages.size(), 2U);
    EXPECT_EQ(file.text("de", "Hello :name"), "Hallo {$name}");
    EXPECT_EQ(file.text("de", "a.b"), "{$count ? =0: keine | other*: einige}");
    EXPECT_EQ(read_as(TargetFormat::LaravelJson, "{").outcome.error().kind(), TarvelinError::Kind::Json);
}

// Each expected value is what PyYAML reads from the same text.
TEST(YamlReader, ReadsScalarsAsYamlDoes) {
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
    EXPECT_EQ(messages.at("auth.failed").comment, "Auth texts");
    EXPECT_EQ(file.text("en", "auth.throttle"), "It's");
    EXPECT_EQ(file.text("en", "auth.body"), "Line one\nLine two\n");
    EXPECT_EQ(file.text("en", "auth.folded"), "Folded one folded two\nnew paragraph\n");
    EXPECT_EQ(file.text("en", "auth.kept"), "keep\n\n");
    EXPECT_EQ(file.text("en", "auth.stripped"), "strip");
    EXPECT_EQ(file.text("en", "auth.wrapped"), "This is a wrapped value");
    EXPECT_EQ(file.text("en", "auth.quoted"), "Hi");
    EXPECT_EQ(file.text("en", "auth.plain"), "Hi");
    EXPECT_EQ(file.text("en", "auth.hash"), "a#b");
    EXPECT_EQ(file.text("en", "auth.escape"), "café \U0001F600 A");
    EXPECT_EQ(file.text("en", "auth.multi"), "one two");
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
    EXPECT_EQ(messages.size(), 2U);
    EXPECT_EQ(file.text("en", "flow"), "[a, b]");
    EXPECT_EQ(messages.at("flow").comment, std::nullopt);
    EXPECT_EQ(file.text("en", "quoted key"), "v");
}

TEST(RubyI18nReader, LocalesFromRootKeysAndPluralLeaves) {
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
    EXPECT_EQ(file.messages("en").at("apples").comment, "How many");
    EXPECT_EQ(file.text("en", "mixed.one"), "a");
    EXPECT_EQ(file.text("en", "mixed.title"), "b");
    EXPECT_EQ(file.text("en", "x.zero"), "z");
    EXPECT_EQ(file.text("en", "y"), "{$count ? one: o | few: f}");
    // Ruby interpolates only `%{name}` (and the older `%name%`): its braces are text.
    EXPECT_EQ(file.text("en", "literal"), "100% {first name} 50{$off} {{name}}");
    // Rails takes "zero" for the count 0 in every language; where CLDR has that category it is CLDR's.
    EXPECT_EQ(file.text("en", "picked"), "{$count ? =0: All characters picked | one: {$count} character left | "
                                         "other*: {$count} characters left}");
    EXPECT_EQ(file.text("ar", "picked"), "{$count ? zero: z | other*: o}");
    // A plural's forms are always interpolated, as they are given the count; a plain text without placeholders is not.
    EXPECT_EQ(file.text("en", "share"), "{$count ? one: 100% done | other*: {$count}% done}");
    EXPECT_EQ(file.text("en", "plain"), "100%% plain");
    EXPECT_EQ(file.text("de", "greeting"), "Hallo");
    EXPECT_EQ(file.stem.resources().size(), 3U);
}

TEST(YamlPlaceholders, BracesWithoutPercent) {
    EXPECT_EQ(notation(parse_yaml_placeholder_pattern("Hello {name}", false)), "Hello {$name}");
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
    EXPECT_EQ(messages.at("menu.hello").span.line, 4U);
    EXPECT_EQ(file.text("en", "menu.hello"), "Hi {$name}");
    EXPECT_EQ(file.text("en", "menu.msg"), "first\nsecond\n");
    EXPECT_EQ(file.text("en", "menu.car"), "{NUMBER $count ? one: car | other*: cars}");
    EXPECT_EQ(file.text("en", "menu.anchor"), "value");
    EXPECT_EQ(file.text("en", "menu.pipe"), "a | b");
}

} // namespace
} // namespace tarvelin
