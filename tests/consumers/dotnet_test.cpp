/*
 * Looks up texts of the awkward project through a shell script, for two target formats and both
 * source syntaxes. Each request here is a plain "locale, tab, key" line instead of JSON, which
 * works because expect_answers hands requests to the program unread.
 */
#include "lookups.h"
#include "support/environment.h"

namespace tarvelin::test {
namespace {

TEST(Resgen, CompilesEveryResourceFileAndKeepsItsTexts) {
    REQUIRE_TOOL("resgen");
    REQUIRE_TOOL("mcs");
    REQUIRE_TOOL("mono");
    const std::vector<std::string> command = {"sh", source_root() / "tests/consumers/resources_lookup.sh"};
    for (const SourceFormat syntax : {SourceFormat::Mf2, SourceFormat::Fluent}) {
        for (const TargetFormat format : {TargetFormat::DotnetResx, TargetFormat::WindowsResw}) {
            // The expected texts keep their placeholders, such as "{count} files, 100% done",
            // because these requests carry no values to fill them with. Four builds run in all,
            // two syntaxes by two formats, and all must give these same texts.
            expect_answers(syntax, format, command,
                           {
                               {"en\tquotes", "It's \"quoted\" & <b>bold</b>"},
                               {"en\tbraces", "Use {} and {fun} or a \\"},
                               {"en\tpercent", "50% off, 20% on"},
                               {"en\temoji", "Done 🎉 żółć"},
                               // XML holds no backspace, which the writer reports.
                               {"en\tcontrol", "backspace"},
                               {"en\tlines", "first\nsecond"},
                               {"en\tspaces", " a  b "},
                               {"en\tdiscount", "50% off {item}"},
                               {"en\tfiles", "{count} files, 100% done"},
                               {"de\tsent", "{what} von {user}"},
                               {"pl\tfiles", "{count} plików"},
                           });
        }
    }
}

} // namespace
} // namespace tarvelin::test
