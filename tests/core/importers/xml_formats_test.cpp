/*
 * Feeds small inline documents in each XML translation format to its reader and compares the
 * messages, comments and diagnostics that come out. Most tests call `read_as`, which returns one
 * object holding the outcome, the messages by locale and the diagnostics; `read_more` adds a
 * further document to that same object, so the order of those calls matters. Texts are compared in
 * a compact notation where `{$x}` is a placeholder, `{NUMBER $x}` a formatted number and `*` marks
 * the default variant. A few tests instead write files to a temporary folder and run
 * `import_sources`, or compile a catalogue and read back the result.
 */
#include "core/importers/import.h"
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

#include <map>
#include <span>

namespace tarvelin {
namespace {

using test::read_as;
using test::read_more;

// The document declares no language, so its messages land under the locale passed at the end,
// "de". The entries go from escapes and white space to placeholders and then to inline markup,
// each with its own expectation below.
TEST(AndroidReader, StringsEscapesAndComments) {
    const auto file = read_as(TargetFormat::AndroidXml, R"(<?xml version="1.0" encoding="utf-8"?>
<resources xmlns:tools="http://schemas.android.com/tools">
    <!-- first -->
    <!-- Greeting on the start screen -->
    <string name="hello">Hello %1$s, you have %2$d new</string>
    <!--   -->
    <string name="quoted">"  two  spaces  "</string>
    <string name="escapes">It\'s \"x\" \\n \u2026 \uD83D\uDE00 \u00</string>
    <string name="wrapped">
        A long text
        over lines
    </string>
    <string name="icu">{count, plural, one {# item} other {# items}}</string>
    <string name="percent">50% off {item}</string>
    <string name="unformatted" formatted="false">%1$s of %2$s</string>
    <string name="discount">50% discount</string>
    <string name="html"><![CDATA[<b>bold</b>]]> &lt;i&gt; &foo;</string>
    <string name="tagged">a <b>b</b> c</string>
    <string name="ref">\@string/x ?attr/y</string>
    <string name="empty"></string>
    <string name="closed"/>
    <string-array name="list"><item>a</item></string-array>
</resources>)",
                              "de");
    // Everything after this reads messages that exist only if parsing succeeded, so a failure has
    // to stop the test here.
    ASSERT_TRUE(file.outcome);
    const MessageMap& messages = file.messages("de");
    EXPECT_EQ(file.text("de", "hello"), "Hello {$arg1}, you have {NUMBER $arg2} new");
    // Two comments stand before this string and only the nearer one is kept, so "first" is lost.
    EXPECT_EQ(messages.at("hello").comment, "Greeting on the start screen");
    // The blank comment before "quoted" gives no comment at all, and the greeting's comment does
    // not carry over to it either.
    EXPECT_EQ(messages.at("quoted").comment, std::nullopt);
    // Double quotes in the resource keep the white space between them and are themselves removed;
    // compare "wrapped", where line breaks and indentation shrink to single blanks and the ends
    // are trimmed.
    EXPECT_EQ(file.text("de", "quoted"), "  two  spaces  ");
    EXPECT_EQ(file.text("de", "escapes"), "It's \"x\" \\n … \U0001F600 \\u00");
    EXPECT_EQ(file.text("de", "wrapped"), "A long text over lines");
    // The `#` inside a plural branch stands for the number selected on, so it becomes `$count`,
    // the variable that the ICU message names.
    EXPECT_EQ(file.text("de", "icu"), "{NUMBER $count ? one: {$count} item | other*: {$count} items}");
    // Android gives braces no meaning: only an ICU message, or the studio's own ICU-style output, has placeholders
    // in them.
    EXPECT_EQ(file.text("de", "percent"), "50% off {item}");
    // With `formatted="false"` the percent sequences are plain text, although the same `%1$s` is a
    // placeholder in "hello".
    EXPECT_EQ(file.text("de", "unformatted"), "%1$s of %2$s");
    // "% d" would be a valid printf conversion with a blank as its flag. Reading it that way would
    // turn "50% discount" into a placeholder followed by "iscount", so the blank must rule it out.
    EXPECT_EQ(file.text("de", "discount"), "50% discount");
    // CDATA content and the predefined entities become ordinary characters, while a reference to
    // the undeclared `foo` is kept literally instead of failing the file.
    EXPECT_EQ(file.text("de", "html"), "<b>bold</b> <i> &foo;");
    // Inline tags are dropped but the text inside them is kept.
    EXPECT_EQ(file.text("de", "tagged"), "a b c");
    // Only the backslash before `@` goes; a leading `?` needs no escape to be kept as text.
    EXPECT_EQ(file.text("de", "ref"), "@string/x ?attr/y");
    EXPECT_EQ(file.text("de", "empty"), "");
    // The resource compiler stores an empty string either way.
    EXPECT_EQ(file.text("de", "closed"), "");
    // Thirteen `<string>` elements, the two empty ones included. The `<string-array>` adds no
    // message.
    EXPECT_EQ(messages.size(), 13U);
}

// Inside `<plurals>` the first argument is the number that picks the form, so it must share the
// selector's variable; otherwise the shown number and the chosen form could come apart.
TEST(AndroidReader, PluralsShowTheNumberTheySelectOn) {
    const auto file = read_as(TargetFormat::AndroidXml, R"(<resources>
    <!-- Files left -->
    <plurals name="files">
        <!-- for the next -->
        <item quantity="one">%d file</item>
        <item quantity="few">%d files</item>
    </plurals>
    <plurals name="other_first">
        <item quantity="other">%1$d of %2$d</item>
        <item quantity="one">one</item>
    </plurals>
    <string name="next">x</string>
</resources>)");
    // No "other" form is given, so the last one, "few", becomes the default and gets the `*`.
    EXPECT_EQ(file.text("en", "files"), "{NUMBER $count ? one: {NUMBER $count} file | few*: {NUMBER $count} files}");
    EXPECT_EQ(file.messages("en").at("files").comment, "Files left");
    // `%1$d` is the count itself, while `%2$d` stays a separate argument. "other" is the default
    // even though it comes first, so the default is chosen by name before position counts.
    EXPECT_EQ(file.text("en", "other_first"), "{NUMBER $count ? other*: {NUMBER $count} of {NUMBER $arg2} | one: one}");
    // A comment inside a `<plurals>` does not replace the comment of the plural around it; it is
    // held over for the following resource.
    EXPECT_EQ(file.messages("en").at("other_first").comment, "for the next");
}

TEST(ComposeReader, TakesTextsAsWritten) {
    const auto file = read_as(TargetFormat::ComposeResources, R"(<resources>
    <string name="spaces">" a  b "</string>
    <string name="braces">Use {} and {fun} at 50% for %1$s \u2026</string>
    <string name="percents">%% %s %d %2$d of %1$s%</string>
</resources>)");
    EXPECT_EQ(file.text("en", "spaces"), "\" a  b \"");
    EXPECT_EQ(file.text("en", "braces"), "Use {} and {fun} at 50% for {$arg1} …");
    // Compose replaces its numbered arguments alone.
    EXPECT_EQ(file.text("en", "percents"), "%% %s %d {NUMBER $arg2} of {$arg1}%");
}

// Entities declared in the DOCTYPE, whether they point to a file or hold a text, stay as literal
// references. Only the character reference is resolved: `&#x41;` is code point 65, "A".
TEST(AndroidReader, NeverReadsAnEntityItsFileDefines) {
    const auto file = read_as(TargetFormat::AndroidXml, R"(<?xml version="1.0"?>
<!DOCTYPE resources [<!ENTITY outside SYSTEM "file:///etc/hostname"><!ENTITY inside "expanded">]>
<resources><string name="a">&outside; &inside; &#x41;</string></resources>)");
    EXPECT_EQ(file.text("en", "a"), "&outside; &inside; A");
}

// The root's end tag arrives while `<string>` is still open. The whole read then fails with an
// error, with no partial result that a caller could mistake for a complete file.
TEST(AndroidReader, MalformedXmlIsAnXmlError) {
    const auto file = read_as(TargetFormat::AndroidXml, "<resources><string name='a'>x</resources>");
    ASSERT_FALSE(file.outcome);
    EXPECT_EQ(file.outcome.error().kind(), TarvelinError::Kind::Xml);
}

// A message's key is its context name, a dot and its trimmed source, with the `<comment>` in
// parentheses when there is one. An `id` attribute replaces all of that, as for "files" and
// "counted". The file's own "ru_RU" wins over the "de" passed in.
TEST(QtReader, KeysTranslationsAndPlurals) {
    const auto file = read_as(TargetFormat::QtTsContext, R"(<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="en">
<context>
    <name>Main</name>
    <message>
        <source> Open </source>
        <translation>Открыть</translation>
    </message>
    <message>
        <source>Close</source>
        <comment>window</comment>
        <extracomment>Closes the window</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <comment>tab</comment>
        <translation><![CDATA[Закрыть <вкладку>]]></translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="obsolete">Старое</translation>
    </message>
    <message>
        <source>Gone</source>
        <translation type="vanished">Ушло</translation>
    </message>
    <message>
        <source>Available commands:</source>
        <translation>Команды:</translation>
    </message>
    <message>
        <source>

Available commands:
</source>
        <translation>

Команды:
</translation>
    </message>
    <message id="files" numerus="yes">
        <source>%n file(s)</source>
        <translation>
            <numerusform>%n файл</numerusform>
            <numerusform>%n файла</numerusform>
            <numerusform>%n файлов</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n day(s), %Ln and %L1 %12</source>
        <translation type="unfinished"><numerusform></numerusform><numerusform></numerusform></translation>
    </message>
    <message id="counted">
        <source>%1 of %n, %Ln</source>
        <translation>%1 von %n, %Ln, %01100 %1100</translation>
    </message>
</context>
</TS>)",
                              "de");
    ASSERT_TRUE(file.outcome);
    // The outcome repeats the locale as the file spells it, with an underscore; the messages are
    // stored under the normalised tag "ru-RU".
    EXPECT_EQ(file.outcome->locale, "ru_RU");
    const MessageMap& messages = file.messages("ru-RU");
    // The later obsolete entry has the same source and therefore the same key, "Main.Open". Its
    // text must not displace this live one.
    EXPECT_EQ(file.text("ru-RU", "Main.Open"), "Открыть");
    // An empty unfinished translation falls back to the source text. The two "Close" messages stay
    // apart only because their `<comment>` is part of the key.
    EXPECT_EQ(file.text("ru-RU", "Main.Close (window)"), "Close");
    // The disambiguating comment comes first and the extra comment follows on a new line.
    EXPECT_EQ(messages.at("Main.Close (window)").comment, "window\nCloses the window");
    EXPECT_EQ(file.text("ru-RU", "Main.Close (tab)"), "Закрыть <вкладку>");
    // `<numerusform>` elements carry no category names, so they are matched by position to the
    // plural categories of the file's language, here one, few and many. The last becomes the
    // default.
    EXPECT_EQ(file.text("ru-RU", "files"),
              "{NUMBER $n ? one: {NUMBER $n} файл | few: {NUMBER $n} файла | many*: {NUMBER $n} файлов}");
    // Both numerus forms are empty, so the source is used without a plural choice. `%n` and `%Ln`
    // are the same count, `%L1` is a number formatted for the locale, and `%12` is argument
    // twelve, not argument one followed by "2".
    EXPECT_EQ(file.text("ru-RU", "Main.%n day(s), %Ln and %L1 %12"),
              "{NUMBER $n} day(s), {NUMBER $n} and {NUMBER $arg1} {$arg12}");
    // Only a numerus message is given the count that "%n" stands for.
    // Qt reads two digits after "%" at most, and "%01" as its first argument.
    EXPECT_EQ(file.text("ru-RU", "counted"), "{$arg1} von %n, %Ln, {$arg1}100 {$arg11}00");
    // Obsolete and vanished messages are left out, with a word; two sources that differ in blanks stay two.
    EXPECT_EQ(file.text("ru-RU", "Main.Gone"), "<none>");
    // The key is built from trimmed text, so this message and the next one collide. The first
    // keeps the plain key and the second gets the suffix `_2`; its translation keeps its own line
    // breaks.
    EXPECT_EQ(file.text("ru-RU", "Main.Available commands:"), "Команды:");
    EXPECT_EQ(file.text("ru-RU", "Main.Available commands:_2"), "\n\nКоманды:\n");
    // Ten entries minus the obsolete one and the vanished one.
    EXPECT_EQ(messages.size(), 8U);
    // Both diagnostics are indexed below, so a wrong count has to end the test before those
    // accesses.
    ASSERT_EQ(file.diagnostics.size(), 2U);
    EXPECT_EQ(
        file.diagnostics[0].message,
        "2 messages marked obsolete or vanished in 'messages.txt' are no longer in the program and were left out");
    EXPECT_EQ(file.diagnostics[1].message, "message 'Main.Available commands:' differs from another of its context "
                                           "only in the blanks around its source text; it was given the key "
                                           "'Main.Available commands:_2'");
}

// No locale can be taken from the `language` attribute, so the message is filed under the "de"
// that was passed. The id alone is the key, and without a `<translation>` the source serves as the
// text.
TEST(QtReader, AnUnusableLanguageYieldsToTheLoaders) {
    const auto file = read_as(TargetFormat::QtTsId, R"(<TS language=""><context><message id="a">
        <source>A</source></message></context></TS>)",
                              "de");
    EXPECT_EQ(file.text("de", "a"), "A");
}

TEST(QtReader, AFileNamedAsQtLooksForItReadsBackUnderTheProjectsLocale) {
    // The output name "ca_ES.ts" has no room for the "valencia" variant, and the read below passes
    // only "ca-ES". The full tag can therefore come only from the text of the compiled file.
    const test::Compiled built = test::compile(
        test::catalog_of(SourceFormat::Mf2, {{"en", "m = a\n"}, {"ca-ES-valencia", "m = b\n"}}), TargetFormat::QtTsId);
    // The loader takes the locale from the name first, as it would Qt's.
    EXPECT_EQ(read_as(TargetFormat::QtTsId, built.text("ca_ES.ts"), "ca-ES", "ca_ES.ts").text("ca-ES-valencia", "m"),
              "b");
}

// Covers which attribute names a unit, which elements supply its texts and how inline elements
// become placeholders. The languages come from the file, so the "fr" passed in has no effect.
TEST(XliffReader, UnitsOfBothVersions) {
    const auto v1 = read_as(TargetFormat::XliffV1, R"(<?xml version="1.0"?>
<xliff version="1.2" xmlns="urn:oasis:names:tc:xliff:document:1.2">
  <file original="a.strings" source-language="en" target-language="de" datatype="plaintext">
    <body>
      <trans-unit id="hello" resname="ignored">
        <source>Hello %@</source>
        <target>Hallo %@</target>
        <note>First note</note>
        <note>Second note</note>
      </trans-unit>
      <trans-unit resname="named"><source>Only source</source><target/></trans-unit>
      <trans-unit id="space"><source>x</source><target> </target></trans-unit>
      <trans-unit id="alt">
        <source>Save</source>
        <target>Speichern</target>
        <alt-trans><target>Sichern</target></alt-trans>
      </trans-unit>
      <trans-unit id="ph"><source>Hi <x id="name"/>, <ph id="2">%s</ph> and <x id="3"/></source>
        <target><![CDATA[Hallo <]]><x id="name"/></target></trans-unit>
      <trans-unit id="icu"><source>{n, plural, one {1%} other {# %}}</source></trans-unit>
      <trans-unit id="equiv"><source>50% <ph id="1" equiv-text="{$item}">{NUMBER($item)}</ph></source></trans-unit>
    </body>
  </file>
</xliff>)",
                            "fr");
    ASSERT_TRUE(v1.outcome);
    EXPECT_EQ(v1.outcome->declared_source_locale, "en");
    // `%@` becomes the first argument in source and target alike. The `id` is used as the key
    // ahead of `resname`, which serves only when there is no `id`, as in "named".
    EXPECT_EQ(v1.text("en", "hello"), "Hello {$arg1}");
    EXPECT_EQ(v1.text("de", "hello"), "Hallo {$arg1}");
    EXPECT_EQ(v1.messages("de").at("hello").comment, "First note\nSecond note");
    EXPECT_EQ(v1.text("en", "named"), "Only source");
    // An empty target means there is no translation, so no German message is created. A target of
    // one blank is a real text and is kept, as the next check shows.
    EXPECT_FALSE(v1.messages("de").contains("named"));
    EXPECT_EQ(v1.text("de", "space"), " ");
    // The target nested in `<alt-trans>` is a suggestion and must not overwrite the unit's own
    // target.
    EXPECT_EQ(v1.text("de", "alt"), "Speichern");
    // An `<x>` is named by its id. A bare number cannot be a name, so id 3 becomes `$arg3`. The
    // `<ph>` goes by its content instead: `%s` is the first argument, whatever its id says.
    EXPECT_EQ(v1.text("en", "ph"), "Hi {$name}, {$arg1} and {$arg3}");
    EXPECT_EQ(v1.text("de", "ph"), "Hallo <{$name}");
    // A percent sign inside ICU branches is plain text, so "1%" and "# %" keep theirs.
    EXPECT_EQ(v1.text("en", "icu"), "{NUMBER $n ? one: 1% | other*: {$n} %}");
    // The content of the `<ph>`, which says how the value is formatted, wins over the plainer
    // `equiv-text`.
    EXPECT_EQ(v1.text("en", "equiv"), "50% {NUMBER $item}");

    const auto v2 = read_as(TargetFormat::XliffV2, R"(<xliff xmlns="urn:oasis:names:tc:xliff:document:2.0"
        xmlns:mtc="urn:oasis:names:tc:xliff:matches:2.0" version="2.0" srcLang="en" trgLang="pl">
  <file id="f1"><unit id="two">
    <mtc:matches><mtc:match><target>Zły</target></mtc:match></mtc:matches>
    <segment><source>First.</source><target>Pierwsze.</target></segment>
    <ignorable><source> </source><target> </target></ignorable>
    <segment><source>Second.</source><target>Drugie.</target></segment>
  </unit></file>
</xliff>)");
    // All segments of a unit form one message. The blank between the sentences comes from
    // `<ignorable>`, so skipping that element would give "First.Second.".
    EXPECT_EQ(v2.text("en", "two"), "First. Second.");
    // The `<target>` inside the matches module is a proposal, so its text must not show up in the
    // Polish message.
    EXPECT_EQ(v2.text("pl", "two"), "Pierwsze. Drugie.");
}

// A target that its state calls a draft is untranslated, as a fuzzy catalogue entry is, its text kept in the comment.
TEST(XliffReader, DraftStatesAreUntranslatedWithTheirDraftsKept) {
    // Five units run from plainly untranslated to final. The first three states count as drafts;
    // "translated" and "final" count as finished.
    const auto v1 =
        read_as(TargetFormat::XliffV1, R"(<xliff version="1.2"><file source-language="en" target-language="de">
<body>
  <trans-unit id="new"><source>Open</source><target state="new">Öffnen?</target><note>Menu</note></trans-unit>
  <trans-unit id="needs"><source>Close</source><target state="needs-translation">Schließen?</target></trans-unit>
  <trans-unit id="review"><source>Save</source><target state="needs-review-translation">Sichern</target></trans-unit>
  <trans-unit id="done"><source>Quit</source><target state="translated">Beenden</target></trans-unit>
  <trans-unit id="final"><source>Undo</source><target state="final">Rückgängig</target></trans-unit>
</body></file></xliff>)",
                "de", "de.xlf");
    // An untranslated message shows its source text, so the draft wording cannot reach users as if
    // it were approved.
    EXPECT_EQ(v1.text("de", "new"), "Open");
    // The translator's note stays first and the draft is added on a line of its own, naming the
    // state it was in.
    EXPECT_EQ(v1.messages("de").at("new").comment, "Menu\nDraft (new): Öffnen?");
    EXPECT_EQ(v1.text("de", "needs"), "Close");
    EXPECT_EQ(v1.messages("de").at("review").comment, "Draft (needs-review-translation): Sichern");
    EXPECT_EQ(v1.text("de", "done"), "Beenden");
    EXPECT_EQ(v1.text("de", "final"), "Rückgängig");
    // One diagnostic is given for each draft state, with a count of its units. The first is about
    // "needs-review-translation", the last of the three in the document, so the order is not that
    // of the units.
    ASSERT_EQ(v1.diagnostics.size(), 3U);
    EXPECT_EQ(v1.diagnostics[0].message,
              "1 unit in state 'needs-review-translation' in 'de.xlf' imported as untranslated, its draft kept in the "
              "comment");

    // Version 2.0 puts the state on the segment instead of the target. "initial" is a draft there,
    // while "reviewed" is accepted.
    const auto v2 = read_as(TargetFormat::XliffV2, R"(<xliff version="2.0" srcLang="en" trgLang="fr"><file id="f">
  <unit id="a"><segment state="initial"><source>Open</source><target>Ouvrir</target></segment></unit>
  <unit id="b"><segment state="reviewed"><source>Close</source><target>Fermer</target></segment></unit>
</file></xliff>)",
                            "fr", "fr.xlf");
    EXPECT_EQ(v2.text("fr", "a"), "Open");
    EXPECT_EQ(v2.messages("fr").at("a").comment, "Draft (initial): Ouvrir");
    EXPECT_EQ(v2.text("fr", "b"), "Fermer");
}

// Files of several translation domains hold the same ids apart, as the app asks for them by domain and id; an app of
// one domain, as Angular's "messages.xlf" beside "messages.fr.xlf", asks for its ids as they stand.
TEST(XliffReader, EachDomainOfSeveralIsANamespace) {
    // Three slots: the target-language attribute, the source text and a whole `<target>` element.
    // The first and last may be left empty for a source-only file.
    constexpr std::string_view kUnit = R"(<xliff version="1.2"><file source-language="en" {}><body>
<trans-unit id="required"><source>{}</source>{}</trans-unit></body></file></xliff>)";
    // Writes the given files into a fresh folder, imports them together and flattens the catalogue
    // to "locale key" entries. The folder is removed on return, so the import has to finish inside
    // this lambda.
    const auto imported = [&](const std::vector<std::pair<std::string, std::string>>& files) {
        const test::TempDir folder;
        ImportOptions options{.source_locale = "en"};
        for (const auto& [name, text] : files) {
            folder.write(name, text);
            options.selections.push_back({.path = folder.path() / name, .format = TargetFormat::XliffV1});
        }
        ImportResult result = test::must(import_sources(options));
        // The streamed message is evaluated only when the expectation fails, which is when the
        // list has a first element to show.
        EXPECT_TRUE(result.diagnostics.empty()) << result.diagnostics.front().message;
        std::map<std::string, std::string> keys;
        for (const LocaleResource& resource : result.catalog.locales)
            for (const auto& [key, message] : resource.messages)
                keys[resource.locale.tag() + " " + key] = test::notation(*message.value);
        return keys;
    };
    const auto de = [&](std::string_view source, std::string_view target) {
        return fmt::format(kUnit, R"(target-language="de")", source, fmt::format("<target>{}</target>", target));
    };
    // Two stems, "messages" and "validators", both hold the id "required". Without the stem as a
    // prefix one text would overwrite the other. The English entries come from the `<source>`
    // elements, as no English file is given.
    EXPECT_EQ(imported({{"translations/messages.de.xlf", de("Required", "Pflicht")},
                        {"translations/validators.de.xlf", de("This value is required.", "Dieser Wert fehlt.")}}),
              (std::map<std::string, std::string>{{"de messages.required", "Pflicht"},
                                                  {"de validators.required", "Dieser Wert fehlt."},
                                                  {"en messages.required", "Required"},
                                                  {"en validators.required", "This value is required."}}));
    // "messages.xlf" and "messages.de.xlf" share one stem once the locale is set aside, so there
    // is a single domain and the key stays plain "required".
    EXPECT_EQ(imported({{"locale/messages.xlf", fmt::format(kUnit, "", "Required", "")},
                        {"locale/messages.de.xlf", de("Required", "Pflicht")}}),
              (std::map<std::string, std::string>{{"de required", "Pflicht"}, {"en required", "Required"}}));
}

