/*
 * Checks the readers that turn JSON translation files into messages. Apart from the first test and
 * the Vue pattern test, each test passes a small inline file to read_as and compares the messages,
 * written in a compact notation, along with their comments and the diagnostics. The first test
 * takes the whole route instead: it imports a file, writes the project, compiles it, and lets
 * i18next under node print both the original and the build. The tests share no state, so each can
 * be changed or run alone.
 */
#include "core/importers/json_formats.h"

#include "base/files.h"
#include "base/text.h"
#include "core/compile/compiler.h"
#include "core/importers/import.h"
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

using test::notation;
using test::read_as;

// i18next, given the app's formatters, shows the same for the build of an imported file as for the file itself: the
// formatters, their options and formatters applied one after another are kept, and what a MessageFormat 2 source cannot
// keep is named. A placeholder whose formatter i18next reads in a way of its own stays the text it was, named too.
TEST(I18nextReader, TheBuildOfAnImportFormatsAsTheOriginal) {
    REQUIRE_TOOL("node");
    const Path modules = test::source_root() / "tests/consumers/node_modules";
    REQUIRE_AVAILABLE(path_exists(modules), "tests/consumers/node_modules (npm ci --prefix tests/consumers)");
    const std::string original = R"({
        "size": "{{value, bytes}}", "share": "{{ value , percent }} done", "when": "On {{value, date}}",
        "price": "{{value, currency(USD)}}", "fixed": "{{value, number(minimumFractionDigits: 2)}}",
        "ago": "{{value, relativetime(quarter)}}", "stamp": "{{value, datetime}}",
        "files_one": "{{count}} file of {{size, bytes}}", "files_other": "{{count}} files of {{size, bytes}}",
        "hi": "Hi {{name}}",
        "chain": "{{value, bytes, percent}} of {{size,number(minimumFractionDigits: 2),date(x: 1; y: 'b'),bytes}}",
        "total": "{{value, number(minimumFractionDigits: 1, maximumFractionDigits: 3), currency(EUR)}}",
        "day": "{{value, datetime(year: numeric; month: long), bytes}}", "skip": "{{value, , bytes}}",
        "odd_one": "{{value, number(useGrouping)}} {{count}}", "odd_other": "{{value, bytes(a: 1) , percent}}"
    })";
    // These are lookup keys, not the keys of the file: "files" and "odd" stand without their
    // plural suffix, so i18next has to choose the form from count. The order matters, because a
    // printed line is traced back to its key by position.
    const std::vector<std::string> keys = {"size",  "share", "when",  "price", "fixed", "ago",  "stamp",
                                           "files", "hi",    "chain", "total", "day",   "skip", "odd"};
    std::string input;
    // Each key is looked up with count 1 and count 3, so that both English plural forms are
    // reached. All lookups carry the same values, one JSON array to a line.
    for (const std::string& key : keys)
        for (const int count : {1, 3})
            input +=
                fmt::format(R"(["{}", {{"value": 1234.5, "count": {}, "size": 10, "name": "Bo"}}])", key, count) + "\n";
    // Runs the lookup script on one translation file. The input is the same for each file, so two
    // results can be compared line by line. The lines are copied into strings because the views
    // point into printed, which ends with the call.
    const auto shown = [&](const Path& file) {
        const std::string printed =
            test::output_of({"node", (test::source_root() / "tests/core/importers/i18next_lookup.mjs"),
                             (test::source_root() / "tests/consumers"), file},
                            {.input = input});
        std::vector<std::string> lines;
        for (const std::string_view line : split_lines(printed))
            lines.emplace_back(line);
        return lines;
    };
    const test::TempDir folder;
    folder.write("en/translation.json", original);
    const std::vector<std::string> expected = shown(folder.path() / "en/translation.json");
    // Two lines per key, 28 for the 14 keys. A lookup that printed nothing, or more than one line,
    // would shift the later results onto the wrong keys.
    ASSERT_EQ(expected.size(), 2 * keys.size());
    for (const SourceFormat syntax : {SourceFormat::Fluent, SourceFormat::Mf2}) {
        ImportOptions options{.source_locale = "en", .source_format = syntax};
        options.selections.push_back(
            {.path = folder.path() / "en/translation.json", .locale = "en", .format = TargetFormat::I18next});
        const ImportResult imported = test::must(import_sources(options));
        // Collects the keys the import warned about for i18next. A diagnostic without a message id
        // goes in under its whole message, so it can't go unnoticed: it would match no expected
        // key.
        std::set<std::string> named;
        for (const CompilerDiagnostic& diagnostic : imported.diagnostics)
            if (contains(diagnostic.message, "i18next"))
                named.insert(diagnostic.message_id.value_or(diagnostic.message));
        // Built from the sources the import wrote, as the project is.
        const test::TempDir project;
        const Path config = test::must(write_imported_project(project.path(), imported)).config_path;
        // The target is found by its format because the import picks its id, which the compile
        // call then needs.
        const auto target = std::ranges::find(imported.config.targets, TargetFormat::I18next, &TargetConfig::format);
        ASSERT_NE(target, imported.config.targets.end());
        const CompiledProject compiled = test::must(compile_project_with_protected(config, {}, target->id, {}));
        ASSERT_EQ(compiled.report.targets.size(), 1U);
        const test::TempDir built;
        test::Compiled{compiled.report.targets.front()}.write_to(built);
        std::set<std::string> changed;
        const std::vector<std::string> lines = shown(built.path() / "en/translation.json");
        ASSERT_EQ(lines.size(), expected.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i] != expected[i])
                changed.insert(keys[i / 2]);
        // MessageFormat 2 has a date function of its own, which i18next builds write as "datetime".
        const bool mf2 = syntax == SourceFormat::Mf2;
        EXPECT_EQ(changed, mf2 ? std::set<std::string>{"when"} : std::set<std::string>{});
        // Its sources write no call of a call, and keep the text of each chain.
        const std::set<std::string> kept =
            mf2 ? std::set<std::string>{"when", "chain", "total", "day", "odd"} : std::set<std::string>{"odd"};
        // The sets must be equal, so a needless warning fails as much as a missing one. Being
        // named doesn't mean being changed: "odd" is named for both syntaxes yet must print the
        // same. "skip", with an empty formatter between its commas, must be neither named nor
        // changed.
        EXPECT_EQ(named, kept);
    }
}

