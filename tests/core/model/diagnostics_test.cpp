#include "core/model/diagnostics.h"

#include "support/results.h"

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
    const auto diagnostic = CompilerDiagnostic::error(WarningCode::SyntaxError, "a").with_span({"\xFF.mf2"});
    EXPECT_THAT(error_text(diagnostics_to_json({&diagnostic, 1})), testing::HasSubstr("invalid UTF-8"));
}

} // namespace
} // namespace tarvelin
