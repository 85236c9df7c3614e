/*
 * Compiles generated .ts files with Qt's lrelease and reads the .qm files back with QTranslator,
 * as an app would. Released does this for one catalog and looks texts up by file name, while
 * QtSpace builds each locale as a project of its own and load_by_locale lets QLocale choose the
 * file. The later tests give each locale a message "tag" that holds its own name, so the text
 * shown tells which file was loaded. What was found is then compared with the build's
 * UnservedLocale warnings, which must appear just where the lookup misses. The last test needs no
 * Qt tool, as it checks only file names and warnings.
 */
#include "languages.h"

#include "base/text.h"
#include "core/model/language_id.h"
#include "core/model/locales.h"
#include "support/environment.h"
#include "support/process.h"
#include "support/projects/awkward_project.h"
#include "support/projects/catalogs.h"
#include "support/results.h"

#include <QLocale>
#include <QTranslator>

#include <map>
#include <optional>
#include <set>

namespace tarvelin::test {
namespace {

using testing::HasSubstr;
using testing::Not;

/// Debian keeps Qt 6's tools off the search path.
const Path kLrelease = "/usr/lib/qt6/bin/lrelease";

/// A target's files as lrelease compiles them.
class Released {
public:
    // The command is put together from the back: the files first, then -idbased before them for
    // the format that looks texts up by id, then the tool in front. A failed run is only recorded
    // by EXPECT, so the object still exists and later lookups fail as well.
    Released(const ProjectCatalog& catalog, TargetFormat format) {
        const Compiled compiled = compile(catalog, format);
        compiled.write_to(folder_);
        std::vector<std::string> command = compiled.paths();
        if (format == TargetFormat::QtTsId)
            command.insert(command.begin(), "-idbased");
        command.insert(command.begin(), kLrelease);
        // lrelease runs in the folder that holds the files, so the compiled paths can stay
        // relative. It writes each .qm file beside its .ts file.
        const ProcessResult result = run(command, {.folder = folder_.path()});
        EXPECT_EQ(result.status, 0) << result.err;
        complaints_ = result.err;
    }

    const std::string& complaints() const { return complaints_; }