// Angular looks each translation up by the id it extracted (most often a number, which no project key can be), its
// placeholders by the ids of their `<x/>`: the build of an imported "messages.xlf" beside "messages.fr.xlf" holds the
// same, in files of the same names.
TEST(XliffReader, AngularFindsTheTranslationsOfTheBuildUnderItsIds) {
    REQUIRE_TOOL("python3");
    // Used as a format string with four slots: the target-language attribute and one `<target>`
    // per unit. Literal braces are therefore doubled, and `{{{{ name }}}}` comes out as `{{ name
    // }}`.
    constexpr std::string_view kFile = R"(<?xml version="1.0" encoding="UTF-8" ?>
<xliff version="1.2" xmlns="urn:oasis:names:tc:xliff:document:1.2">
  <file source-language="en" {} datatype="plaintext" original="ng2.template">
    <body>
      <trans-unit id="greeting" datatype="html">
        <source>Hello <x id="INTERPOLATION" equiv-text="{{{{ name }}}}"/>!</source>{}
      </trans-unit>
      <trans-unit id="introText" datatype="html">
        <source>Read <x id="START_TAG_SPAN" ctype="x-span" equiv-text="&lt;span&gt;"/>this<x id="CLOSE_TAG_SPAN" ctype="x-span" equiv-text="&lt;/span&gt;"/> first</source>{}
      </trans-unit>
      <trans-unit id="4829385921837289450" datatype="html">
        <source>Close</source>{}
      </trans-unit>
    </body>
  </file>
</xliff>
)";
    const test::TempDir folder;
    folder.write("src/locale/messages.xlf", fmt::format(kFile, "", "", "", ""));
    // The French targets repeat only the ids of the `<x/>` elements, without `equiv-text`, so the
    // ids alone have to link placeholders between source and target.
    folder.write("src/locale/messages.fr.xlf",
                 fmt::format(kFile, R"(target-language="fr")",
                             R"(<target state="translated">Bonjour <x id="INTERPOLATION"/> !</target>)",
                             R"(<target>Lisez <x id="START_TAG_SPAN"/>ceci<x id="CLOSE_TAG_SPAN"/> d'abord</target>)",
                             "<target>Fermer</target>"));
    ImportOptions options{.source_locale = "en"};
    for (const char* name : {"src/locale/messages.xlf", "src/locale/messages.fr.xlf"})
        options.selections.push_back({.path = folder.path() / name, .format = TargetFormat::XliffV1});
    const ImportResult imported = test::must(import_sources(options));
    // Both files must fold into one target, since the build below compiles only the first one.
    ASSERT_EQ(imported.config.targets.size(), 1U);
    const test::TempDir built;
    // Compiling with the target that the import itself configured is what is being tested: file
    // names, unit ids and placeholder ids all have to survive in the catalogue and that
    // configuration.
    test::compile(imported.catalog, imported.config.targets.front()).write_to(built);
    // Runs the helper script on one file and returns what it prints, so the original and the built
    // file are compared by what a consumer finds in them, not byte by byte.
    const auto read = [](const Path& file) {
        return test::output_of(
            {"python3", (test::source_root() / "tests/core/importers/angular_xliff.py").string(), file.string()});
    };
    const std::string original = read(folder.path() / "src/locale/messages.fr.xlf");
    // The original's reading is pinned to a literal first. Otherwise a script that printed the
    // same wrong output for both files would let the comparison below pass.
    EXPECT_EQ(original, "{\"4829385921837289450\": \"Fermer\", \"greeting\": \"Bonjour {INTERPOLATION} !\", "
                        "\"introText\": \"Lisez {START_TAG_SPAN}ceci{CLOSE_TAG_SPAN} d'abord\"}\n");
    // Angular's configuration names each locale's file, which the build names as the project did.
    EXPECT_EQ(read(built.path() / "messages.fr.xlf"), original);
    // The source file keeps its name without a locale, just as it was imported.
    EXPECT_TRUE(path_exists(built.path() / "messages.xlf"));
}

