/*
 * Checks the writers of whole files, from JSON, TOML, YAML and PHP to the formats of single
 * frameworks. The tests build a small catalog from Fluent or MF2 source, compile it for one
 * target, and compare the file text and the warnings for what the target cannot hold. Many cases
 * are about keys that meet after renaming or flattening, and about plurals whose variants must fit
 * the target's own scheme. Two larger tests close the gaps between these: one compares long JSON
 * maps member by member, and one runs colliding keys through the target formats and demands that a
 * text is either written or named in a warning.
 */
#include "base/text.h"
#include "support/projects/awkward_project.h"
#include "support/results.h"

#include <fmt/format.h>

namespace tarvelin::test {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;

/// A comment, a plural with an exact number, a select and a function call.
ProjectCatalog small_catalog() {
    return fluent_catalog(R"(# Inbox
inbox = { $count ->
    [0] None
    [1] Just one
    [one] One
   *[other] { NUMBER($count) } for { $user-name }
}
liked = { $gender ->
    [male] He
   *[other] They
} liked it
)");
}

// The exact variants [0] and [1] have no field here and are dropped, and the select in `liked`
// shrinks to its default, which joins the text after it as `They liked it`. The expected texts
// pass through fmt::format, which halves braces: `{{{{.count}}}}` stands for `{{.count}}` in the
// file.
TEST(GoI18n, WritesCategoriesAsFieldsInJsonAndToml) {
    EXPECT_EQ(compile(small_catalog(), TargetFormat::GoI18nJson).text("active.en.json"), fmt::format(R"({{
  "$comment": "{}",
  "inbox": {{
    "description": "Inbox",
    "one": "One",
    "other": "{{{{.count}}}} for {{{{.user_name}}}}"
  }},
  "liked": {{
    "other": "They liked it"
  }}
}}
)",
                                                                                                     kHeader));
    const Compiled toml = compile(small_catalog(), TargetFormat::GoI18nToml);
    EXPECT_EQ(toml.text("active.en.toml"), fmt::format(R"(# {}

[inbox]
description = "Inbox"
one = "One"
other = "{{{{.count}}}} for {{{{.user_name}}}}"

[liked]
other = "They liked it"
)",
                                                       kHeader));
    // One warning for each dropped exact variant, in the order of the source, so a message with
    // two of them gives two.
    EXPECT_THAT(toml.warnings(WarningCode::UnsupportedExactNumericSelector),
                ElementsAre("exact numeric selector '[0]' in 'inbox' is not natively supported by Go go-i18n (.toml)",
                            "exact numeric selector '[1]' in 'inbox' is not natively supported by Go go-i18n (.toml)"));
    EXPECT_THAT(toml.warnings(WarningCode::UnsupportedSelector),
                ElementsAre("non-plural select expression in 'liked' is not natively supported by Go go-i18n (.toml); "
                            "emitting default variant"));
}

// Placeholder numbers come from the source locale. English uses $user and then $what, so $what is
// `$2` in German too, although it stands first there. $user-name does not occur in English and
// takes the next free number, `$3`.
TEST(Chrome, NamesEveryMessageDistinctlyAndNumbersPlaceholdersByTheSource) {
    const auto catalog = catalog_of(SourceFormat::Fluent, {{"en", "sent = {$user} sent {$what} for $5\n"
                                                                  "Sent = Sent\nsend = Send\n"
                                                                  "    .tip = Tip\nsend_tip = Other tip\n"},
                                                           {"de", "sent = {$what} von {$user-name}\n"}});
    const Compiled result = compile(catalog, TargetFormat::ChromeJson);
    EXPECT_EQ(result.text("_locales/de/messages.json"), fmt::format(R"({{
  "_comment": {{
    "message": "",
    "description": "{}"
  }},
  "sent": {{
    "message": "$WHAT$ von $USER_NAME$",
    "placeholders": {{
      "what": {{
        "content": "$2"
      }},
      "user_name": {{
        "content": "$3"
      }}
    }}
  }}
}}
)",
                                                                    kHeader));
    // A literal dollar sign is doubled, or `$5` would read as a substitution. `Sent` differs from
    // `sent` by case alone and still counts as taken. The attribute `send.tip` becomes `send_tip`
    // first, so the message that really has this name gets the suffix.
    EXPECT_THAT(result.text("_locales/en/messages.json"),
                AllOf(HasSubstr(R"("message": "$USER$ sent $WHAT$ for $$5")"), HasSubstr(R"("Sent_2": {)"),
                      HasSubstr(R"("send_tip": {)"), HasSubstr(R"("send_tip_2": {)")));
    EXPECT_THAT(result.warnings(WarningCode::DuplicateRustIdentifier, "en"),
                ElementsAre("key 'Sent' normalized to duplicate Chrome message name 'Sent'; renamed to 'Sent_2'",
                            "key 'send_tip' normalized to duplicate Chrome message name 'send_tip'; renamed to "
                            "'send_tip_2'"));
    // `_Comment` differs only in case from `_comment`, the member that holds the header, and so
    // gets a trailing underscore.
    EXPECT_THAT(compile(mf2_catalog("_Comment = Note"), TargetFormat::ChromeJson).text("_locales/en/messages.json"),
                HasSubstr(R"("_Comment_": {)"));
}