    // The code is the file's base name, such as "es_419", not a language tag. The default count of
    // -1 is QTranslator's own value for a text without a plural. "%n" stays in the result, since
    // QTranslator picks the form but does not fill in the number.
    std::string translate(const std::string& code, const char* context, const char* text, int count = -1) const {
        QTranslator translator;
        EXPECT_TRUE(translator.load(QString::fromStdString(folder_ / (code + ".qm"))));
        return translator.translate(context, text, nullptr, count).toStdString();
    }

private:
    // The .qm files live in this folder, so translate works as long as the object exists.
    TempDir folder_;
    std::string complaints_;
};

/// A plural whose every form is its category's name.
const std::string kAllForms = "m = .input {$n :number} .match $n zero {{zero}} one {{one}} two {{two}} few {{few}} "
                              "many {{many}} * {{other}}";

TEST(Lrelease, CompilesTheAwkwardProjectInBothModes) {
    REQUIRE_AVAILABLE(path_exists(kLrelease), kLrelease);
    const Released by_id(awkward_catalog(SourceFormat::Fluent), TargetFormat::QtTsId);
    // With ids, lrelease must have nothing at all to say on its error output.
    EXPECT_EQ(by_id.complaints(), "");
    // Messages are found by id here, so the context is null. The markers may change places: "%2
    // von %1" puts the second argument first.
    EXPECT_EQ(by_id.translate("de", nullptr, "sent"), "%2 von %1");
    EXPECT_EQ(by_id.translate("de", nullptr, "spaces"), " c  d ");
    EXPECT_EQ(by_id.translate("pl", nullptr, "inbox", 5), "%1 ma %n listów");

    const Released by_text(awkward_catalog(), TargetFormat::QtTsContext);
    EXPECT_EQ(by_text.translate("de", "messages", "It's \"quoted\" & <b>bold</b>"), "Das ist „zitiert“ & <b>fett</b>");
    // Without ids the key is the source text under the context "messages". A plural is found by
    // one English text for all its forms, and the count 2 then picks the Polish "pliki".
    EXPECT_EQ(by_text.translate("pl", "messages", "%n files, 100% done", 2), "%n pliki");
    EXPECT_EQ(by_text.translate("es_419", "messages", "Continue"), "Continuar");
}

TEST(Lrelease, ArgumentsBeforeDigitsStayTheirOwn) {
    REQUIRE_AVAILABLE(path_exists(kLrelease), kLrelease);
    // QString::arg reads markers of up to two digits, so a plain "%1" before "100" would be taken
    // for "%11" followed by "00". The second argument is used twice, before a digit and at the
    // end, and both places must be filled by one arg call.
    const ProjectCatalog catalog = mf2_catalog("m = {$a}100, {$b}9 and {$b}\n");
    const Released released(catalog, TargetFormat::QtTsId);
    const QString text = QString::fromStdString(released.translate("en", nullptr, "m"));
    // Each arg call fills the lowest marker left, wherever it occurs: "A" goes to the first
    // argument, then "B" to both places of the second.
    EXPECT_EQ(text.arg("A").arg("B").toStdString(), "A100, B9 and B");
    // arg() of several arguments reads every digit, which the build says.
    EXPECT_THAT(compile(catalog, TargetFormat::QtTsId).warnings(WarningCode::LiteralSyntax),
                testing::ElementsAre(HasSubstr("a digit after an argument in 'm'")));
}

TEST(Lrelease, ControlCharactersAndIsolatesReachTheApp) {
    REQUIRE_AVAILABLE(path_exists(kLrelease), kLrelease);
    const std::string text = "a\u0001b\u001Fc\u007Fd\u0085e\u2067f\u2069 & <g>";
    const ProjectCatalog catalog = mf2_catalog("m = " + text + "\n");
    const Released released(catalog, TargetFormat::QtTsId);
    EXPECT_EQ(released.translate("en", nullptr, "m"), text);
    // Since all of the text arrives, the build must not warn about it either.
    EXPECT_TRUE(compile(catalog, TargetFormat::QtTsId).diagnostics.empty());
}

/// The tags of Qt's own table, every language that QLocale knows, with every locale that ICU has plural rules for and
/// the spellings that users write, some of which QLocale takes for another language or knows not at all.
std::vector<std::string> qt_space() {
    // Spellings are merged as written, without parsing, so "pt_BR" and "pt-BR" both stay and each
    // is later handed to QLocale in its own form.
    std::set<std::string> tags;
    for (const std::vector<std::string>& part : {qt_languages(), icu_plural_locales(), spelled_locales()})
        tags.insert(part.begin(), part.end());
    return {tags.begin(), tags.end()};
}

/// Each locale of the space built alone, as a project of that one language would be, into a folder of its own: its
/// message `m` has every plural form named by its category, `tag` says which locale's file was found.
class QtSpace {
public:
    // Writes every project first and then compiles all files in a single run, which saves starting
    // lrelease once for each of several hundred locales.
    QtSpace() {
        std::vector<std::string> command = {kLrelease, "-idbased", "-silent"};
        for (const std::string& spelling : qt_space()) {
            const LanguageId locale = must(parse_langid(spelling));
            // The reference holds only until the next emplace_back, which may move the elements,
            // so it is used within this round alone. The catalog gets the parsed tag, while the
            // folder and the message "tag" get the spelling.
            Built& built = built_.emplace_back(
                Built{spelling, locale.tag(), folder_ / spelling,
                      compile(catalog_of(SourceFormat::Mf2, {{locale.tag(), kAllForms + "\ntag = " + spelling}}),
                              TargetFormat::QtTsId)});
            // The command below takes only the first path, so a project of one language must give
            // exactly one file.
            EXPECT_EQ(built.compiled.paths().size(), 1u) << spelling;
            for (const CompiledFile& file : built.compiled.files)
                folder_.write(Path(spelling) / file.path, file.contents);
            command.push_back(built.folder / built.compiled.paths().front());
        }
        const ProcessResult result = run(command, {.folder = folder_.path()});
        EXPECT_EQ(result.status, 0) << result.err;
        // Both streams are kept, so a warning is seen whichever of them lrelease prints it on.
        complaints_ = result.out + result.err;
    }

