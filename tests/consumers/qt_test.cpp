#include "base/text.h"
#include "core/model/locales.h"
#include "support/environment.h"
#include "support/process.h"
#include "support/projects/awkward_project.h"
#include "support/projects/catalogs.h"
#include "support/results.h"

#include <QTranslator>

namespace tarvelin::test {
namespace {

using testing::HasSubstr;
using testing::Not;

/// Debian keeps Qt 6's tools off the search path.
const Path kLrelease = "/usr/lib/qt6/bin/lrelease";

/// A target's files as lrelease compiles them.
class Released {
public:
    Released(const ProjectCatalog& catalog, TargetFormat format) {
        const Compiled compiled = compile(catalog, format);
        compiled.write_to(folder_);
        std::vector<std::string> command = compiled.paths();
        if (format == TargetFormat::QtTsId)
            command.insert(command.begin(), "-idbased");
        command.insert(command.begin(), kLrelease);
        const ProcessResult result = run(command, {.folder = folder_.path()});
        EXPECT_EQ(result.status, 0) << result.err;
        complaints_ = result.err;
    }

    const std::string& complaints() const { return complaints_; }

    std::string translate(const std::string& code, const char* context, const char* text, int count = -1) const {
        QTranslator translator;
        EXPECT_TRUE(translator.load(QString::fromStdString(folder_ / (code + ".qm"))));
        return translator.translate(context, text, nullptr, count).toStdString();
    }

private:
    TempDir folder_;
    std::string complaints_;
};

/// A plural whose every form is its category's name.
const std::string kAllForms = "m = .input {$n :number} .match $n zero {{zero}} one {{one}} two {{two}} few {{few}} "
                              "many {{many}} * {{other}}";

TEST(Lrelease, CompilesTheAwkwardProjectInBothModes) {
    REQUIRE_AVAILABLE(path_exists(kLrelease), kLrelease);
    const Released by_id(awkward_catalog(SourceFormat::Fluent), TargetFormat::QtTsId);
    EXPECT_EQ(by_id.complaints(), "");
    EXPECT_EQ(by_id.translate("de", nullptr, "sent"), "%2 von %1");
    EXPECT_EQ(by_id.translate("de", nullptr, "spaces"), " c  d ");
    EXPECT_EQ(by_id.translate("pl", nullptr, "inbox", 5), "%1 ma %n listów");

    const Released by_text(awkward_catalog(), TargetFormat::QtTsContext);
    EXPECT_EQ(by_text.translate("de", "messages", "It's \"quoted\" & <b>bold</b>"), "Das ist „zitiert“ & <b>fett</b>");
    EXPECT_EQ(by_text.translate("pl", "messages", "%n files, 100% done", 2), "%n pliki");
    EXPECT_EQ(by_text.translate("es_419", "messages", "Continue"), "Continuar");
}

TEST(Lrelease, ArgumentsBeforeDigitsStayTheirOwn) {
    REQUIRE_AVAILABLE(path_exists(kLrelease), kLrelease);
    const ProjectCatalog catalog = mf2_catalog("m = {$a}100, {$b}9 and {$b}\n");
    const Released released(catalog, TargetFormat::QtTsId);
    const QString text = QString::fromStdString(released.translate("en", nullptr, "m"));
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
    EXPECT_TRUE(compile(catalog, TargetFormat::QtTsId).diagnostics.empty());
}

TEST(Lrelease, NumerusFormsFollowQtsOwnRules) {
    REQUIRE_AVAILABLE(path_exists(kLrelease), kLrelease);
    std::vector<LocaleText> sources;
    for (const SupportedLocale& locale : supported_locales())
        sources.push_back({std::string(locale.tag), kAllForms});
    const Released released(catalog_of(SourceFormat::Mf2, sources), TargetFormat::QtTsId);
    EXPECT_THAT(released.complaints(), Not(HasSubstr("Removed plural forms")));

    const std::pair<std::string, std::string> forms_of_0_1_2_5_21[] = {
        {"lv", "zero one other other one"},      {"ga", "other one two other other"},
        {"tr", "other other other other other"}, {"ru", "many one few many one"},
        {"cy", "zero one other other other"},    {"mk", "other one other other one"},
        {"cs", "other one few other other"},     {"ar", "zero one two few many"},
        {"km", "other other other other other"},
    };
    for (const auto& [code, expected] : forms_of_0_1_2_5_21) {
        std::vector<std::string> forms;
        for (const int count : {0, 1, 2, 5, 21})
            forms.push_back(released.translate(code, nullptr, "m", count));
        EXPECT_EQ(join(forms, " "), expected) << code;
    }
    // A language with too few forms would show nothing for some counts.
    for (const LocaleText& source : sources) {
        for (const int count : {0, 1, 2, 3, 4, 6, 11, 100})
            EXPECT_NE(released.translate(replace_all(source.tag, "-", "_"), nullptr, "m", count), "") << source.tag;
    }
}

} // namespace
} // namespace tarvelin::test