// `a` is a message itself and cannot also be an object, so `a.b` stays a flat dotted key. Nothing
// is named `c`, so `c.d` and `c.e` can share a nested object.
TEST(AngularAndReactIntl, NestOrKeepDottedKeys) {
    const auto catalog = mf2_catalog("a = A {$x}\na.b = B\nc.d = {{It's {$x}}}\nc.e = E\n");
    EXPECT_EQ(compile(catalog, TargetFormat::AngularTranslateJson).text("en.json"), fmt::format(R"({{
  "$comment": "{}",
  "a": "A {{{{x}}}}",
  "a.b": "B",
  "c": {{
    "d": "It's {{{{x}}}}",
    "e": "E"
  }}
}}
)",
                                                                                                kHeader));
    // React Intl keeps the dotted key whole, and its ICU text doubles the apostrophe that the
    // Angular file leaves single.
    EXPECT_THAT(compile(catalog, TargetFormat::ReactIntlJson).text("en.json"), HasSubstr(R"(  "c.d": {
    "defaultMessage": "It''s {x}"
  },)"));
}

// A carriage return in a comment must begin a new `#` line, or the rest could be read as TOML
// outside the comment. The control character is dropped from the comment but escaped in the value.
// There the apostrophe is doubled and the brace quoted, which gives `'''{'`. The key is quoted
// because a bare `a.b` would mean a table `a`.
TEST(Toml, EscapesControlCharactersAndKeepsCommentsOnTheirLines) {
    const auto catalog = mf2_catalog("# one\r two\x01\na.b = a\x01\x7f'\\{\n");
    EXPECT_EQ(compile(catalog, TargetFormat::Toml).text("en.toml"),
              fmt::format("# {}\n\n# one\n# two\n\"a.b\" = \"a\\u0001\\u007f'''{{'\"\n", kHeader));
}

// Pipes, braces and @ are syntax to vue-i18n, so as text each is written as a literal such as
// `{'|'}`. The bare ` | ` in `n` separates forms: [0], [one] and the default fill the places for
// zero, one and more.
TEST(Vue, QuotesItsSyntaxInTextAndJoinsPluralForms) {
    const auto catalog = fluent_catalog(R"(m = a|b {"{"}x{"}"} a@b @:link @.lower:link
n = { $n ->
    [0] none|zero
    [one] one
    [few] few
   *[many] many
}
)");
    const Compiled result = compile(catalog, TargetFormat::VueI18nYaml);
    EXPECT_EQ(result.text("en.yaml"), fmt::format(R"(# {}

m: "a{{'|'}}b {{'{{'}}x{{'}}'}} a{{'@'}}b {{'@'}}:link {{'@'}}.lower:link"
n: "none{{'|'}}zero | one | many"
)",
                                                  kHeader));
    // English has no few by ICU's rules, and vue-i18n's three forms leave it out, which the build tells.
    EXPECT_THAT(result.warnings(WarningCode::UnsupportedExactNumericSelector),
                ElementsAre("plural variant '[few]' in 'n' cannot be represented in Vue I18n pipe-separated plurals"));
}

