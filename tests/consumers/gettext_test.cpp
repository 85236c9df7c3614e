/*
 * Compiles the project to .po catalogs, has msgfmt check each and turn it into a .mo file, then
 * lets Python's gettext module choose plural forms from the results. The steps share one temporary
 * folder, so the catalogs must be written before msgfmt runs and msgfmt must run before Python
 * opens pl.mo and ja.mo.
 */
#include "base/text.h"
#include "support/environment.h"
#include "support/process.h"
#include "support/projects/awkward_project.h"
#include "support/results.h"

#include <fmt/format.h>

namespace tarvelin::test {
namespace {

/// The awkward project with more languages of other plural rules, all with the Polish plurals.
ProjectCatalog plural_languages(SourceFormat syntax) {
    std::vector<LocaleText> sources = awkward_sources(syntax);
    // The Polish source must stay third in awkward_sources. The text is copied because push_back
    // below may move the vector's elements, which would leave a reference dangling.
    const std::string polish = sources[2].text;
    for (const char* tag : {"fr", "ja", "ar"})
        sources.push_back({tag, polish});
    return catalog_of(syntax, sources);
}

TEST(Msgfmt, ChecksEveryCatalogAndPythonPicksEachPolishForm) {
    REQUIRE_TOOL("msgfmt");
    REQUIRE_TOOL("python3");
    for (const SourceFormat syntax : {SourceFormat::Mf2, SourceFormat::Fluent}) {
        SCOPED_TRACE(format_info(syntax).name);
        const TempDir folder;
        compile(plural_languages(syntax), TargetFormat::GettextPo).write_to(folder);
        for (const char* tag : {"en", "de", "pl", "es_419", "fr", "ja", "ar"})
            output_of({"msgfmt", "-c", "-o", fmt::format("{}.mo", tag), fmt::format("{}.po", tag)},
                      {.folder = folder.path()});

        // In Polish, 1 takes the first form, 2 and 22 the second and 5 the third. The Japanese
        // lookup can pass 'x' as its plural because gettext finds an entry by context and singular
        // alone.
        const std::string output = output_of(
            {"python3", "-c",
             "import gettext\n"
             "t = gettext.GNUTranslations(open('pl.mo', 'rb'))\n"
             "for n in (1, 2, 5, 22): print(t.npgettext('files', '{count} file (#1)', '{count} files, 100% done', n))\n"
             "print(gettext.GNUTranslations(open('ja.mo', 'rb')).npgettext('files', '{count} file (#1)', 'x', 1))\n"},
            {.folder = folder.path()});
        // Japanese has only "other", which the Fluent plural lacks: its default fills the form.
        const char* japanese = syntax == SourceFormat::Fluent ? "{count} plików" : "{count} pliku";
        EXPECT_EQ(output,
                  fmt::format("{{count}} plik\n{{count}} pliki\n{{count}} plików\n{{count}} pliki\n{}\n", japanese));
    }
}

} // namespace
} // namespace tarvelin::test