// A group whose units are named after plural categories is read back as one message with variants.
// The group supplies the key and the comment, and each unit supplies a variant.
TEST(XliffReader, GroupsOfPluralFormsAreOneMessage) {
    const auto file = read_as(TargetFormat::XliffV1, R"(<xliff version="1.2">
  <file source-language="en" target-language="de"><body>
    <group id="files" resname="files"><note>Copied</note>
      <trans-unit id="files.one" resname="one"><source>one file</source><target>eine Datei</target></trans-unit>
      <trans-unit id="files.other" resname="other">
        <source><ph id="1" equiv-text="{$n}">{NUMBER($n)}</ph> files</source><target/></trans-unit>
    </group>
    <group id="menu" resname="Menu">
      <trans-unit id="open" resname="one"><source>Open</source></trans-unit>
    </group>
  </body></file></xliff>)");
    // The selector takes its name from the placeholder found in the forms, here `$n`.
    EXPECT_EQ(file.text("en", "files"), "{NUMBER $n ? one: one file | other*: {NUMBER $n} files}");
    EXPECT_EQ(file.messages("en").at("files").comment, "Copied");
    // The empty target of "other" adds no variant, so "one" is the only German form and becomes
    // the default. With no placeholder left to name the selector, it is called `$count`.
    EXPECT_EQ(file.text("de", "files"), "{NUMBER $count ? one*: eine Datei}");
    // One unit with the resname "one" does not make "menu" a plural; the unit stays a message
    // under its own id.
    EXPECT_EQ(file.text("en", "open"), "Open");

    // A select's group names its variable; a group that names none stays its units.
    const auto selects = read_as(TargetFormat::XliffV2, R"(<xliff version="2.0" srcLang="en" trgLang="de">
  <file id="f">
    <group id="liked" name="liked" type="tarvelin:select-gender">
      <unit id="liked.male" name="male"><segment><source>He</source><target>Er</target></segment></unit>
      <unit id="liked.other" name="other"><segment><source>They</source><target>Sie</target></segment></unit>
    </group>
    <group id="plain" name="plain">
      <unit id="plain.male" name="male"><segment><source>x</source></segment></unit>
    </group>
  </file></xliff>)");
    // The part of the group's `type` after "select-" becomes the variable, `$gender`, and the unit
    // names become the variants, with "other" as the default.
    EXPECT_EQ(selects.text("en", "liked"), "{$gender ? male: He | other*: They}");
    EXPECT_EQ(selects.text("de", "liked"), "{$gender ? male: Er | other*: Sie}");
    EXPECT_EQ(selects.text("en", "plain.male"), "x");
}