TEST(Yaml, QuotesKeysThatReadAsOtherTypesAndEscapesControls) {
    const auto catalog = catalog_of(
        SourceFormat::Mf2,
        {{"en",
          "true = a\nYes = b\nNaN = c\ne5 = e\n# \xef\xbf\xbe!\n_f-g = \x01\xc2\x85\x7f\xef\xbf\xbe\xef\xbf\xbf\n"},
         {"no", "e5 = E"}});
    // Bare `true`, `Yes` and `NaN` can be read as booleans or a number, so they are quoted. `e5`
    // has no digit before the exponent and stays a plain string.
    EXPECT_EQ(compile(catalog, TargetFormat::Yaml).text("en.yaml"), fmt::format(R"(# {}

"true": "a"
"Yes": "b"
"NaN": "c"
e5: "e"
# !
_f-g: "\u0001\u0085\u007f\ufffe\uffff"
)",
                                                                                kHeader));
    // Ruby files put the locale at the root as a key, where a bare `no` can be read as false.
    const Compiled ruby = compile(catalog, TargetFormat::RubyI18n);
    EXPECT_EQ(ruby.text("no.yml"), fmt::format("# {}\n\n\"no\":\n  e5: \"E\"\n", kHeader));

    // NEON files have no locale key, so `no` appears in the file name alone and needs no quotes.
    const Compiled neon = compile(catalog, TargetFormat::NetteNeon);
    EXPECT_THAT(neon.paths(), ElementsAre("en.neon", "no.neon"));
    EXPECT_EQ(neon.text("no.neon"), fmt::format("# {}\n\ne5: \"E\"\n", kHeader));
}

// The default variant is written as `other` whatever its name, here [many]. [0] goes to `zero`,
// while the text of [1] gives way to that of [one]. The blank comment line stays as a bare `#`, so
// the paragraphs of the comment remain apart.
TEST(Yaml, WritesPluralsAsMapsThatAlwaysHoldOther) {
    const auto catalog = fluent_catalog(R"(# Files
#
#   left
files = { $n ->
    [0] none
    [1] one file
    [one] a file
    [few] { $n } files
   *[many] { $n } files!
}
)");
    EXPECT_EQ(compile(catalog, TargetFormat::RubyI18n).text("en.yml"), fmt::format(R"(# {}

en:
  # Files
  #
  # left
  files:
    zero: "none"
    one: "a file"
    few: "%{{n}} files"
    other: "%{{n}} files!"
)",
                                                                                   kHeader));
}

// PHP leaves code mode at `?>` even inside a `//` comment, so a space is put between the two
// characters. The carriage return likewise begins a new comment line, or `system("x");` could
// stand as code. In single-quoted strings the apostrophe and the backslash are escaped.
TEST(Php, WritesNestedArraysWithSafeCommentsAndLaravelPlurals) {
    const auto catalog = fluent_catalog("# ok ?> echo 1;\r system(\"x\");\nfiles = { $n ->\n"
                                        "    [one] plik\n   *[many] { $n } plików\n}\n"
                                        "zero = { $n ->\n    [0] none\n    [one] one\n   *[other] :n it's\\\n}\n"
                                        "dialog = D\n    .title = T\n");
    const Compiled php = compile(catalog, TargetFormat::PhpArray);
    EXPECT_EQ(php.text("en/messages.php"), fmt::format(R"(<?php

// {}

return [
    // ok ? > echo 1;
    // system("x");
    'files' => '{{1}}plik|:n plików',
    'zero' => 'one|:n it\'s\\|{{0}} none',
    'dialog' => 'D',
    'dialog.title' => 'T',
];
)",
                                                       kHeader));
    // The empty list demands that there is no such warning: [0] is kept as the interval `{0}`.
    EXPECT_THAT(php.warnings(WarningCode::UnsupportedExactNumericSelector), ElementsAre());
    // The JSON file carries the same plural string as the PHP array, and the attribute stays a
    // flat dotted key.
    EXPECT_THAT(compile(catalog, TargetFormat::LaravelJson).text("en.json"),
                AllOf(HasSubstr(R"("files": "{1}plik|:n plików")"), HasSubstr(R"("dialog.title": "T")")));
}

