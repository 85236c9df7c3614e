#include "core/emitters/dispatch.h"
#include "core/emitters/xml_file.h"
#include "support/projects/awkward_project.h"
#include "support/results.h"

namespace tarvelin::test {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

const std::string kHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- " + std::string(kHeader) + " -->\n";

/// A reordered message with a comment, a plural, a message that Polish lacks and one that only Polish has.
ProjectCatalog small_catalog() {
    return catalog_of(SourceFormat::Fluent, {{"en", R"(# It's -- short
sent-to = {$a} & {$b} or {$a}
files = {$n ->
    [one] A file
   *[other] {NUMBER($n)} files
}
lost = {" "}Lost
)"},
                                             {"pl", R"(extra = "Tu"
files = {$n ->
    [0] Brak
    [one] Plik
   *[many] {$n} plików
}
sent-to = {$b} {$c} {$a}
)"}});
}

TEST(Xliff, Version1PairsCodesAndVariantsWithTheSource) {
    const Compiled result = compile(small_catalog(), TargetFormat::XliffV1);
    EXPECT_EQ(result.text("pl.xlf"), kHead + R"x(<xliff xmlns="urn:oasis:names:tc:xliff:document:1.2" version="1.2">
  <file original="messages" source-language="en" target-language="pl" datatype="plaintext">
    <body>
      <trans-unit id="sent-to">
        <source><x id="a" equiv-text="{$a}"/> &amp; <x id="b" equiv-text="{$b}"/> or )x"
                                             R"x(<x id="a" equiv-text="{$a}"/></source>
        <target state="translated"><x id="b" equiv-text="{$b}"/> <x id="c" equiv-text="{$c}"/> )x"
                                             R"x(<x id="a" equiv-text="{$a}"/></target>
        <note>It&apos;s -- short</note>
      </trans-unit>
      <group id="files" resname="files">
        <trans-unit id="files.0" resname="0">
          <source><ph id="1" equiv-text="{$n}">{NUMBER($n)}</ph> files</source>
          <target state="translated">Brak</target>
        </trans-unit>
        <trans-unit id="files.one" resname="one">
          <source>A file</source>
          <target state="translated">Plik</target>
        </trans-unit>
        <trans-unit id="files.few" resname="few">
          <source><ph id="1" equiv-text="{$n}">{NUMBER($n)}</ph> files</source>
          <target state="translated"><x id="n" equiv-text="{$n}"/> plików</target>
        </trans-unit>
        <trans-unit id="files.many" resname="many">
          <source><ph id="1" equiv-text="{$n}">{NUMBER($n)}</ph> files</source>
          <target state="translated"><x id="n" equiv-text="{$n}"/> plików</target>
        </trans-unit>
        <trans-unit id="files.other" resname="other">
          <source><ph id="1" equiv-text="{$n}">{NUMBER($n)}</ph> files</source>
          <target state="translated"><x id="n" equiv-text="{$n}"/> plików</target>
        </trans-unit>
      </group>
      <trans-unit id="lost">
        <source xml:space="preserve"> Lost</source>
        <target state="needs-translation"/>
      </trans-unit>
      <trans-unit id="extra">
        <source>&quot;Tu&quot;</source>
        <target state="translated">&quot;Tu&quot;</target>
      </trans-unit>
    </body>
  </file>
</xliff>
)x");
    EXPECT_THAT(result.text("en.xlf"), Not(HasSubstr("target")));
    EXPECT_THAT(result.warnings(WarningCode::LossyFunctionCall),
                ElementsAre("function 'NUMBER()' in 'files' is emitted as an opaque XLIFF <ph> placeholder"));
}

// A 2.x unit's source is the source language's text to every tool that reads it, the import too: a message that only
// the translation has keeps its translation as the target and gets an empty source, and the warning names it.
TEST(Xliff, Version2WritesNoTranslationAsASource) {
    for (const TargetFormat format : {TargetFormat::XliffV2, TargetFormat::XliffV22}) {
        const Compiled result = compile(small_catalog(), format);
        const std::string text = result.text("pl.xlf");
        const std::size_t unit = text.find(R"(<unit id="extra">)");
        ASSERT_NE(unit, std::string::npos);
        EXPECT_THAT(text.substr(unit, text.find("</unit>", unit) - unit),
                    AllOf(HasSubstr("<source></source>"), HasSubstr("<target>&quot;Tu&quot;</target>")));
        EXPECT_THAT(result.text("en.xlf"), Not(HasSubstr("Tu")));
        EXPECT_THAT(result.warnings(WarningCode::MissingLocaleMessage, "pl"),
                    testing::Contains(HasSubstr("message 'extra' is not in the source locale")));
    }
}

TEST(Xliff, Version2KeepsOriginalDataApart) {
    // French counts one, many (a million) and other, each a unit of its own.
    const auto catalog = catalog_of(SourceFormat::Mf2, {{"en", "# Note\na = {$x}{$x}\na.other = B\nc = C"},
                                                        {"fr", "a = .input {$n :number} .match $n * {{{$x}!}}\n"
                                                               "a.other = b"}});
    const Compiled result = compile(catalog, TargetFormat::XliffV21);
    const auto unit = [](const char* name) {
        return fmt::format(R"(      <unit id="a.{0}" name="{0}">
        <originalData>
          <data id="d1">{{$x}}</data>
        </originalData>
        <segment state="translated">
          <source><ph id="1" dataRef="d1" equiv="{{$x}}"/><ph id="2" dataRef="d1" equiv="{{$x}}"/></source>
          <target><ph id="1" dataRef="d1" equiv="{{$x}}"/>!</target>
        </segment>
      </unit>
)",
                           name);
    };
    EXPECT_EQ(result.text("fr.xlf"),
              kHead + R"(<xliff xmlns="urn:oasis:names:tc:xliff:document:2.0" version="2.1" srcLang="en" trgLang="fr">
  <file id="messages">
    <group id="a" name="a">
      <notes>
        <note category="description">Note</note>
      </notes>
)" + unit("one") + unit("many") +
                  unit("other") +
                  R"(    </group>
    <unit id="a.other_2">
      <segment state="translated">
        <source>B</source>
        <target>b</target>
      </segment>
    </unit>
    <unit id="c">
      <segment state="initial">
        <source>C</source>
      </segment>
    </unit>
  </file>
</xliff>
)");
    EXPECT_THAT(result.text("en.xlf"), AllOf(Not(HasSubstr("state")), Not(HasSubstr("trgLang"))));
}