TEST(XliffReader, ReportsATextReplacedFromAnotherFileElement) {
    const auto file = read_as(TargetFormat::XliffV1, R"(<xliff version="1.2">
  <file original="one" source-language="en"><body><trans-unit id="k"><source>A</source></trans-unit></body></file>
  <file original="two" source-language="en"><body><trans-unit id="k"><source>B</source></trans-unit></body></file>
</xliff>)");
    EXPECT_EQ(file.text("en", "k"), "B");
    ASSERT_EQ(file.diagnostics.size(), 1U);
}

TEST(XliffReader, SourceTextsThatTranslationsRepeatNeverDisplaceTheSourcesOwn) {
    // Builds a one-unit document. An empty `target` leaves out both the language attribute and the
    // `<target>` element, which makes it the source language's own file.
    const auto document = [](std::string_view target, std::string_view source, std::string_view translation) {
        const std::string target_attribute = target.empty() ? "" : fmt::format(R"( target-language="{}")", target);
        const std::string target_element = target.empty() ? "" : fmt::format("<target>{}</target>", translation);
        return fmt::format(R"(<xliff version="1.2"><file original="app" source-language="en"{}><body>
  <trans-unit id="k"><source>{}</source>{}</trans-unit></body></file></xliff>)",
                           target_attribute, source, target_element);
    };
    // Read in the order of their paths, as the import does: a copy before the source's own file and one after it.
    auto read = read_as(TargetFormat::XliffV1, document("de", "Older", "Alt"), "de", "de.xlf");
    // The English file is read second, so its "Current" has to replace the "Older" already taken
    // from the German file. The Polish and Russian copies read afterwards must not replace it in
    // turn.
    read_more(read, TargetFormat::XliffV1, document("", "Current", ""), "en", "en.xlf");
    read_more(read, TargetFormat::XliffV1, document("pl", "Newer", "Nowy"), "pl", "pl.xlf");
    read_more(read, TargetFormat::XliffV1, document("ru", "Oldest", "Tekushchiy"), "ru", "ru.xlf");
    EXPECT_EQ(read.text("en", "k"), "Current");
    EXPECT_EQ(read.text("de", "k"), "Alt");
    EXPECT_EQ(read.text("pl", "k"), "Nowy");
    EXPECT_EQ(read.text("ru", "k"), "Tekushchiy");
    EXPECT_TRUE(read.diagnostics.empty()) << read.diagnostics.front().message;
    // Older, Newer and Oldest each differ from Current. The copy read before the source's own file
    // is counted too, and the differences are only counted here, not reported as diagnostics.
    EXPECT_EQ(read.stem.differing_copies(), 3U);

    // Without a file of its own, the source takes its text from the copies, which differ harmlessly.
    auto copies = read_as(TargetFormat::XliffV1, document("de", "Older", "Alt"), "de", "de.xlf");
    read_more(copies, TargetFormat::XliffV1, document("pl", "Newer", "Nowy"), "pl", "pl.xlf");
    // Only two copies exist, and the second differs from the first, which gives one difference.
    EXPECT_EQ(copies.stem.differing_copies(), 1U);
    EXPECT_TRUE(copies.diagnostics.empty());
}