TEST(Laravel, NamesLocalesAsLaravelDoesAndAddsIntervalsWhereItsIndexMixesCategories) {
    // The same six variants go to each locale, so differences between the files come from the
    // plural rules of the locale and not from the text.
    const std::string messages = "m = .input {$n :number} .match $n zero {{ZERO}} one {{ONE}} two {{TWO}} few {{FEW}} "
                                 "many {{MANY}} * {{STAR}}\n";
    const Compiled laravel = compile(
        catalog_of(SourceFormat::Mf2,
                   {{"en", messages}, {"he", messages}, {"cy", messages}, {"gd", messages}, {"pt-BR", messages}}),
        TargetFormat::LaravelJson);
    // Laravel tries the intervals first and then picks a form by its index for the locale. In
    // gd.json, 11 meets `{11}` and gives ONE, whereas 20 meets no interval and falls to the first
    // form, STAR.
    const std::pair<const char*, const char*> cases[] = {
        // Laravel's index gives Hebrew one and the rest, so 2 needs its interval.
        {"he.json", "ONE|STAR|{2} TWO"},
        // Welsh: 1, 2, 8 and 11, the rest; 0, 3 and 6 have categories of their own.
        {"cy.json", "ONE|TWO|STAR|STAR|{0} ZERO|{3} FEW|{6} MANY"},
        // Laravel's table lacks Scottish Gaelic, so every count takes the first form but those of an interval.
        {"gd.json", "STAR|{1} ONE|{2} TWO|[3,10] FEW|{11} ONE|{12} TWO|[13,19] FEW"},
        // Laravel counts 0 among the rest in Brazilian Portuguese; its millions are no finite set, and stay `other`.
        {"pt_BR.json", "ONE|STAR|{0} ONE"},
    };
    // The pattern includes both quotes around the value, so an extra form at either end fails the
    // check.
    for (const auto& [file, value] : cases)
        EXPECT_THAT(laravel.text(file), HasSubstr(fmt::format(R"("m": "{}")", value))) << file;
}

// next-intl reads dots as nesting, and `a` is already a leaf, so `a.b` is flattened to `a_b`. That
// name belongs to a message of its own, whose text A_B wins; AB is lost, and the second warning
// tells so.
TEST(NextIntl, RenamesCollidingKeysAndWritesRichTextTags) {
    const auto catalog = mf2_catalog("a = {#b}A{/b} {$x-y :number style=percent} {#br/}\na.b = AB\na_b = A_B\n");
    const Compiled result = compile(catalog, TargetFormat::NextIntl);
    EXPECT_EQ(result.text("en.json"), fmt::format(R"({{
  "$comment": "{}",
  "a": "<b>A</b> {{x_y, number}} <br/>",
  "a_b": "A_B"
}}
)",
                                                  kHeader));
    EXPECT_THAT(result.warnings(WarningCode::FlattenedAttribute),
                ElementsAre("key 'a.b' collides with leaf message 'a' in next-intl; flattened without dots as 'a_b'",
                            "keys 'a_b' and 'a.b' are both written as 'a_b' in next-intl (.json); keeping the text of "
                            "'a_b'"));
    // The first warning is for the renamed variable, the second for the dropped `style=percent`.
    // The second already uses the new name x_y.
    EXPECT_THAT(result.warnings(WarningCode::LossyFunctionCall),
                ElementsAre("variable 'x-y' in 'a' contains characters unsupported by next-intl (.json); sanitized to "
                            "'x_y'",
                            ":number options in 'a' are simplified to '{x_y, number}' in next-intl"));
}

// A source file named after its locale, as one file a locale is, holds i18next's own namespace.
TEST(I18next, WritesAFileNamedAfterItsLocaleAsTheDefaultNamespace) {
    TargetConfig target = target_of(TargetFormat::I18next);
    // With namespaces on, the output path has a part for the namespace. The sources `en` and
    // `pt-BR` are named after their locales, so that part is `translation` and not the locale
    // again.
    target.namespaces = true;
    const Compiled result =
        compile(catalog_of(SourceFormat::Mf2, {{"en", "hi = Hi {$name}\n"}, {"pt-BR", "hi = Oi {$name}\n"}}), target);
    EXPECT_THAT(result.paths(), ElementsAre("en/translation.json", "pt-BR/translation.json"));
    EXPECT_NE(result.text("pt-BR/translation.json").find(R"("hi": "Oi {{name}}")"), std::string::npos);
}

