/*
 * Passes compiled Android resources through aapt2 and checks the values that it lists.
 * `linked_resources` writes the XML and then runs compile, link and dump, each on the output of
 * the step before. `values_of` cuts one resource out of the listing, where `()` marks the default
 * configuration and `(de)` the German one. The tests cover both source syntaxes and both plural
 * styles.
 */
#include "support/environment.h"
#include "support/process.h"
#include "support/projects/awkward_project.h"
#include "support/results.h"

namespace tarvelin::test {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

/// What aapt2 lists after compiling and linking the resources into a package with its Java class.
std::string linked_resources(const ProjectCatalog& catalog, AndroidPluralStyle style) {
    TargetConfig target = target_of(TargetFormat::AndroidXml);
    target.plural_style = style;
    const TempDir resources;
    compile(catalog, target).write_to(resources);

    const TempDir app;
    app.write("AndroidManifest.xml", R"(<manifest package="app.awkward"/>)");
    const ProcessOptions in_app{.folder = app.path()};
    // The output names are relative to the folder of `in_app`, so all three calls have to run
    // there to find each other's files.
    output_of({"aapt2", "compile", "--dir", resources.path(), "-o", "compiled.zip"}, in_app);
    output_of({"aapt2", "link", "--manifest", "AndroidManifest.xml", "--java", "java", "-o", "app.apk", "compiled.zip"},
              in_app);
    return output_of({"aapt2", "dump", "resources", "app.apk"}, in_app);
}

/// The listing's lines for one resource, such as "string/name".
std::string values_of(const std::string& listing, const std::string& resource) {
    // The space and line break around the name keep "string/a_b" from matching "string/a_b_2".
    const std::size_t start = listing.find(" " + resource + "\n");
    // For the last resource the inner `find` gives npos, and the text runs to the end of the
    // listing. A missing resource gives an empty string, so a check for some text in it fails.
    return start == std::string::npos ? "" : listing.substr(start, listing.find("resource 0x", start) - start);
}

TEST(Aapt2, LinksBothStylesAndKeepsTheirTexts) {
    REQUIRE_TOOL("aapt2");
    for (const SourceFormat syntax : {SourceFormat::Mf2, SourceFormat::Fluent}) {
        for (const AndroidPluralStyle style : {AndroidPluralStyle::Icu, AndroidPluralStyle::PluralsXml}) {
            const std::string listing = linked_resources(awkward_catalog(syntax), style);
            EXPECT_THAT(values_of(listing, "string/spaces"), HasSubstr(R"(() " a  b ")"));
            // This message has no arguments and is not meant for formatting, so its percent signs
            // stay single.
            EXPECT_THAT(values_of(listing, "string/percent"), HasSubstr(R"(() "50% off, 20% on")"));
            EXPECT_THAT(values_of(listing, "string/mention"), HasSubstr(R"(() "@home?")"));
            // `continue` is a Java keyword and cannot name a field in the generated class, hence
            // the underscore.
            EXPECT_THAT(values_of(listing, "string/continue_"), HasSubstr(R"((es-r419) "Continuar")"));
            // Two messages that would both be called a_b are told apart by a suffix. The German
            // text belongs to the second, so the first must list no German value.
            EXPECT_THAT(values_of(listing, "string/a_b"), AllOf(HasSubstr("hyphen"), Not(HasSubstr("(de)"))));
            EXPECT_THAT(values_of(listing, "string/a_b_2"), AllOf(HasSubstr("underscore"), HasSubstr("Unterstrich")));
        }
    }
}

TEST(Aapt2, GetsPlaceholdersNumberedByTheSource) {
    REQUIRE_TOOL("aapt2");
    const std::string listing = linked_resources(awkward_catalog(), AndroidPluralStyle::PluralsXml);
    // German puts the arguments in reverse but keeps the numbers of the source, so callers pass
    // one argument list for both languages.
    EXPECT_THAT(values_of(listing, "string/sent"), HasSubstr(R"((de) "%2$s von %1$s")"));
    // With an argument the text goes through formatting, where %% stands for one percent sign.
    EXPECT_THAT(values_of(listing, "string/discount"), HasSubstr(R"(() "50%% off %1$s")"));
    // What `getString(id, "Ann")` formats back into the literal text.
    EXPECT_THAT(values_of(listing, "string/percents"),
                HasSubstr(R"(() "%1$s: %%{user} %%<user>s %%%% %%s %%1$s %%1 %%n")"));
    EXPECT_THAT(values_of(listing, "plurals/files"),
                AllOf(HasSubstr(R"(other="%1$d files, 100%% done")"), HasSubstr(R"(other="%1$d pliku")")));
}

TEST(Aapt2, TellsLocalesApartByTheirVariants) {
    REQUIRE_TOOL("aapt2");
    const auto catalog =
        catalog_of(SourceFormat::Mf2, {{"en", "m = {$a} {$d :date}"}, {"de", "m = dass"}, {"de-1901", "m = daß"}});
    // Without its variant, de-1901 would fall into the same configuration as plain German. The
    // `b+` form of the qualifier can carry the variant.
    EXPECT_THAT(linked_resources(catalog, AndroidPluralStyle::PluralsXml),
                AllOf(HasSubstr(R"(() "%1$s %2$s")"), HasSubstr(R"((de) "dass")"), HasSubstr(R"((b+de+1901) "daß")")));
}

} // namespace
} // namespace tarvelin::test
