/*
 * Exercises the path of a tarvelin.toml from text to validated configuration and back to text. The
 * strict type needs its required fields and checks them, while the draft accepts gaps and converts
 * later. Most cases feed short TOML snippets through the two read helpers and compare the parsed
 * value, the rewritten text or the error message. The scaffold cases write real files into a
 * temporary folder, and the last test covers what rewriting an existing text would lose.
 */
#include "core/config/config.h"

#include "core/config/draft.h"
#include "core/config/rewrite_loss.h"
#include "core/config/scaffold.h"
#include "support/environment.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace tarvelin {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

// Both snippets end inside an open table, so text appended to them adds keys to [project] or to
// the target until another header follows. The target has no format, which lets cases supply their
// own.
const std::string kProject = "[project]\nname = 'Demo'\nsource_locale = 'en'\n";
const std::string kTarget = "[[targets]]\nid = 'web'\noutput = 'out'\n";

// Keeps the Result unopened so that a test can inspect either the value or the error. The file
// name given here turns up in the parse messages.
Result<TarvelinConfig> read(const std::string& text) {
    return TarvelinConfig::from_toml_str(text, "tarvelin.toml");
}

TarvelinConfigDraft read_draft(const std::string& text) {
    return must(TarvelinConfigDraft::from_toml_str(text, "tarvelin.toml"));
}