// Variants become key suffixes. For `m`, `male one` is written as `m_male_one`, and `* one` as
// `m_one`, since a catch-all context adds nothing. In a select, `*` is the bare `g`, while a
// literal `other` is a context like `male` and gives `g_other`.
TEST(I18next, WritesPluralContextAndMatchMembers) {
    const auto catalog = mf2_catalog(R"(n =
    .input {$n :number}
    .match $n
    0 {{none}}
    1 {{just one}}
    one {{{$n} file}}
    * {{{$n} files}}
g =
    .input {$g :string}
    .match $g
    male {{He}}
    other {{Other}}
    * {{They}}
m =
    .input {$g :string}
    .input {$n :number}
    .match $g $n
    male one {{His}}
    male * {{His all}}
    * one {{Their}}
    * * {{Their all}}
n_one = Mine
)");
    const Compiled result = compile(catalog, TargetFormat::I18next);
    // The message `n_one` owns its key although it comes last in the source: its text `Mine`
    // stands where the plural's own member would be, and the plural's text is given up.
    EXPECT_EQ(result.text("en/translation.json"), fmt::format(R"({{
  "$comment": "{}",
  "n_zero": "none",
  "n_one": "Mine",
  "n_other": "{{{{n, number}}}} files",
  "g_male": "He",
  "g_other": "Other",
  "g": "They",
  "m_male_one": "His",
  "m_male_other": "His all",
  "m_one": "Their",
  "m_other": "Their all"
}}
)",
                                                              kHeader));
    EXPECT_THAT(result.warnings(WarningCode::UnsupportedExactNumericSelector),
                ElementsAre("exact numeric variant '[1]' in 'n' is unsupported in i18next JSON v4 plural keys"));
    EXPECT_THAT(result.warnings(WarningCode::FlattenedAttribute),
                ElementsAre("keys 'n_one' and 'n' are both written as 'n_one' in i18next (.json); keeping the text of "
                            "'n_one'"));
}

// Shared by the catalog and by the test that rebuilds the expected file, so both grow alike. If it
// falls below what one run of printing holds, the joins between runs go untested.
constexpr std::size_t kFillers = 2500;

/// What a JSON map's members must survive: comments, escapes, control characters and other scripts, a plural with
/// exact numbers, a select with a variant for "other", a match of a context and a count, keys that begin with another
/// key and "_", and more messages than one run of printing holds.
ProjectCatalog awkward_map_catalog() {
    // The first lines are ordinary literals because they need real control and Unicode characters;
    // the rest is raw. The source holds two backslashes after `"quoted"`, which MF2 reads as one.
    // The MF2 writer escapes that one again, so its JSON shows four, while i18next shows two.
    std::string text =
        "# A comment\n"
        "quotes = It's \"quoted\" \\\\ back\bspace\ttab / \u0085 Done \U0001F389 \u017c\u00f3\u0142\u0107\n"
        R"(n =
    .input {$n :number}
    .match $n
    0 {{none}}
    1 {{just one}}
    one {{{$n} file}}
    * {{{$n} files}}
g =
    .input {$g :string}
    .match $g
    male {{He}}
    other {{Other}}
    * {{They}}
m =
    .input {$g :string}
    .input {$n :number}
    .match $g $n
    male one {{His}}
    male * {{His all}}
    * one {{Their}}
    * * {{Their all}}
n_zero_x = Not a count of n
# Two selectors that i18next cannot pair
both =
    .input {$a :string}
    .input {$b :string}
    .match $a $b
    x y {{X}}
    * * {{Y}}
)";
    // For i = 7 this adds the comment `Note 7` and the entry `filler-7 = {$user} has 7 \{items\}`.
    // The number is in the comment, the key and the text, so a lost, doubled or misplaced entry
    // shows in both the file and the warnings.
    for (std::size_t i = 0; i < kFillers; ++i)
        text += fmt::format("# Note {0}\nfiller-{0} = {{$user}} has {0} \\{{items\\}}\n", i);
    return mf2_catalog(text);
}