TEST(Xliff, EitherVersionRenamesATranslatedUnitWhoseIdAVariantTookWithItsOwnSourceAndTarget) {
    // The variant `other` of `a` asks for the id that the message `a.other` asks for; the message comes second.
    const auto catalog = catalog_of(SourceFormat::Mf2, {{"en", "a = .input {$n :number} .match $n * {{A}}\n"
                                                               "a.other = Source text\n"},
                                                        {"fr", "a = .input {$n :number} .match $n * {{a}}\n"
                                                               "a.other = Texte cible\n"}});
    for (const auto& [format, unit] :
         {std::pair(TargetFormat::XliffV1, "trans-unit"), std::pair(TargetFormat::XliffV2, "unit")}) {
        SCOPED_TRACE(unit);
        const std::string text = compile(catalog, format).text("fr.xlf");
        const std::string renamed = fmt::format(R"(<{} id="a.other_2">)", unit);
        const std::size_t begin = text.find(renamed);
        ASSERT_NE(begin, std::string::npos);
        EXPECT_EQ(text.find(fmt::format(R"(<{} id="a.other")", unit), begin), std::string::npos);
        const std::string_view renamed_unit =
            std::string_view(text).substr(begin, text.find(fmt::format("</{}>", unit), begin) - begin);
        EXPECT_THAT(renamed_unit, AllOf(HasSubstr("<source>Source text</source>"), HasSubstr("Texte cible</target>")));
    }
}