// Entries with a type or a MIME type, names that start with ">>" and a blank name yield no
// message. The composite format items in "Total" run from formats that can be kept to one that
// cannot be parsed.
TEST(ResxReader, TextResourcesOnly) {
    const auto file = read_as(TargetFormat::DotnetResx, R"(<?xml version="1.0" encoding="utf-8"?>
<root>
  <data name="Title" xml:space="preserve"><value>Hello {0}</value><comment>Window title</comment></data>
  <data name="Twice"><value>x</value><comment>first</comment><comment>  </comment></data>
  <data name="Empty"><value></value></data>
  <data name="Closed"><value/></data>
  <data name="Icon" type="System.Drawing.Bitmap"><value>AAAA</value></data>
  <data name="Blob" mimetype="application/x-microsoft.net.object.binary.base64"><value>AAAA</value></data>
  <data name=">>label1.Name"><value>label1</value></data>
  <data name=" "><value>blank</value></data>
  <data name="Prefixed"><x:value xmlns:x="urn:x"><![CDATA[a <b>]]></x:value></data>
  <data name="Total"><value>{0:N2}, {1:D3}, {2:n}|{3,-8}|{4:C}|{5:F1}|{6:yyyy-MM-dd}|{7,x}</value></data>
</root>)",
                              "de");
    const MessageMap& messages = file.messages("de");
    // Title, Twice, Empty, Prefixed and Total. "Closed" is not among them: `<value/>` gives no
    // message, while `<value></value>` gives an empty one.
    EXPECT_EQ(messages.size(), 5U);
    // A number format that the model can hold is kept; every other format part is dropped with a warning.
    EXPECT_EQ(file.text("de", "Total"),
              "{NUMBER $arg0 minimumFractionDigits=2 maximumFractionDigits=2}, {NUMBER $arg1 minimumIntegerDigits=3}, "
              "{NUMBER $arg2}|{$arg3}|{$arg4}|{NUMBER $arg5 minimumFractionDigits=1 maximumFractionDigits=1}|{$arg6}|"
              "{7,x}");
    // The text of the blank name is reported as skipped; the resources that are no text are not.
    ASSERT_FALSE(file.diagnostics.empty());
    EXPECT_EQ(file.diagnostics.front().message, "the entry on line 10 is a <data> without \"name\" and was skipped");
    std::vector<std::string> warnings;
    // The first diagnostic was checked above and is skipped here. `subspan(1)` needs at least one
    // element, which the assertion before it ensures.
    for (const CompilerDiagnostic& diagnostic : std::span(file.diagnostics).subspan(1)) {
        EXPECT_EQ(diagnostic.message_id, "Total");
        warnings.push_back(diagnostic.message);
    }
    // The warnings follow the order of the text. `F1` keeps its one decimal digit but loses its
    // ungrouped style, so it warns although it still becomes a NUMBER; `N2`, `D3` and `n` fit
    // completely and give no warning.
    EXPECT_EQ(warnings, (std::vector<std::string>{"the alignment '-8' of '{3,-8}' was dropped",
                                                  "the format 'C' of '{4:C}' was dropped",
                                                  "the ungrouped style of format 'F1' of '{5:F1}' was dropped",
                                                  "the format 'yyyy-MM-dd' of '{6:yyyy-MM-dd}' was dropped"}));
    EXPECT_EQ(file.text("de", "Title"), "Hello {$arg0}");
    EXPECT_EQ(messages.at("Title").comment, "Window title");
    // The second, blank `<comment>` replaces the first, which leaves no comment at all.
    EXPECT_EQ(messages.at("Twice").comment, std::nullopt);
    EXPECT_EQ(file.text("de", "Empty"), "");
    // The element is recognised by its local name, so the `x:` prefix makes no difference.
    EXPECT_EQ(file.text("de", "Prefixed"), "a <b>");
}