/// Keys that meet in one object: an attribute flattened beside a message of its name, a plural's member beside a
/// message, and the header's name.
ProjectCatalog meeting_keys_catalog() {
    ProjectCatalog catalog = mf2_catalog(R"(a.b = the message a.b
n =
    .input {$n :number}
    .match $n
    one {{{$n} file}}
    * {{{$n} files}}
n_one = Mine
)");
    // No one source syntax has both dotted ids and attributes, nor names a message "$comment": the catalog is put
    // together here, since a writer must hold whatever a catalog holds.
    const ProjectCatalog fluent = fluent_catalog("# Owner\na = A\n    .b = the attribute b of a\n");
    MessageMap& messages = catalog.locales.front().messages;
    messages.emplace("a", fluent.locales.front().messages.at("a"));
    MessageEntry header = fluent.locales.front().messages.at("a");
    header.id = "$comment";
    // Without this the copy would bring its attribute along as one more flattened member. Its
    // translator comment stays, and the expected warnings count it.
    header.attributes.clear();
    messages.emplace(header.id, std::move(header));
    return catalog;
}

// Keeps the order of the diagnostics and leaves none out, so comparing the result also fails on a
// surplus or misplaced warning.
std::vector<std::string> warning_texts(const Compiled& result) {
    std::vector<std::string> texts;
    for (const CompilerDiagnostic& diagnostic : result.diagnostics)
        texts.push_back(diagnostic.message);
    return texts;
}