// The source locale is missing from the list, so "en" is put in front of "de". The format's table
// form shrinks to its plain name, and the unknown owner key and the comment vanish.
TEST(Config, IsRewrittenInTheCanonicalLayoutWithDefaults) {
    const TarvelinConfig config = must(read(kProject + R"(locales = ["de"] # dropped
owner = "dropped"
[[targets]]
output = "build/android"
format = { android_xml = {} }
id = "android"
)"));
    EXPECT_EQ(must(config.to_toml_string()), R"(version = 1

[project]
name = "Demo"
source_format = "icu_v2"
source_locale = "en"
locales = [
    "en",
    "de",
]
source_dir = "locales"
include = []
strict = false

[[targets]]
id = "android"
format = "android_xml"
output = "build/android"
plural_style = "icu"
include_comments = true
)");
}

// Values differ from the defaults where possible, such as false for include_comments, so a field
// that the writer skipped would come back changed. The name keeps its outer spaces, and "en" stays
// second because it is already listed.
TEST(Config, EveryValueSurvivesWritingAndReading) {
    TarvelinConfig config{.project = {" A \"b\" ", SourceFormat::Fluent, "en", {"de", "en"}, "../l", {"*.txt"}, true}};
    for (const FormatInfo& info : target_formats())
        config.targets.push_back(
            {std::string(info.default_id), info.format, info.default_output, AndroidPluralStyle::PluralsXml, false});
    // The keys an imported catalogue's program asks by hold gettext's own separators.
    using namespace std::string_literals;
    // The s suffix is needed: without it the string would end at the embedded zero and the second
    // plural form would be lost.
    config.targets.front().keys = {
        {"shortcut_window.Undo", "shortcut window\x04Undo"}, {"files", "%d file\0%d files"s}, {"a b", "\"quoted\"\n"}};
    EXPECT_EQ(must(read(must(config.to_toml_string()))), config);

    // A lone 0xFF byte is not UTF-8, so the path cannot become TOML text and writing must fail
    // instead of altering it.
    config.targets.back().output = "\xFF";
    EXPECT_EQ(error_text(config.to_toml_string()),
              "failed to serialize configuration: path contains invalid UTF-8 characters");
}

// Values are matched to fields by position and the trailing ones may be left out. The surplus 9 in
// the target is ignored. Locales compare as text, so "en_US" is added although "en-US" is listed.
TEST(Config, RecordsMayBeArraysOfTheirValues) {
    const TarvelinConfig config =
        must(read("project = ['Demo', 'fluent', 'en_US', ['en-US']]\ntargets = [['t', 'csv', 'o', 'icu', false, 9]]"));
    EXPECT_EQ(config.project, (ProjectConfig{"Demo", SourceFormat::Fluent, "en_US", {"en_US", "en-US"}}));
    EXPECT_THAT(config.targets, ElementsAre(TargetConfig{"t", TargetFormat::Csv, "o", AndroidPluralStyle::Icu, false}));
}

// Columns count characters, not bytes: the two-byte é counts once, which puts 512 at column 17
// instead of 18. The carriage return is kept out of the quoted line.
TEST(Config, ErrorPointsAtTheValue) {
    EXPECT_EQ(error_text(read(kProject + "include = ['é', 512]\r\n")),
              "failed to parse configuration tarvelin.toml: TOML parse error at line 4, column 17\n"
              "  |\n"
              "4 | include = ['é', 512]\n"
              "  |                 ^^^\n"
              "invalid type: integer `512`, expected a string\n"
              "in `project.include`");
}

TEST(Config, BadFilesAreRefusedWithTheirReason) {
    const std::string format = kProject + kTarget + "format = ";
    // Builds a key of 200,001 parts. Each part of a dotted key nests one table deeper, so the
    // length has to be refused with an ordinary error.
    std::string long_key = "a";
    for (int part = 0; part < 200'000; ++part)
        long_key += ".'a'";
    // Reasons starting with "invalid configuration" come from validation after a successful parse.
    // Top-level keys such as version stand before kProject, since after it they would belong to
    // [project].
    const std::pair<std::string, std::string> cases[] = {
        {kProject + "strict = ", "TOML parse error at line 4"},
        {kProject + long_key + " = 1", "dotted key has too many parts"},
        {"", "missing field `project`"},
        {"[project]\nname = 'x'", "missing field `source_locale`\nin `project`"},
        {kProject + kTarget, "missing field `format`\nin `targets`"},
        {"project = 5", "invalid type: integer `5`, expected struct ProjectConfig\n"},
        {"project = ['x', 'fluent']", "invalid length 2, expected struct ProjectConfig with 7 elements"},
        {"version = -1\n" + kProject, "invalid value: integer `-1`, expected u32"},
        {kProject + "source_format = 'Fluent'", "unknown variant `Fluent`, expected `icu_v2` or `fluent`"},
        {format + "'android'", "unknown variant `android`, expected one of `fluent`, `rust_keys`, "},
        {format + "1", "wanted string or table"},
        {format + "{}", "wanted exactly 1 element, found 0 elements"},
        {format + "{ csv = {}, tsv = {} }", "wanted exactly 1 element, more than 1 element"},
        {format + "{ csv = [1] }", "expected empty array"},
        {format + "{ csv = { a = 1 } }", "expected empty table"},
        {format + "{ csv = 1 }", "expected table, found integer"},
        {"version = 2\n" + kProject, "invalid configuration: unsupported config version 2, expected 1"},
        {"project = ['\u00A0', 'fluent', 'en']", "invalid configuration: project.name cannot be empty"},
        {"project = ['x', 'fluent', ' en']", "invalid locale identifier ' en'"},
        {kProject + "locales = ['de', '']", "invalid locale identifier ''"},
        {"targets = [[' ', 'csv', 'o']]\n" + kProject, "invalid configuration: target.id cannot be empty"},
        {format + "'csv'\n" + kTarget + "format = 'tsv'", "invalid configuration: duplicate target.id 'web'"},
    };
    for (const auto& [text, reason] : cases)
        EXPECT_THAT(error_text(read(text)), HasSubstr(reason));
}

// Nothing is written to the folder, so resolving works without the configuration file existing. A
// bare file name has no parent, and its root becomes "." instead of an empty path.
TEST(Config, IsLocatedByFolderOrFile) {
    const TempDir folder;
    EXPECT_EQ(resolve_config_path(folder.path()).config_path, folder / "tarvelin.toml");
    EXPECT_EQ(resolve_config_path(folder / "other.toml").root, folder.path());
    EXPECT_EQ(resolve_config_path("absent.toml").root, ".");
}

// The name is written even when empty, but format, locales and include are omitted. The empty
// targets array must precede [project], or it would be read as a project key.
TEST(Draft, LeavesOutWhatIsUnset) {
    EXPECT_EQ(must(read_draft("[project]").to_toml_string()),
              "version = 1\ntargets = []\n\n[project]\nname = \"\"\nsource_dir = \"locales\"\nstrict = false\n");
}

// The format is checked before the locale, as the first case lacks both. A blank locale counts as
// unset, and " de " is trimmed before it becomes the only locale.
TEST(Draft, ConvertsOnceFormatAndLocaleAreSet) {
    EXPECT_THAT(error_text(read_draft("project = ['x']").try_into_config()),
                EndsWith("project.source_format is not configured yet"));
    EXPECT_THAT(error_text(read_draft("project = ['x', 'fluent', ' ']").try_into_config()),
                EndsWith("project.source_locale is not configured yet"));
    EXPECT_EQ(must(read_draft("project = ['x', 'fluent', ' de ']").try_into_config()).project,
              (ProjectConfig{"x", SourceFormat::Fluent, "de", {"de"}}));
}

TEST(Scaffold, WritesAStarterInTheUsersLanguageButNeverReplacesOne) {
    // The other language variables are emptied so that LANG alone decides, whatever the machine
    // running the test has set. Its "pt_BR.UTF-8" becomes "pt-BR".
    const ScopedEnv language("LANGUAGE", ""), all("LC_ALL", ""), messages("LC_MESSAGES", "");
    const ScopedEnv lang("LANG", "pt_BR.UTF-8");
    const TempDir folder;
    // The blank name falls back to the folder's, and the trailing slash must not make that empty.
    EXPECT_EQ(must(scaffold_empty_project(folder / "apps/shop/", " ")), folder / "apps/shop/tarvelin.toml");
    // The refused second call passes another name, so the text read next would show "Other" if the
    // file had been replaced.
    EXPECT_FALSE(scaffold_empty_project(folder / "apps/shop", "Other"));
    EXPECT_EQ(folder.read("apps/shop/tarvelin.toml"), R"(version = 1
targets = []

[project]
name = "shop"
source_format = "icu_v2"
source_locale = "pt-BR"
locales = ["pt-BR"]
source_dir = "locales"
strict = false
)");

    // Loading through the strict type also proves that a fresh starter is a complete, valid
    // configuration.
    const auto name_of = [](Result<Path> file) { return must(TarvelinConfig::load(must(file))).project.name; };
    EXPECT_EQ(name_of(scaffold_empty_project(folder / "named", " Mine ")), "Mine");
    // A path ending in ".." offers no folder name, hence the fixed fallback.
    EXPECT_EQ(name_of(scaffold_empty_project(folder / "apps/..")), "My Project");
}

TEST(Config, SaysWhatARewriteWouldDrop) {
    struct Case {
        std::string text;
        ConfigRewriteLoss loss;
    };
    const std::string target = kTarget + "format = 'csv'\n";
    // Text produced by the writer itself must count as lossless.
    const std::string canonical = must(read_draft(kProject + target).to_toml_string());
    // A # inside any of the string forms is not a comment; the escaped quote before a closing
    // triple quote checks that the string's end is found correctly. Text that does not parse
    // reports no loss.
    const Case cases[] = {
        {canonical, {}},
        {"# Owned by the web team\n" + canonical, {.comments = true}},
        {kProject + "locales = ['de'] # only German\n", {.comments = true}},
        {kProject + "name_hint = \"a # b\"\n", {.unknown_keys = true}},
        {"version = 1\n" + kProject + "include = []\n", {}},
        {kProject + "source_dir = '''#l10n'''\n", {}},
        {kProject + "source_dir = \"\"\"#l\\\"\"\"\"\n", {}},
        {kProject + "source_dir = 'l#10n'\n", {}},
        {"owner = 'ops'\n" + kProject, {.unknown_keys = true}},
        {kProject + target + "flavour = 'x'\n", {.unknown_keys = true}},
        {kProject + "[extra]\nwhy = 1 # yes\n", {.comments = true, .unknown_keys = true}},
        {"[project\n# broken\n", {}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(config_rewrite_loss(test.text), test.loss) << test.text;
}

} // namespace
} // namespace tarvelin
