/*
 * Checks the two outward forms of the compiler's diagnostics, their JSON and the page that
 * documents their codes. The JSON tests build diagnostics through the chained setters and compare
 * the exact text. The page test rebuilds docs/diagnostics.md from the declared kinds and retired
 * codes, so a declaration changed without the page fails here.
 */
#include "core/model/diagnostics.h"

#include "base/files.h"
#include "support/environment.h"
#include "support/results.h"

#include <fmt/format.h>

namespace tarvelin {
namespace {

using namespace test;

TEST(Diagnostics, JsonHoldsEveryKeyInOrder) {
    const CompilerDiagnostic diagnostics[] = {CompilerDiagnostic::warning(WarningCode::SyntaxError, "a\n\x1F\"é"),
                                              CompilerDiagnostic::error(WarningCode::InvalidDeclaration, "b")
                                                  .with_target("app", TargetFormat::AndroidXml)
                                                  .with_locale("de")
                                                  .with_message_id("hi")
                                                  .with_span({"de.mf2", 3, 7})};
    EXPECT_EQ(must(diagnostics_to_json(diagnostics)),
              R"([{"severity":"warning","code":"SyntaxError","target_id":null,"target_format":null,"locale":null,)"
              R"("message_id":null,"file":null,"line":null,"column":null,"message":"a\n\u001f\"é"},)"
              R"({"severity":"error","code":"InvalidDeclaration","target_id":"app","target_format":"android_xml",)"
              R"("locale":"de","message_id":"hi","file":"de.mf2","line":3,"column":7,"message":"b"}])");
    EXPECT_EQ(must(diagnostics_to_json({})), "[]");
}

TEST(Diagnostics, JsonRefusesAPathThatIsNotText) {
    // The byte 0xFF cannot occur in UTF-8, so no JSON string can hold this file name, and the
    // result must be an error.
    const auto diagnostic = CompilerDiagnostic::error(WarningCode::SyntaxError, "a").with_span({"\xFF.mf2"});
    EXPECT_THAT(error_text(diagnostics_to_json({&diagnostic, 1})), testing::HasSubstr("invalid UTF-8"));
}

/// The page a user looks a code up in, as the declarations make it: whatever precedes the first code, then a section
/// for each kind, then the codes that are gone.
std::string diagnostics_page(std::string_view introduction) {
    std::string page(introduction);
    for (const DiagnosticKind& kind : diagnostic_kinds()) {
        page += fmt::format("## {} {}\n\n**{}.** Raised as {}.\n\n{}\n\n", kind.short_code, kind.name, kind.title,
                            kind.level == Severity::Error ? "an error" : "a warning", kind.help);
    }
    page += "## Codes no longer raised\n\n";
    // Codes are joined by a comma and a space; the last one takes a full stop and a newline.
    for (std::size_t i = 0; i < std::size(kRetiredDiagnosticCodes); ++i)
        page +=
            fmt::format("{}{}", kRetiredDiagnosticCodes[i], i + 1 < std::size(kRetiredDiagnosticCodes) ? ", " : ".\n");
    return page;
}

TEST(Diagnostics, ThePageOfCodesSaysWhatTheDeclarationsSay) {
    const std::string page = must(read_text_file(source_root() / "docs/diagnostics.md"));
    const std::size_t sections = page.find("\n## ");
    // The introduction is taken from the page itself, so its wording is free. The + 1 keeps the
    // newline that ends it. With no heading at all, the whole page counts as introduction and the
    // comparison fails.
    const std::string expected =
        diagnostics_page(page.substr(0, sections == std::string::npos ? page.size() : sections + 1));
    EXPECT_EQ(page, expected) << "docs/diagnostics.md no longer follows src/core/model/diagnostic_codes.h; after a "
                                 "kind was added or changed there, the page should read:\n"
                              << expected;
}

} // namespace
} // namespace tarvelin