/// Each entry's members are printed apart and joined; the file and its warnings must be what one object filled entry
/// by entry gave, where keys meet too.
TEST(JsonMaps, WriteTheObjectThatTheEntriesFillInTheirOrder) {
    struct Case {
        TargetFormat format;
        std::string path;
        // The file from its opening brace to the last member before the fillers. It has no comma
        // or closing brace at the end, since each filler begins with its own comma and the test
        // adds the end.
        std::string awkward_head;
        std::vector<std::string> awkward_warnings;
        /// The member and the warning of filler "{0}".
        std::string_view filler;
        // A format string like `filler`, filled with the same index.
        std::string_view filler_warning;
        // The whole file for the catalog of meeting keys. It is compared as it stands and never
        // formatted, so its braces are single where those of awkward_head are doubled.
        std::string meeting;
        std::vector<std::string> meeting_warnings;
    };
    // Of the control characters only those below U+0020 are escaped; U+0085 stands as it is.
    const std::string_view quotes_tail = " back\\bspace\\ttab / \u0085 Done \U0001F389 \u017c\u00f3\u0142\u0107";
    // In the meeting files a later entry replaces the value but keeps the place of the first:
    // `a.b` stays ahead of `n` with the attribute's text, and `$comment` holds `A` where the
    // header was. A plural's member is the exception and yields to the message `n_one`.
    const Case cases[] = {
        {TargetFormat::Mf2,
         "en.json",
         fmt::format(R"({{
  "$comment": "{}",
  "quotes": "It's \"quoted\" \\\\{}",
  "n": ".input {{$n :number}}\n.match $n\n0 {{{{none}}}}\n1 {{{{just one}}}}\none {{{{{{$n :number}} file}}}}\n* {{{{{{$n :number}} files}}}}",
  "g": ".input {{$g :string}}\n.match $g\nmale {{{{He}}}}\nother {{{{Other}}}}\n* {{{{They}}}}",
  "m": ".input {{$g :string}}\n.input {{$n :number}}\n.match $g $n\nmale one {{{{His}}}}\nmale * {{{{His all}}}}\n* one {{{{Their}}}}\n* * {{{{Their all}}}}",
  "n_zero_x": "Not a count of n",
  "both": ".input {{$a :string}}\n.input {{$b :string}}\n.match $a $b\nx y {{{{X}}}}\n* * {{{{Y}}}}")",
                     kHeader, quotes_tail),
         {"translator comment on 'quotes' is omitted in ICU MessageFormat v2 JSON map",
          "translator comment on 'both' is omitted in ICU MessageFormat v2 JSON map"},
         R"(,
  "filler-{0}": "{{$user}} has {0} \\{{items\\}}")",
         "translator comment on 'filler-{0}' is omitted in ICU MessageFormat v2 JSON map",
         R"({
  "$comment": "A",
  "a.b": "the attribute b of a",
  "n": ".input {$n :number}\n.match $n\none {{{$n :number} file}}\n* {{{$n :number} files}}",
  "n_one": "Mine",
  "a": "A"
}
)",
         {"Fluent attribute 'a.b' is not natively supported by ICU MessageFormat v2; flattened as 'a.b'",
          "translator comment on 'a' is omitted in ICU MessageFormat v2 JSON map",
          "translator comment on 'a.b' is omitted in ICU MessageFormat v2 JSON map",
          "translator comment on '$comment' is omitted in ICU MessageFormat v2 JSON map"}},
        {TargetFormat::I18next,
         "en/translation.json",
         fmt::format(R"({{
  "$comment": "{}",
  "quotes": "It's \"quoted\" \\{}",
  "n_zero": "none",
  "n_one": "{{{{n, number}}}} file",
  "n_other": "{{{{n, number}}}} files",
  "g_male": "He",
  "g_other": "Other",
  "g": "They",
  "m_male_one": "His",
  "m_male_other": "His all",
  "m_one": "Their",
  "m_other": "Their all",
  "n_zero_x": "Not a count of n",
  "both": "Y")",
                     kHeader, quotes_tail),
         {"translator comment on 'quotes' is omitted in i18next (.json) JSON",
          "exact numeric variant '[1]' in 'n' is unsupported in i18next JSON v4 plural keys",
          "translator comment on 'both' is omitted in i18next (.json) JSON",
          "multi-selector '.match' expression in 'both' is not supported natively by i18next (.json); using fallback "
          "variant"},
         R"(,
  "filler-{0}": "{{{{user}}}} has {0} {{items}}")",
         "translator comment on 'filler-{0}' is omitted in i18next (.json) JSON",
         R"({
  "$comment": "A",
  "a.b": "the attribute b of a",
  "n_one": "Mine",
  "n_other": "{{n, number}} files",
  "a": "A"
}
)",
         {"Fluent attribute 'a.b' is not natively supported by i18next (.json); flattened as 'a.b'",
          "keys 'n_one' and 'n' are both written as 'n_one' in i18next (.json); keeping the text of 'n_one'",
          "translator comment on 'a' is omitted in i18next (.json) JSON",
          "translator comment on 'a.b' is omitted in i18next (.json) JSON",
          "keys 'a.b' and 'a.b' are both written as 'a.b' in i18next (.json); keeping the text of 'a.b'",
          "translator comment on '$comment' is omitted in i18next (.json) JSON"}},
    };
    const ProjectCatalog awkward = awkward_map_catalog();
    const ProjectCatalog meeting = meeting_keys_catalog();
    for (const Case& c : cases) {
        // Names the format in each failure below, since all cases share the same checks.
        SCOPED_TRACE(format_info(c.format).name);
        std::string text = c.awkward_head;
        std::vector<std::string> warnings = c.awkward_warnings;
        for (std::size_t i = 0; i < kFillers; ++i) {
            // fmt::runtime is needed because the pattern comes from the table and cannot be
            // checked at compile time.
            text += fmt::format(fmt::runtime(c.filler), i);
            warnings.push_back(fmt::format(fmt::runtime(c.filler_warning), i));
        }
        text += "\n}\n";
        const Compiled written = compile(awkward, c.format);
        EXPECT_EQ(written.text(c.path), text);
        EXPECT_EQ(warning_texts(written), warnings);

        const Compiled met = compile(meeting, c.format);
        EXPECT_EQ(met.text(c.path), c.meeting);
        EXPECT_EQ(warning_texts(met), c.meeting_warnings);
    }
}