TEST(I18nextReader, SuffixPluralsAndNesting) {
    // Suffixed keys fold into one plural only when there is an "_other" form and no plain key of
    // the same stem. So "solo_other" alone becomes "solo", while "single_one" has no "_other" and
    // "gender_other" stands beside "gender", and both keep their full names. "_one" has no stem at
    // all and stays a key too.
    const auto file = read_as(TargetFormat::I18next, R"({
        "$comment": "generated",
        "item_one": "{{count}} item", "item_other": "{{count}} items",
        "k_other": "many", "k_one": "one",
        "solo_other": "all",
        "single_one": "single",
        "_one": "bare suffix",
        "gender": "{{ .Name }}", "gender_other": "others",
        "nested": {"deep": {"key": "Hi {{name}}"}, "list": ["a"], "n": 1, "@@x": "skipped"},
        "": {"empty": "under an empty key"}
    })");
    ASSERT_TRUE(file.outcome);
    const MessageMap& messages = file.messages("en");
    EXPECT_EQ(file.text("en", "item"), "{NUMBER $count ? one: {$count} item | other*: {$count} items}");
    // Messages keep the order of the file; sorted by key, "_one" and "empty" would come before
    // "item". It also shows that "$comment" made no message.
    EXPECT_EQ(messages.begin()->first, "item");
    // Variants follow the file as well: "k_other" is written before "k_one", so other comes first
    // here.
    EXPECT_EQ(file.text("en", "k"), "{NUMBER $count ? other*: many | one: one}");
    EXPECT_EQ(file.text("en", "solo"), "{NUMBER $count ? other*: all}");
    EXPECT_EQ(file.text("en", "single_one"), "single");
    EXPECT_EQ(file.text("en", "_one"), "bare suffix");
    EXPECT_EQ(file.text("en", "gender"), "{$Name}");
    EXPECT_EQ(file.text("en", "gender_other"), "others");
    EXPECT_EQ(file.text("en", "nested.deep.key"), "Hi {$name}");
    // An empty key adds nothing to the dotted path, so the result is "empty" and not ".empty".
    EXPECT_EQ(file.text("en", "empty"), "under an empty key");
    // The nine messages are those checked above. The array, the number and the "@@x" member inside
    // "nested" give none, and don't make the read fail.
    EXPECT_EQ(messages.size(), 9U);
}