TEST(Xliff, EitherVersionRenamesAUnitWhoseIdOnlyOneLocaleAsksForTwice) {
    // Each locale asks for the same ids but for the variants its language counts, and two of them for one twice:
    // Swedish's variant `other` of `a` takes the id of the message `a.other`, and Dutch's message `b.0`, which no other
    // locale has, the id of its own variant `0` of `b`.
    const std::string source = "a = A\na.other = Source text\nb = .input {$n :number} .match $n one {{B}} * {{Bs}}\n"
                               "c = C\n";
    const std::string translated = "a = a\na.other = Texte cible\nb = .input {$n :number} .match $n * {{b}}\nc = c\n";
    const std::string dutch = "a = a\na.other = Doeltekst\nb = .input {$n :number} .match $n 0 {{geen}} * {{b}}\n"
                              "c = c\nb.0 = Extra\n";
    const std::string swedish = "a = .input {$n :number} .match $n * {{a}}\na.other = Måltext\n"
                                "b = .input {$n :number} .match $n * {{b}}\nc = c\n";
    const auto catalog = catalog_of(
        SourceFormat::Mf2,
        {{"en", source}, {"es", translated}, {"fr", translated}, {"it", translated}, {"nl", dutch}, {"sv", swedish}});
    for (const auto& [format, unit_name] :
         {std::pair(TargetFormat::XliffV1, "trans-unit"), std::pair(TargetFormat::XliffV2, "unit")}) {
        SCOPED_TRACE(unit_name);
        const Compiled result = compile(catalog, format);
        const std::string_view unit = unit_name;
        const auto ids = [&](const std::string& locale) {
            const std::string text = result.text(locale + ".xlf");
            std::vector<std::string> found;
            const std::string opening = fmt::format("<{} id=\"", unit);
            for (std::size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at)) {
                at += opening.size();
                found.push_back(text.substr(at, text.find('"', at) - at));
            }
            return found;
        };
        EXPECT_THAT(ids("sv"), ElementsAre("a.one", "a.other", "a.other_2", "b.one", "b.other", "c"));
        EXPECT_THAT(ids("nl"), ElementsAre("a", "a.other", "b.0", "b.one", "b.other", "c", "b.0_2"));
        for (const char* locale : {"en", "es", "fr", "it"})
            EXPECT_THAT(ids(locale), Not(testing::Contains(EndsWith("_2")))) << locale;
    }
}

TEST(Xliff, Version2NumbersOneCodeASegmentByPlaceholderAndData) {
    const auto catalog =
        catalog_of(SourceFormat::Mf2, {{"en", "same = {$n} x\nformatted = {$n :number}\n"
                                              "other = {$a}\nadded = A\ngone = {$a}\n"},
                                       {"de", "same = {$n} y\nformatted = {$n :number minimumFractionDigits=2}\n"
                                              "other = {$b}\nadded = {$a}\ngone = B\n"}});
    const std::string text = compile(catalog, TargetFormat::XliffV2).text("de.xlf");
    const auto segment = [&](std::string_view id) {
        const std::size_t begin = text.find(fmt::format(R"(<unit id="{}">)", id));
        return text.substr(begin, text.find("</unit>", begin) - begin);
    };
    EXPECT_THAT(segment("same"),
                AllOf(HasSubstr(R"(<source><ph id="1" dataRef="d1" equiv="{$n}"/> x</source>)"),
                      HasSubstr(R"(<target><ph id="1" dataRef="d1" equiv="{$n}"/> y</target>)"), Not(HasSubstr("d2"))));
    // One placeholder written two ways: the same id, its data twice.
    EXPECT_THAT(segment("formatted"), AllOf(HasSubstr(R"(<source><ph id="1" dataRef="d1" equiv="{$n}"/></source>)"),
                                            HasSubstr(R"(<target><ph id="1" dataRef="d2" equiv="{$n}"/></target>)"),
                                            HasSubstr(R"(<data id="d2">)")));
    EXPECT_THAT(segment("other"), HasSubstr(R"(<target><ph id="2" dataRef="d2" equiv="{$b}"/></target>)"));
    EXPECT_THAT(segment("added"), AllOf(HasSubstr(R"(<target><ph id="1" dataRef="d1" equiv="{$a}"/></target>)"),
                                        HasSubstr("<source>A</source>")));
    EXPECT_THAT(segment("gone"), AllOf(HasSubstr(R"(<source><ph id="1" dataRef="d1" equiv="{$a}"/></source>)"),
                                       HasSubstr("<target>B</target>")));
}