// The `Culture` attribute decides the locale, and "fr_FR" is stored as "fr-FR" in spite of the
// "de" passed in. A text may stand in `Value` or as the element's content; with neither it is
// empty.
TEST(WixReader, CultureValuesAndComments) {
    const auto file = read_as(TargetFormat::WixWxl, R"(<?xml version="1.0" encoding="utf-8"?>
<WixLocalization Culture="fr_FR" Codepage="1252" xmlns="http://schemas.microsoft.com/wix/2006/localization">
  <!-- Shown first -->
  <String Id="A" Value="x" />
  <String Id="B" />
  <String Id="C">[ProductName] Setup</String>
  <String Id="D"><![CDATA[a & b]]></String>
  <String Id="E">[\[]x[\]] [#file] [%TEMP] [1]</String>
  <String Id="F" Value="[\[]Enter[\]] [\\] [\x"/>
</WixLocalization>)",
                              "de");
    ASSERT_TRUE(file.outcome);
    EXPECT_EQ(file.text("fr-FR", "A"), "x");
    EXPECT_EQ(file.messages("fr-FR").at("A").comment, "Shown first");
    EXPECT_EQ(file.text("fr-FR", "B"), "");
    // A property is the installer's placeholder; other bracketed forms are its own business.
    EXPECT_EQ(file.text("fr-FR", "C"), "{$ProductName} Setup");
    EXPECT_EQ(file.text("fr-FR", "D"), "a & b");
    // `[\[]` and `[\]]` are the escapes for single brackets and are decoded. File, environment and
    // numbered references keep their brackets and are not made placeholders.
    EXPECT_EQ(file.text("fr-FR", "E"), "[x] [#file] [%TEMP] [1]");
    // `[\\]` decodes to one backslash. The final `[\x` is never closed, so it is no escape and
    // stays as text.
    EXPECT_EQ(file.text("fr-FR", "F"), "[Enter] \\ [\\x");
}

