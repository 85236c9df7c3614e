/*
 * Compiles the awkward sample catalog from both source syntaxes into XML-based target formats and
 * hands the results to the external xmllint program. The first test checks that the output is well
 * formed and that the warning about control characters shows up just for the formats that leave
 * them out. The second validates XLIFF output against schemas kept in the test data. Both go
 * through one helper that writes the files to disk and runs the tool.
 */
#include "support/environment.h"
#include "support/process.h"
#include "support/projects/awkward_project.h"
#include "support/results.h"

namespace tarvelin::test {
namespace {

using testing::Contains;
using testing::HasSubstr;

constexpr SourceFormat kSyntaxes[] = {SourceFormat::Mf2, SourceFormat::Fluent};

/// Runs xmllint over the target's XML files; a complaint fails the test.
void lint(const Compiled& compiled, std::vector<std::string> command, const ProcessOptions& options = {}) {
    const TempDir folder;
    compiled.write_to(folder);
    // Goes in front of the caller's options, so a command of "--schema", path becomes xmllint
    // --nonet --noout --schema path, and the file names appended below come last.
    command.insert(command.begin(), {"xmllint", "--nonet", "--noout"});
    for (const CompiledFile& file : compiled.files) {
        // Only files that open with an XML declaration are linted; a file of another kind in the
        // same output would fail as XML.
        if (file.contents.starts_with("<?xml"))
            command.push_back(folder / file.path);
    }
    output_of(command, options);
}

TEST(Xmllint, AcceptsEveryXmlFormat) {
    REQUIRE_TOOL("xmllint");
    using enum TargetFormat;
    for (const SourceFormat syntax : kSyntaxes) {
        const ProjectCatalog catalog = awkward_catalog(syntax);
        for (const TargetFormat format : {AndroidXml, ApplePlist, AppleXcloc, ComposeResources, DotnetResx, QtTsContext,
                                          QtTsId, WindowsResw, WixWxl, WpfXaml, XliffV1, XliffV22}) {
            SCOPED_TRACE(display_label(format));
            const Compiled compiled = compile(catalog, format);
            lint(compiled, {});
            // Qt's TS files hold a control character as a <byte> element; the others leave it out and say so.
            const auto warned = Contains(HasSubstr("control characters in 'control'"));
            const bool holds_controls = format == QtTsContext || format == QtTsId;
            if (holds_controls)
                EXPECT_THAT(compiled.warnings(WarningCode::LossyFunctionCall, "en"), testing::Not(warned));
            else
                EXPECT_THAT(compiled.warnings(WarningCode::LossyFunctionCall, "en"), warned);
        }
    }
}

TEST(Xmllint, ValidatesXliffAgainstItsSchemas) {
    REQUIRE_TOOL("xmllint");
    REQUIRE_TEST_DATA("conformance/xliff");
    const Path schemas = test_data("conformance/xliff");
    const std::pair<TargetFormat, const char*> cases[] = {
        {TargetFormat::XliffV1, "xliff-core-1.2-transitional.xsd"},
        {TargetFormat::AppleXcloc, "xliff-core-1.2-transitional.xsd"},
        {TargetFormat::XliffV2, "xliff_core_2.0.xsd"},
        {TargetFormat::XliffV21, "xliff_core_2.0.xsd"},
    };
    for (const SourceFormat syntax : kSyntaxes) {
        for (const auto& [format, schema] : cases) {
            // With --nonet nothing is fetched, so what the schemas import by address has to be
            // found through this local catalog.
            lint(compile(awkward_catalog(syntax), format), {"--schema", schemas / schema},
                 {.environment = {"XML_CATALOG_FILES=" + (schemas / "catalog.xml").string()}});
        }
    }
}

} // namespace
} // namespace tarvelin::test