TEST(XmlSpace, IsPreservedForABreakATabTwoSpacesOrSpaceAtAnEndWhereverTheyFall) {
    // Single spaces between words never ask for it; the rest do at every place, either side of every sixteen bytes.
    for (std::size_t size = 1; size <= 40; ++size) {
        std::string words(size, 'w');
        for (std::size_t at = 1; at + 1 < size; at += 3)
            words[at] = ' ';
        EXPECT_FALSE(text_needs_space_preserve(words)) << words;
        for (std::size_t at = 0; at < size; ++at) {
            for (const std::string_view put : {" ", "  ", "\t", "\n", "\r"}) {
                std::string text(size, 'w');
                text.replace(at, std::min(put.size(), size - at), put.substr(0, size - at));
                const bool one_space_within = text.find(' ') != 0 && text.rfind(' ') + 1 != size &&
                                              text.find("  ") == std::string::npos && put.starts_with(' ');
                EXPECT_EQ(text_needs_space_preserve(text), !one_space_within) << '"' << text << '"';
            }
        }
    }
    EXPECT_FALSE(text_needs_space_preserve(""));
    EXPECT_TRUE(text_needs_space_preserve("w\u00A0"));
}

TEST(XmlText, LeavesOutWhatXmlCannotHoldWhereverItFalls) {
    // Either side of every sixteen and eight bytes; the byte just past the control range and a lead byte of other
    // characters stay.
    for (std::size_t at = 0; at <= 40; ++at) {
        for (const std::string_view lost : {"\x01", "\x1f", "\xef\xbf\xbe", "\xef\xbf\xbf"}) {
            const std::string text =
                std::string(at, 'w') + std::string(lost) + " \xef\xbc\xa6" + std::string(40 - at, 'v');
            const Compiled result = compile(mf2_catalog("m = " + text + "\n"), TargetFormat::XliffV1);
            EXPECT_THAT(result.text("en.xlf"),
                        HasSubstr(">" + std::string(at, 'w') + " \xef\xbc\xa6" + std::string(40 - at, 'v') + "<"))
                << at;
        }
    }
}

TEST(Xliff, WritesACallAsItsSourceWritesItWithEveryArgumentAndOption) {
    const Compiled result =
        compile(fluent_catalog("m = { NUMBER($n, minimumFractionDigits: 2, style: \"percent\") } left\n"),
                TargetFormat::XliffV1);
    EXPECT_THAT(
        result.text("en.xlf"),
        HasSubstr(
            R"(<ph id="1" equiv-text="{$n}">{NUMBER($n, minimumFractionDigits: 2, style: &quot;percent&quot;)}</ph>)"));
}