TEST(JsonReaders, ContainersThatDoNotParse) {
    for (const TargetFormat format : {TargetFormat::I18next, TargetFormat::VueI18nJson, TargetFormat::IcuV1,
                                      TargetFormat::FlutterArb, TargetFormat::WindowsResjson}) {
        // The first text is broken JSON. The second is valid JSON whose root is an array, which
        // these formats refuse with the same kind of error. The go-i18n reader does take an array,
        // so it isn't in this list.
        for (const std::string_view text : {"{", "[1]"}) {
            const auto file = read_as(format, text);
            ASSERT_FALSE(file.outcome) << text;
            EXPECT_EQ(file.outcome.error().kind(), TarvelinError::Kind::Json);
            EXPECT_TRUE(file.stem.empty());
        }
    }
}

// JSON keeps the later of two values under one key: the earlier is lost, which the import says, in every JSON reader.
TEST(JsonReaders, KeysGivenTwiceInOneObjectAreReported) {
    const struct {
        TargetFormat format;
        std::string_view text;
        std::string_view key;
        std::string_view kept;
    } cases[] = {
        {TargetFormat::IcuV1, "{\"a\": \"first\",\n \"a\": \"second\"}", "a", "second"},
        {TargetFormat::I18next, "{\"n\": {\"a\": \"first\",\n \"\\u0061\": \"second\"}}", "n.a", "second"},
        {TargetFormat::LaravelJson, "{\"a\": \"first\",\n \"a\": \"second\"}", "a", "second"},
        {TargetFormat::ChromeJson, "{\"a\": {\"message\": \"first\"},\n \"a\": {\"message\": \"second\"}}", "a",
         "second"},
        {TargetFormat::AppleXcstrings,
         "{\"sourceLanguage\": \"en\", \"strings\": {\"a\": {},\n \"a\": {\"localizations\": {\"en\": "
         "{\"stringUnit\": {\"value\": \"second\"}}}}}}",
         "a", "second"},
    };
    for (const auto& [format, text, key, kept] : cases) {
        const auto file = read_as(format, text);
        ASSERT_TRUE(file.outcome) << text;
        EXPECT_EQ(file.text("en", key), kept) << text;
        ASSERT_EQ(file.diagnostics.size(), 1U) << text;
        EXPECT_EQ(file.diagnostics[0].line, 2U);
        // The message names the bare member, not the dotted path: for "n.a" it says 'a'.
        EXPECT_EQ(file.diagnostics[0].message,
                  fmt::format("key '{}' is given again on line 2 of one object; its earlier value was dropped",
                              split(key, '.').back()));
    }
    // The same name in two different objects is no repeat: these are "a.b" and "c.b".
    EXPECT_TRUE(read_as(TargetFormat::IcuV1, R"({"a": {"b": "x"}, "c": {"b": "y"}})").diagnostics.empty());
}