    // The spelling is what an app asks for and the tag is what the project was built with. The
    // compiled result is kept for its warnings.
    struct Built {
        std::string spelling;
        std::string tag;
        Path folder;
        Compiled compiled;
    };
    const std::vector<Built>& built() const { return built_; }
    const std::string& complaints() const { return complaints_; }

private:
    TempDir folder_;
    std::vector<Built> built_;
    std::string complaints_;
};

/// What an app gets asking QTranslator for the locale by its tag, as `QTranslator::load(QLocale(tag), …)` finds it.
std::optional<std::string> load_by_locale(const QtSpace::Built& built, QTranslator& translator) {
    // With an empty file name and prefix, QTranslator looks for names made of the locale alone,
    // such as de_AT.qm. Each project has its own folder, so a file of another project cannot be
    // found by mistake.
    if (!translator.load(QLocale(QString::fromStdString(built.spelling)), "", "", QString::fromStdString(built.folder)))
        return std::nullopt;
    return translator.translate(nullptr, "tag").toStdString();
}

TEST(Lrelease, EveryLanguageOfQtsTableHasEachOfItsForms) {
    REQUIRE_AVAILABLE(path_exists(kLrelease), kLrelease);
    const QtSpace space;
    // lrelease prints this when a file has more plural forms than it knows for the language. Too
    // many forms are caught here, and too few by the empty texts below.
    EXPECT_THAT(space.complaints(), Not(HasSubstr("Removed plural forms")));
    // Negative counts and whole millions join 0 to 200, as plural rules may treat them apart from
    // small numbers.
    std::vector<int> counts = {-1, -2, -11, 1000000, 2000000};
    for (int count = 0; count <= 200; ++count)
        counts.push_back(count);
    for (const QtSpace::Built& built : space.built()) {
        QTranslator translator;
        // A locale for which no file loads is passed over here. The next test decides whether that
        // was to be expected.
        if (!load_by_locale(built, translator))
            continue;
        // A language with too few forms would show nothing for some counts.
        std::vector<int> empty;
        for (const int count : counts) {
            if (translator.translate(nullptr, "m", nullptr, count).isEmpty())
                empty.push_back(count);
        }
        EXPECT_THAT(empty, testing::IsEmpty()) << built.spelling;
    }

    // Each string lists the forms shown for 0, 1, 2, 5 and 21 in that order: for "lv", 0 shows
    // zero, 1 and 21 show one, and 2 and 5 show other. These are Qt's forms and can differ from
    // ICU's: Welsh has no "two" for 2 here.
    const std::pair<std::string, std::string> forms_of_0_1_2_5_21[] = {
        {"lv", "zero one other other one"},      {"ga", "other one two other other"},
        {"tr", "other other other other other"}, {"ru", "many one few many one"},
        {"cy", "zero one other other other"},    {"mk", "other one other other one"},
        {"cs", "other one few other other"},     {"ar", "zero one two few many"},
        {"km", "other other other other other"}, {"dv", "other one other other other"},
        {"iu", "other one two other other"},     {"wa", "one one other other other"},
        {"nso", "other one other other other"},  {"st", "other one other other other"},
    };
    for (const auto& [code, expected] : forms_of_0_1_2_5_21) {
        // The lookup goes by spelling, so each code in the table must be one that qt_space lists
        // as written. The ASSERT comes before the iterator is used.
        const auto built = std::ranges::find(space.built(), code, &QtSpace::Built::spelling);
        ASSERT_NE(built, space.built().end()) << code;
        QTranslator translator;
        ASSERT_TRUE(load_by_locale(*built, translator)) << code;
        std::vector<std::string> forms;
        // The counts must keep the order of the table's name, since the joined forms are compared
        // as one string.
        for (const int count : {0, 1, 2, 5, 21})
            forms.push_back(translator.translate(nullptr, "m", nullptr, count).toStdString());
        EXPECT_EQ(join(forms, " "), expected) << code;
    }
}

TEST(Lrelease, QTranslatorFindsEachLocalesFileByItsQLocale) {
    REQUIRE_AVAILABLE(path_exists(kLrelease), kLrelease);
    const QtSpace space;
    std::size_t found = 0;
    for (const QtSpace::Built& built : space.built()) {
        // Warnings come from building the locale alone, so none of them can be about another
        // locale of the same project.
        const std::vector<std::string> told = built.compiled.warnings(WarningCode::UnservedLocale);
        QTranslator translator;
        const std::optional<std::string> shown = load_by_locale(built, translator);
        // QLocale takes a language it does not know for the C locale, for which no file is looked up: the build says
        // so, and only then.
        if (QLocale(QString::fromStdString(built.spelling)).language() == QLocale::C) {
            EXPECT_THAT(told, testing::ElementsAre(HasSubstr("QLocale knows no language"))) << built.spelling;
            continue;
        }
        EXPECT_THAT(told, testing::IsEmpty()) << built.spelling;
        // The file found must be the one built for this spelling. If none loads, the comparison
        // shows "(no file)" with the name that was written.
        EXPECT_EQ(shown.value_or("(no file)"), built.spelling) << built.compiled.paths().front();
        ++found;
    }
    // Keeps the test from passing on an almost empty list, or when QLocale takes nearly everything
    // for the C locale.
    EXPECT_GT(found, 250u);
}

/// Every locale that QLocale has of a language, spelled as users write it: the language and region ("pt-AO"), with
/// the script too where the region alone is another locale ("sr-Latn-BA").
std::vector<std::string> qlocale_regions(QLocale::Language language) {
    std::vector<std::string> tags;
    const QString code = QLocale::languageToCode(language);
    for (const QLocale& locale : QLocale::matchingLocales(language, QLocale::AnyScript, QLocale::AnyTerritory)) {
        const QString region = QLocale::territoryToCode(locale.territory());
        QString tag = code + "-" + region;
        // The short tag is kept only if QLocale reads it back as the same locale. Otherwise the
        // script is added, because the short tag would stand for a different one and this locale
        // would go untested.
        if (QLocale(tag) != locale)
            tag = code + "-" + QLocale::scriptToCode(locale.script()) + "-" + region;
        tags.push_back(tag.toStdString());
    }
    return tags;
}

TEST(Lrelease, QTranslatorFindsEachLocalesOwnFileBesideTheLanguageAndItsOtherRegions) {
    REQUIRE_AVAILABLE(path_exists(kLrelease), kLrelease);
    // Per language, a project of the language alone, every spelling of the space and every region QLocale has.
    std::map<QLocale::Language, std::set<std::string>> projects;
    // Spellings are grouped by the language that QLocale takes them for, not by their own code, so
    // two codes that it treats as one language meet in the same project.
    for (const std::string& spelling : qt_space()) {
        const QLocale::Language language = QLocale(QString::fromStdString(spelling)).language();
        if (language == QLocale::C)
            continue;
        std::set<std::string>& tags = projects[language];
        // Everything goes into the set as a parsed tag, so a region that comes both from a
        // spelling and from QLocale's list is one locale of the project.
        tags.insert(must(parse_langid(spelling)).tag());
        tags.insert(QLocale::languageToCode(language).toStdString());
        for (const std::string& tag : qlocale_regions(language))
            tags.insert(must(parse_langid(tag)).tag());
    }
    TempDir folder;
    std::vector<std::string> command = {kLrelease, "-idbased", "-silent"};
    // The tags are kept beside the compiled project so that each can be asked for after lrelease
    // has run.
    struct Built {
        Path folder;
        std::set<std::string> tags;
        Compiled compiled;
    };
    std::vector<Built> built;
    for (const auto& [language, tags] : projects) {
        std::vector<LocaleText> sources;
        for (const std::string& tag : tags)
            sources.push_back({tag, "tag = " + tag + "\n"});
        const Path project = QLocale::languageToCode(language).toStdString();
        built.push_back(
            {folder / project, tags, compile(catalog_of(SourceFormat::Mf2, sources), TargetFormat::QtTsId)});
        const Compiled& compiled = built.back().compiled;
        // Each tag needs a file name of its own. If two tags shared one, the second file would
        // overwrite the first in the folder.
        ASSERT_EQ(compiled.paths().size(), tags.size()) << project;
        for (const CompiledFile& file : compiled.files) {
            folder.write(project / file.path, file.contents);
            command.push_back(folder / project / file.path);
        }
    }
    const ProcessResult result = run(command, {.folder = folder.path()});
    // An ASSERT, since without the .qm files every lookup below would fail and hide the reason.
    ASSERT_EQ(result.status, 0) << result.err;

    std::size_t own = 0;
    for (const auto& [project, tags, compiled] : built) {
        for (const std::string& tag : tags) {
            const QLocale locale(QString::fromStdString(tag));
            QTranslator translator;
            // A file must load for every tag, even one that QLocale takes for another, because the
            // project has a file for the locale it is taken for.
            ASSERT_TRUE(translator.load(locale, "", "", QString::fromStdString(project))) << tag;
            const std::string shown = translator.translate(nullptr, "tag").toStdString();
            const std::vector<std::string> told = compiled.warnings(WarningCode::UnservedLocale, tag);
            // Where QLocale takes two locales of the project for one, it finds the file of one: the build tells the
            // other's.
            if (shown == tag) {
                EXPECT_THAT(told, testing::IsEmpty()) << tag;
                ++own;
            } else {
                // When another file is shown, QLocale must really see the two tags as equal. A
                // fallback to a merely related locale, such as the bare language, fails here.
                EXPECT_TRUE(QLocale(QString::fromStdString(shown)) == locale) << tag << " shows " << shown;
                // The comma after the name ends it, so a warning that names "pt-BR" does not pass
                // where "pt" was shown.
                EXPECT_THAT(told, testing::ElementsAre(HasSubstr("QLocale takes it for " + shown + ","))) << tag;
            }
        }
    }
    // Without a lower limit, the test could pass with most locales in the branch for lookups that
    // found another's file.
    EXPECT_GT(own, 500u);
}

TEST(Lrelease, ALocaleKeepsItsNameWhereQTranslatorFindsItFirst) {
    // The names of each project's files: a name another file comes before in the lookup gives way to the first.
    const std::pair<std::vector<std::string>, std::vector<std::string>> projects[] = {
        {{"he", "iw", "ca-ES-valencia"}, {"he.ts", "iw.ts", "ca_ES.ts"}},
        {{"de-AT", "de-CH", "sr-Latn"}, {"de_AT.ts", "de_CH.ts", "sr_Latn.ts"}},
        {{"pt", "pt-BR", "pt-PT"}, {"pt.ts", "pt_Latn_BR.ts", "pt_Latn_PT.ts"}},
        {{"ca", "ca-ES-valencia", "es-419", "es"}, {"ca.ts", "ca_Latn_ES.ts", "es_Latn_419.ts", "es.ts"}},
        {{"sr", "sr-Latn", "sr-Latn-BA"}, {"sr.ts", "sr_Latn.ts", "sr_Latn_BA.ts"}},
    };
    // The names are compared in the order of the tags. What else the project holds decides a name:
    // "ca-ES-valencia" is ca_ES.ts beside "he" and "iw", but ca_Latn_ES.ts beside "ca". In the
    // same way "de-AT" keeps de_AT.ts where there is no "de", while "pt-BR" beside "pt" becomes
    // pt_Latn_BR.ts.
    for (const auto& [tags, names] : projects) {
        std::vector<LocaleText> sources;
        for (const std::string& tag : tags)
            sources.push_back({tag, "m = " + tag + "\n"});
        EXPECT_THAT(compile(catalog_of(SourceFormat::Mf2, sources), TargetFormat::QtTsId).paths(),
                    testing::ElementsAreArray(names));
    }
    // Two pairs that QLocale cannot tell apart: "iw" is an older code for "he", and "pt" without a
    // region means Brazil.
    const Compiled compiled = compile(
        catalog_of(SourceFormat::Mf2, {{"he", "m = a\n"}, {"iw", "m = b\n"}, {"pt", "m = c\n"}, {"pt-BR", "m = d\n"}}),
        TargetFormat::QtTsId);
    // The whole texts and their order are compared. Of each pair only the locale whose file is not
    // found gets a warning, so "he" and "pt-BR" have none.
    EXPECT_THAT(compiled.warnings(WarningCode::UnservedLocale),
                testing::ElementsAre("'iw' is written as iw.ts, but QLocale takes it for he, another locale of the "
                                     "project: QTranslator::load(QLocale) finds the file of he",
                                     "'pt' is written as pt.ts, but QLocale takes it for pt-BR, another locale of the "
                                     "project: QTranslator::load(QLocale) finds the file of pt-BR"));
}

} // namespace
} // namespace tarvelin::test