// The leading `{}` is XAML's own escape for a text that starts with a brace and is removed first.
// Only the rest is read as a .NET format string, where `{{1}}` means a literal "{1}".
TEST(XamlReader, KeysAndEscapedBraces) {
    const auto file = read_as(TargetFormat::WpfXaml, R"(<ResourceDictionary
    xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
    xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml"
    xmlns:system="clr-namespace:System;assembly=mscorlib">
    <!-- Count -->
    <system:String x:Key="Greeting">{}{0} items, {{1}} {1:N2}</system:String>
    <system:String x:Key="Unformatted">{}{fun} {{x}} {}</system:String>
    <String Key="Plain">Hi</String>
    <system:String y:Key="Other" xmlns:y="urn:y">no</system:String>
    <system:String x:Key="Data"><![CDATA[<tag>]]></system:String>
</ResourceDictionary>)");
    const MessageMap& messages = file.messages("en");
    EXPECT_EQ(file.text("en", "Greeting"),
              "{$arg0} items, {1} {NUMBER $arg1 minimumFractionDigits=2 maximumFractionDigits=2}");
    // No program formats a value that .NET's formatting would refuse, so its braces are text.
    EXPECT_EQ(file.text("en", "Unformatted"), "{fun} {{x}} {}");
    EXPECT_EQ(messages.at("Greeting").comment, "Count");
    // A `Key` without a prefix is accepted, and so is a `String` element without one.
    EXPECT_EQ(file.text("en", "Plain"), "Hi");
    EXPECT_EQ(file.text("en", "Data"), "<tag>");
    // Greeting, Unformatted, Plain and Data. "Other" is left out because its `Key` belongs to the
    // unrelated namespace "urn:y", so the namespace counts and not just the attribute's name.
    EXPECT_EQ(messages.size(), 4U);
}

} // namespace
} // namespace tarvelin