TEST(VuePattern, FormsAndLiterals) {
    // The number of forms decides the reading: two are one and other, three are zero, one and
    // other, and four stay plain text with their bars. The choice is made on $count even where no
    // form shows it, as in "car | cars". Blanks around a bar are dropped, but a message with a
    // single form keeps its own. A quoted bar, {'|'}, is text and doesn't split.
    const struct {
        std::string_view text;
        std::string_view expected;
    } cases[] = {
        {"no apples | one apple | {count} apples",
         "{NUMBER $count ? zero: no apples | one: one apple | other*: {$count} apples}"},
        {"car | cars", "{NUMBER $count ? one: car | other*: cars}"},
        {"a | b | c | d", "a | b | c | d"},
        {" {name} ", " {$name} "},
        {"x {'|'} y | z", "{NUMBER $count ? one: x | y | other*: z}"},
        {"at {'@'}home {'{'}", "at @home {"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(notation(parse_vue_pattern(text)), expected) << text;
}

TEST(IcuJsonReaders, MarkupOnlyInNextIntl) {
    // With offset:1, ICU shows # as n minus 1, so 3 would print as 2. The message read here has
    // plain {$n}, which prints 3, and the warning checked below reports the offset.
    const std::string_view text = R"({"a": {"b": "<b>Hi</b> {n, plural, offset:1 one {#} other {# x}}"}})";
    const auto icu = read_as(TargetFormat::IcuV1, text);
    EXPECT_EQ(icu.text("en", "a.b"), "<b>Hi</b> {NUMBER $n ? one: {$n} | other*: {$n} x}");
    ASSERT_EQ(icu.diagnostics.size(), 1U);
    EXPECT_EQ(icu.diagnostics[0].code, WarningCode::UnsupportedSelector);
    const auto next = read_as(TargetFormat::NextIntl, text);
    EXPECT_EQ(next.text("en", "a.b"), "<b>Hi</b> {NUMBER $n ? one: {$n} | other*: {$n} x}");
    // Both readers give the same notation, so only the element type tells them apart: a tag is
    // markup for next-intl and ordinary text for plain ICU.
    EXPECT_TRUE(next.messages("en").at("a.b").value->elements.front().holds<Markup>());
    EXPECT_TRUE(std::holds_alternative<Text>(icu.messages("en").at("a.b").value->elements.front()));
}

TEST(IcuJsonReaders, AMessageIcuRefusesIsKeptAsWrittenAndNamed) {
    // One bad message doesn't spoil the file: "who" is kept with its braces as text, and "ok" is
    // still parsed.
    const auto file = read_as(TargetFormat::IcuV1, R"({"who": "{g, select, male {He} female {She}}", "ok": "{n} ok"})");
    EXPECT_EQ(file.text("en", "who"), "{g, select, male {He} female {She}}");
    EXPECT_EQ(file.text("en", "ok"), "{$n} ok");
    ASSERT_EQ(file.diagnostics.size(), 1U);
    EXPECT_EQ(file.diagnostics[0].message, "message 'who' is no valid ICU MessageFormat (the select argument 'g' has "
                                           "no 'other' variant); its text was kept as written");
}

TEST(Mf2Reader, JsonBodiesAndResources) {
    const auto json = read_as(
        TargetFormat::Mf2,
        R"({"a key": "Hello {$name}", "multi": ".input {$n :number}\n.match $n\none {{one}}\n* {{many}}", "bad": "{oops"})");
    EXPECT_EQ(json.text("en", "a key"), "Hello {$name}");
    // Only the first nine characters are compared, enough to show that the body became a selection
    // on a number and wasn't kept as text like "bad".
    EXPECT_EQ(json.text("en", "multi").substr(0, 9), "{NUMBER $");
    EXPECT_EQ(json.text("en", "bad"), "{oops");
    // A value's own blanks and line breaks, quoted or not, are part of its text.
    const auto edges =
        read_as(TargetFormat::Mf2,
                R"({"lead": "  lead", "trail": "a\n", "first": "\na", "quoted": "{{  b  }}", "both": " a "})");
    for (const auto& [key, text] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"lead", "  lead"}, {"trail", "a\n"}, {"first", "\na"}, {"quoted", "  b  "}, {"both", " a "}})
        EXPECT_EQ(edges.text("en", key), text) << key;

    // The same format also reads a resource of "key = value" entries, here under a name with an
    // upper-case ending. The "#" line becomes the comment of the entry below it, and the "###"
    // line does not. The broken entry costs only a warning, so the read succeeds and "hello"
    // survives.
    const auto resource =
        read_as(TargetFormat::Mf2, "### Resource\n# Entry\nhello = Hi {$name}\nbroken = {{\n", "en", "messages.MF2");
    ASSERT_TRUE(resource.outcome);
    EXPECT_EQ(resource.text("en", "hello"), "Hi {$name}");
    EXPECT_EQ(resource.messages("en").at("hello").comment, "Entry");
    ASSERT_FALSE(resource.diagnostics.empty());
    EXPECT_EQ(resource.diagnostics[0].code, WarningCode::SyntaxError);
    EXPECT_EQ(resource.diagnostics[0].severity, Severity::Warning);
}

TEST(ArbReader, LocaleMetadataAndComments) {
    // The locale inside the file wins over the "de" passed in. The outcome gives it as written,
    // "pt_BR", while the messages are filed under "pt-BR".
    const auto file = read_as(TargetFormat::FlutterArb, R"({
        "@@locale": "pt_BR",
        "hello": "Olá {name}",
        "@hello": {"description": "Greets", "placeholders": {"name": {}}},
        "@_section": {},
        "n": null,
        "nested": {"x": "y"}
    })",
                              "de");
    ASSERT_TRUE(file.outcome);
    EXPECT_EQ(file.outcome->locale, "pt_BR");
    EXPECT_EQ(file.text("pt-BR", "hello"), "Olá {$name}");
    EXPECT_EQ(file.messages("pt-BR").at("hello").comment, "Greets");
    // Only "hello" counts: members starting with "@", the null and the nested object make no
    // messages.
    EXPECT_EQ(file.messages("pt-BR").size(), 1U);

    // An empty "@@locale" counts as none, so the locale passed in is used.
    const auto unusable = read_as(TargetFormat::FlutterArb, R"({"@@locale": "", "a": "b"})", "de");
    EXPECT_EQ(unusable.text("de", "a"), "b");
    // With no locale from either side the read still succeeds, and the outcome leaves the locale
    // unset.
    const auto nowhere = read_as(TargetFormat::FlutterArb, R"({"a": "b"})", std::nullopt);
    EXPECT_TRUE(nowhere.outcome && !nowhere.outcome->locale && nowhere.stem.empty());
}

TEST(GoI18nJsonReader, ObjectsArraysAndPlurals) {
    // An object with "other" as its only form is a plain message, and "one" beside it makes a
    // plural. "other" can also be a message's own key, as the second entry shows. An object
    // holding nothing but a hash gives no message.
    const auto object = read_as(TargetFormat::GoI18nJson, R"({
        "plain": "Hi {{.Name}}",
        "other": {"other": "{{.Count}} left", "hash": "sha1-x"},
        "plural": {"description": "Files", "one": "one file", "other": "{{.Count}} files"},
        "translated": {"translation": "T"},
        "nothing": {"hash": "x"}
    })");
    EXPECT_EQ(object.text("en", "plain"), "Hi {$Name}");
    EXPECT_EQ(object.text("en", "other"), "{$Count} left");
    EXPECT_EQ(object.text("en", "plural"), "{NUMBER $Count ? one: one file | other*: {$Count} files}");
    EXPECT_EQ(object.messages("en").at("plural").comment, "Files");
    EXPECT_EQ(object.text("en", "translated"), "T");
    EXPECT_FALSE(object.messages("en").contains("nothing"));

    // In an array, the key comes from "id" or "ID" and the text from "translation" or "other". The
    // third entry has no text and the fourth is no object; both are passed over and the rest is
    // still read.
    const auto array =
        read_as(TargetFormat::GoI18nJson,
                R"([{"id": "a", "translation": "A"}, {"ID": "b", "other": "B"}, {"id": 1, "ID": "c"}, 3])");
    EXPECT_EQ(array.text("en", "a"), "A");
    EXPECT_EQ(array.text("en", "b"), "B");
    EXPECT_EQ(array.messages("en").size(), 2U);
}

TEST(ResjsonReader, CommentMembers) {
    // "_title.comment" becomes the comment of "title" and not a message. The positional {0} turns
    // into the named argument arg0. Nested objects aren't flattened into dotted keys as they are
    // for i18next, so "x" is left out, as is the number.
    const auto file = read_as(TargetFormat::WindowsResjson,
                              R"({"title": "Hi {0}", "_title.comment": "Window title", "n": 1, "x": {"y": "z"}})");
    EXPECT_EQ(file.text("en", "title"), "Hi {$arg0}");
    EXPECT_EQ(file.messages("en").at("title").comment, "Window title");
    EXPECT_EQ(file.messages("en").size(), 1U);
}

} // namespace
} // namespace tarvelin
