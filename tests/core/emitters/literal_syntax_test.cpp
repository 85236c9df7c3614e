#include "support/projects/catalogs.h"
#include "support/results.h"

#include <fmt/format.h>

namespace tarvelin::test {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;

// Formats whose consumers no test here runs: the escape that each documents for its own syntax. The others are shown
// by their consumers in the consumer tests.
TEST(LiteralSyntax, IsEscapedInEachConsumersOwnWay) {
    const struct {
        TargetFormat format;
        const char* file;
        const char* source;
        const char* written;
    } cases[] = {
        // The installer's "[\c]" is the character c.
        {TargetFormat::WixWxl, "en.wxl", R"(m = {$a} [Enter] x])", R"(Value="[a] [\[]Enter[\]] x[\]]")"},
        // AngularJS takes "\{\{" and "\}\}" as its marks themselves (written here in JSON).
        {TargetFormat::AngularTranslateJson, "en.json", R"(m = {$a} \{\{b\}\})", R"("m": "{{a}} \\{\\{b\\}\\}")"},
        // .NET's composite formatting doubles a brace; a text without arguments is not formatted.
        {TargetFormat::WpfXaml, "Strings.en.xaml", R"(m = {$a} \{b\})", ">{}{0} {{b}}<"},
        {TargetFormat::WpfXaml, "Strings.en.xaml", R"(m = a \{b\})", ">a {b}<"},
        {TargetFormat::ChromeJson, "_locales/en/messages.json", R"(m = {$a} costs $5 or $A$)",
         R"("message": "$A$ costs $$5 or $$A$$")"},
        // A "{" that ends a text is printed by an action too, as it could meet a placeholder's "{{" (written in JSON).
        {TargetFormat::GoI18nJson, "active.en.json", R"(m = {$a} \{\{b\}\} c\{{$a})",
         R"("other": "{{.a}} {{\"{\"}}{b}} c{{\"{\"}}{{.a}}")"},
        // A "%" before a brace is vue-i18n's old named form.
        {TargetFormat::VueI18nJson, "en.json", R"(m = 5%{$a} @:b %\{c\})",
         R"("m": "5{'%'}{a} {'@'}:b {'%'}{'{'}c{'}'}")"},
        // Ruby's I18n reads "%%" as "%" only in a text that it interpolates.
        {TargetFormat::RubyI18n, "en.yml", R"(m = {$a} 5% %\{b\})", R"(m: "%{a} 5%% %%{b}")"},
        {TargetFormat::RubyI18n, "en.yml", R"(m = 5% %\{b\})", R"(m: "5% %{b}")"},
    };
    for (const auto& [format, file, source, written] : cases) {
        SCOPED_TRACE(source);
        const Compiled result = compile(mf2_catalog(source), format);
        EXPECT_THAT(result.text(file), HasSubstr(written)) << display_label(format);
        EXPECT_THAT(result.warnings(WarningCode::LiteralSyntax), IsEmpty());
    }
}

// Where a consumer has no escape, the text is kept and one warning says what the consumer will make of it, however
// many forms hold it.
TEST(LiteralSyntax, WithoutAnEscapeIsKeptAndWarnedOnce) {
    const struct {
        TargetFormat format;
        const char* source;
        std::size_t warnings;
    } cases[] = {
        {TargetFormat::I18next, "m = {$a} \\{\\{b\\}\\} $t(c)", 1},
        {TargetFormat::I18next, "m = \\{\\{b\\} $t(c", 0},
        {TargetFormat::QtTsId, "m = {$a} %1 and %Ln", 1},
        {TargetFormat::QtTsId, "m = 100%1", 0},
        {TargetFormat::ComposeResources, "m = {$a} %2$d", 1},
        {TargetFormat::LaravelJson, "m = {$a} :A", 1},
        {TargetFormat::LaravelJson, "m = {$a} :b and a|b", 0},
        {TargetFormat::PhpArray, "m =\n    .input {$n :number}\n    .match $n\n    one {{a|b}}\n    * {{c|d :count}}",
         1},
    };
    for (const auto& [format, source, warnings] : cases) {
        SCOPED_TRACE(fmt::format("{}: {}", display_label(format), source));
        const Compiled result = compile(mf2_catalog(source), format);
        EXPECT_THAT(result.warnings(WarningCode::LiteralSyntax), SizeIs(warnings));
    }
    EXPECT_THAT(
        compile(mf2_catalog("m = {$a} \\{\\{b\\}\\}"), TargetFormat::I18next).warnings(WarningCode::LiteralSyntax),
        ElementsAre("literal text '{{' in 'm' is syntax in i18next (.json) and has no escape there; i18next "
                    "interpolates or nests it"));
}

} // namespace
} // namespace tarvelin::test