TEST(Qt, ListsEverySourceMessageWithItsTranslation) {
    const Compiled result = compile(small_catalog(), TargetFormat::QtTsId);
    EXPECT_EQ(result.text("pl.ts"), kHead + R"(<!DOCTYPE TS>
<TS version="2.1" language="pl" sourcelanguage="en">
  <context>
    <name></name>
    <message id="sent-to">
      <source>%1 &amp; %2 or %1</source>
      <extracomment>It&apos;s -- short</extracomment>
      <translation>%2 %3 %1</translation>
    </message>
    <message id="files" numerus="yes">
      <source>%n files</source>
      <translation>
        <numerusform>Plik</numerusform>
        <numerusform>%n plików</numerusform>
        <numerusform>%n plików</numerusform>
      </translation>
    </message>
    <message id="lost">
      <source> Lost</source>
      <translation type="unfinished"></translation>
    </message>
    <message id="extra">
      <source>&quot;Tu&quot;</source>
      <translation>&quot;Tu&quot;</translation>
    </message>
  </context>
</TS>
)");
    EXPECT_THAT(result.warnings(WarningCode::LossyFunctionCall), IsEmpty());
    EXPECT_THAT(result.warnings(WarningCode::UnsupportedExactNumericSelector),
                ElementsAre("exact numeric variant '[0]' in 'files' cannot be represented in Qt Linguist <numerusform> "
                            "slots"));
}

TEST(Qt, ContextsFollowSourceFilesAndEqualTextsGetTheirKeys) {
    ProjectCatalog catalog =
        catalog_of(SourceFormat::Mf2, {{"en", "a = Open\nb = Open\nc = Open"}, {"pt-BR", "c = Abrir"}});
    catalog.locales[0].messages["c"].span.file = "locales/en/menu.mf2";
    EXPECT_THAT(
        compile(catalog, TargetFormat::QtTsContext).text("pt_BR.ts"),
        AllOf(HasSubstr("<name>messages</name>\n    <message>\n      <source>Open</source>\n      <comment>a<"),
              HasSubstr("<comment>b</comment>"),
              HasSubstr("<name>menu</name>\n    <message>\n      <source>Open</source>\n      <translation>Abrir<")));
}

TEST(Android, WritesPluralsAsElementsOrAsIcuText) {
    TargetConfig target = target_of(TargetFormat::AndroidXml);
    EXPECT_EQ(compile(small_catalog(), target).text("values/strings.xml"), kHead + R"(<resources>
    <!-- It's - - short -->
    <string name="sent_to">{a} &amp; {b} or {a}</string>
    <string name="files">{n, plural, one {A file} other {{n, number} files}}</string>
    <string name="lost">" Lost"</string>
</resources>
)");

    target.plural_style = AndroidPluralStyle::PluralsXml;
    EXPECT_EQ(compile(small_catalog(), target).text("values-pl/strings.xml"), kHead + R"(<resources>
    <string name="extra">\"Tu\"</string>
    <plurals name="files">
        <item quantity="one">Plik</item>
        <item quantity="few">%1$d plików</item>
        <item quantity="many">%1$d plików</item>
        <item quantity="other">%1$d plików</item>
    </plurals>
    <string name="sent_to">%2$s %3$s %1$s</string>
</resources>
)");
}

TEST(Android, FoldersNameScriptsAndRegions) {
    const auto catalog = catalog_of(
        SourceFormat::Mf2, {{"de-1996", ""}, {"de-1901", ""}, {"pt-BR", ""}, {"sr-Latn", ""}, {"zh-Hant-TW", ""}});
    EXPECT_THAT(compile(catalog, TargetFormat::AndroidXml).paths(),
                ElementsAre("values/strings.xml", "values-de/strings.xml", "values-pt-rBR/strings.xml",
                            "values-b+sr+Latn/strings.xml", "values-b+zh+Hant+TW/strings.xml"));
}

TEST(Compose, LeavesPercentSignsBlanksAndKeywordsAlone) {
    EXPECT_THAT(compile(awkward_catalog(), TargetFormat::ComposeResources).text("values/strings.xml"),
                AllOf(HasSubstr(R"(<string name="percent">50% off, 20% on<)"), HasSubstr(">50% off %1$s<"),
                      HasSubstr("> a  b <"), HasSubstr(R"(name="continue")"), HasSubstr(R"(>It\'s \"quoted\")"),
                      HasSubstr(R"(<plurals name="files">)"), HasSubstr(R"(<string name="a_b_3">dot<)")));
}

