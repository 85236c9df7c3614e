/*
 * Compiles the awkward catalog, read once as MF2 and once as Fluent, into a PHP array and into
 * Ruby I18n files, then has the real interpreter load them and compares what it prints. The
 * compiled files must be in the temporary folder before the interpreter runs there, because the
 * scripts name them by relative paths. Both syntaxes must give the same texts, so one set of
 * expected values serves the two.
 */
#include "base/json.h"
#include "support/environment.h"
#include "support/process.h"
#include "support/projects/awkward_project.h"
#include "support/results.h"

namespace tarvelin::test {
namespace {

constexpr SourceFormat kSyntaxes[] = {SourceFormat::Mf2, SourceFormat::Fluent};

TEST(Php, IncludesTheArrayQuietlyDespiteItsComments) {
    REQUIRE_TOOL("php");
    for (const SourceFormat syntax : kSyntaxes) {
        SCOPED_TRACE(format_info(syntax).name);
        const TempDir folder;
        compile(awkward_catalog(syntax), TargetFormat::PhpArray).write_to(folder);
        // The English comment holds "?>" and a lone carriage return, each of which once ended the comment.
        const std::string output =
            output_of({"php", "-r",
                       "ob_start(); $m = include 'en/messages.php'; $printed = ob_get_clean();"
                       "echo json_encode(['printed' => $printed, 'messages' => $m], JSON_UNESCAPED_UNICODE);"},
                      {.folder = folder.path()});
        const Json result = must(parse_json(output));
        // Whatever PHP takes as lying outside its code goes to the output buffer during the
        // include, so a comment that ends too early shows up here instead of spoiling the JSON.
        EXPECT_EQ(result.at("printed").as_string(), "");
        const Json& messages = result.at("messages");
        EXPECT_EQ(messages.at("quotes").as_string(), "It's \"quoted\" & <b>bold</b>");
        EXPECT_EQ(messages.at("braces").as_string(), "Use {} and {fun} or a \\");
        EXPECT_EQ(messages.at("lines").as_string(), "first\nsecond");
        EXPECT_EQ(messages.at("discount").as_string(), "50% off :item");
        EXPECT_EQ(messages.at("files").as_string(), ":count file (#1)|:count files, 100% done");
        // The dot in `a.b` becomes a level of nesting.
        EXPECT_EQ(messages.at("a").at("b").as_string(), "dot");
    }
}

TEST(RubyI18n, LoadsTheLocaleNoAndPluralizes) {
    REQUIRE_TOOL("ruby");
    for (const SourceFormat syntax : kSyntaxes) {
        SCOPED_TRACE(format_info(syntax).name);
        std::vector<LocaleText> sources = awkward_sources(syntax);
        // YAML 1.1 reads a bare `no` as false, so the locale key has to be written as a string for
        // the lookups to find it. The texts are the German ones of the second source.
        sources.push_back({"no", sources[1].text});
        const TempDir folder;
        compile(catalog_of(syntax, sources), TargetFormat::RubyI18n).write_to(folder);
        const std::string output = output_of({"ruby", "-e", R"(
require "i18n"
require "i18n/backend/pluralization"
I18n::Backend::Simple.include(I18n::Backend::Pluralization)
I18n.load_path += Dir["*.yml"]
# Polish counts as a Rails app's locale data has them; without a rule every count but 1 is "other".
polish = lambda do |n|
  next :one if n == 1
  (2..4).cover?(n % 10) && !(12..14).cover?(n % 100) ? :few : :many
end
I18n.backend.store_translations(:pl, i18n: {plural: {rule: polish}})
I18n.enforce_available_locales = false
puts I18n.t("continue", locale: :no)
puts I18n.t("files", count: 1, locale: :no)
puts I18n.t("files", count: 5, locale: :pl)
puts I18n.t("files", count: 22, locale: :pl)
puts I18n.t("inbox", count: 0, user: "Ann", locale: :en)
puts I18n.t("a.b", locale: :en)
puts I18n.t("welcome", user_name: "Bo", locale: :en)
puts I18n.t("percents", user: "Ann", locale: :en)
puts I18n.t("curly", user: "Ann", locale: :en)
puts I18n.t("percent", locale: :en)
)"},
                                             {.folder = folder.path()});
        // The Polish rule sends 5 to `many`, as 5 % 10 is outside 2 to 4, and 22 to `few`, as 22 %
        // 10 is 2 and 22 % 100 is not 12 to 14. `percents` is given a user and still shows a
        // literal %{user} after the name, so that text must be escaped against interpolation.
        EXPECT_EQ(output, "Weiter\n1 Datei\n5 plików\n22 pliki\nAnn has no mail\ndot\nHi Bo\n"
                          "Ann: %{user} %<user>s %% %s %1$s %1 %n\nAnn: {{user} {user} {0} '{x}'\n50% off, 20% on\n");
    }
}

} // namespace
} // namespace tarvelin::test