// Types follow from use: the plural's selector is an int, a NUMBER argument a num, a DATETIME
// argument a DateTime. `plain` has neither a comment nor a placeholder, so it gets no `@plain`
// member.
TEST(FlutterArb, TypesPlaceholdersAndDescribesMessages) {
    const auto catalog = catalog_of(SourceFormat::Fluent, {{"en", R"(# Count
items = { $count ->
    [one] {$count} item at {NUMBER($price, style: "currency")}
   *[other] {$count} items on {DATETIME($day)}
}
plain = Plain 'text' {"{"}
)"},
                                                           {"de-CH", "a-b = x\na_b = y\n"}});
    const Compiled result = compile(catalog, TargetFormat::FlutterArb);
    EXPECT_EQ(result.text("app_en.arb"), fmt::format(R"({{
  "@@x-generated": "{}",
  "@@locale": "en",
  "items": "{{count, plural, one{{{{count}} item at {{price}}}} other{{{{count}} items on {{day}}}}}}",
  "@items": {{
    "description": "Count",
    "placeholders": {{
      "count": {{
        "type": "int"
      }},
      "price": {{
        "type": "num",
        "format": "decimalPattern"
      }},
      "day": {{
        "type": "DateTime",
        "format": "yMd"
      }}
    }}
  }},
  "plain": "Plain ''text'' '{{'"
}}
)",
                                                     kHeader));
    // `a-b` is cleaned to `a_b` first and takes the name, so the message really called `a_b`
    // becomes `a_b_2`.
    EXPECT_THAT(result.text("app_de_CH.arb"), AllOf(HasSubstr(R"("a_b": "x")"), HasSubstr(R"("a_b_2": "y")")));
    EXPECT_THAT(result.warnings(WarningCode::LossyFunctionCall),
                ElementsAre("Fluent NUMBER() options in 'items' are simplified to Dart 'num' (decimalPattern) in "
                            "Flutter ARB (.arb)"));
}

// The plural shrinks to its default text, and the comment becomes a member of its own, named after
// the key with an underscore in front.
TEST(Resjson, WritesCommentsBesideTheirResources) {
    const auto catalog = fluent_catalog("# Title\ntitle = { $n ->\n    [0] None\n   *[other] Some\n}\n");
    const Compiled result = compile(catalog, TargetFormat::WindowsResjson);
    EXPECT_EQ(result.text("en/resources.resjson"), fmt::format(R"({{
  "_tarvelin.comment": "{}",
  "title": "Some",
  "_title.comment": "Title"
}}
)",
                                                               kHeader));
    EXPECT_THAT(result.warnings(WarningCode::UnsupportedExactNumericSelector), testing::SizeIs(1));
}

// States a rule for the formats at large instead of exact files: no text may vanish in silence
// when `a`, `a.b` and `a_b` meet. Formats come from target_formats(), so one added to that list is
// covered without a change here.
TEST(EveryWriter, WritesEveryTextOfKeysThatMeetOrNamesTheLoss) {
    // The texts are distinct and none is part of another, so a plain substring search tells which
    // of them survived.
    const std::pair<std::string, std::string> texts[] = {
        {"a", "alpha-text"}, {"a.b", "beta-text"}, {"a_b", "gamma-text"}};
    // Each set of keys comes in two orders, as the message that keeps a name may depend on which
    // is written first. The Fluent catalogs reach `a.b` through an attribute instead of a dotted
    // id.
    const ProjectCatalog catalogs[] = {
        mf2_catalog("a = alpha-text\na.b = beta-text\na_b = gamma-text\n"),
        mf2_catalog("a_b = gamma-text\na.b = beta-text\na = alpha-text\n"),
        fluent_catalog("a = alpha-text\n    .b = beta-text\na_b = gamma-text\n"),
        fluent_catalog("a_b = gamma-text\na = alpha-text\n    .b = beta-text\n"),
    };
    for (const FormatInfo& format : target_formats()) {
        if (format.format == TargetFormat::RustKeys)
            continue; // It writes keys only.
        for (const ProjectCatalog& catalog : catalogs) {
            const Compiled result = compile(catalog, format.format);
            std::string written;
            for (const CompiledFile& file : result.files)
                written += file.contents;
            for (const auto& [key, text] : texts) {
                // Warnings that begin with `Fluent attribute` tell of flattening, not of a lost
                // text, and so do not count. The quotes around the key keep `a` from matching a
                // warning about `a.b`.
                const bool named = std::ranges::any_of(result.diagnostics, [&key = key](const CompilerDiagnostic& d) {
                    return !d.message.starts_with("Fluent attribute") && contains(d.message, "'" + key + "'");
                });
                EXPECT_TRUE(contains(written, text) || named) << format.name << ": " << key;
            }
        }
    }
}

} // namespace
} // namespace tarvelin::test