TEST(Resx, WritesDataElementsAfterItsHeaders) {
    const Compiled result = compile(small_catalog(), TargetFormat::DotnetResx);
    EXPECT_THAT(
        result.text("Strings.en.resx"),
        AllOf(testing::StartsWith(kHead + "<root>\n  <resheader name=\"resmimetype\">\n"), EndsWith(R"(</resheader>
  <data name="sent-to" xml:space="preserve">
    <value>{a} &amp; {b} or {a}</value>
    <comment>It's -- short</comment>
  </data>
  <data name="files" xml:space="preserve">
    <value>{n} files</value>
  </data>
  <data name="lost" xml:space="preserve">
    <value> Lost</value>
  </data>
</root>
)")));
    EXPECT_THAT(result.warnings(WarningCode::UnsupportedSelector, "pl"),
                ElementsAre("selector on 'files' is unsupported in .NET RESX (.resx); using default variant"));
    EXPECT_THAT(compile(awkward_catalog(), TargetFormat::WindowsResw).text("Strings/en/Resources.resw"),
                HasSubstr("d&#13;e</comment>"));
}

TEST(Wix, WritesStringsUnderIdentifiers) {
    const Compiled result = compile(small_catalog(), TargetFormat::WixWxl);
    EXPECT_EQ(result.text("en.wxl"),
              kHead + R"(<WixLocalization Culture="en" xmlns="http://wixtoolset.org/schemas/v4/wxl">
  <!-- It&apos;s - - short -->
  <String Id="sent_to" Value="[a] &amp; [b] or [a]"/>
  <String Id="files" Value="[n] files"/>
  <String Id="lost" Value=" Lost"/>
</WixLocalization>
)");
    EXPECT_THAT(result.warnings(WarningCode::UnsupportedExactNumericSelector),
                ElementsAre("select/plural expression in 'files' is not natively supported by WiX Localization (.wxl); "
                            "emitting default variant"));
    EXPECT_THAT(compile(awkward_catalog(), TargetFormat::WixWxl).text("de.wxl"),
                AllOf(HasSubstr(R"(Id="a_b_2" Value="Unterstrich")"), HasSubstr("erste&#10;zweite")));
}

TEST(Xaml, NumbersPlaceholdersByTheSourceAndProtectsBracesAndBlanks) {
    EXPECT_THAT(compile(small_catalog(), TargetFormat::WpfXaml).text("Strings.pl.xaml"), EndsWith(R"(mscorlib">
  <sys:String x:Key="extra">&quot;Tu&quot;</sys:String>
  <sys:String x:Key="files">{}{0} plików</sys:String>
  <sys:String x:Key="sent-to">{}{1} {2} {0}</sys:String>
</ResourceDictionary>
)"));
    EXPECT_THAT(compile(mf2_catalog("m = a  b"), TargetFormat::WpfXaml).text("Strings.en.xaml"),
                HasSubstr(R"(<sys:String x:Key="m" xml:space="preserve">a  b<)"));
}

TEST(EveryWriter, LeavesOutCommentsWhenAskedTo) {
    const ProjectCatalog catalog = awkward_catalog();
    for (const FormatInfo& format : target_formats()) {
        TargetConfig target = target_of(format.format);
        target.include_comments = false;
        const auto result = compile_target(catalog, target);
        if (!result)
            continue;
        EXPECT_THAT(Compiled{*result}.warnings(WarningCode::UnsupportedComment), IsEmpty()) << format.name;
        for (const CompiledFile& file : result->files)
            EXPECT_THAT(file.contents, AllOf(HasSubstr("DO NOT EDIT"), Not(HasSubstr("Who sent what")))) << file.path;
    }
}

} // namespace
} // namespace tarvelin::test
