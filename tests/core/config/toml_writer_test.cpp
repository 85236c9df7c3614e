/*
 * Checks how strings are quoted in written TOML and that the result reads back unchanged. One
 * table of samples feeds a document that is parsed by the project's own reader and, independently,
 * by Python.
 */
#include "core/config/toml_writer.h"

#include "core/config/toml_reader.h"
#include "support/environment.h"
#include "support/process.h"
#include "support/results.h"

namespace tarvelin {
namespace {

using namespace test;

// Pairs a text with its expected form. The forms are tried from "..." through '...', then the
// triple-quoted ones, and finally "..." with escapes. TOML drops a line break right after opening
// triple quotes, so "\nb" is written with an extra one.
const std::pair<std::string, std::string> kStrings[] = {
    {"it's\té", "\"it's\té\""},
    {R"(say "C:\")", R"('say "C:\"')"},
    {R"("it's")", R"(""""it's"""")"},
    {"\nb", "\"\"\"\n\nb\"\"\""},
    {R"('C:\')", R"(''''C:\'''')"},
    {"\"\"\"\n" + std::string(99, '.'), "'''\n\"\"\"\n" + std::string(99, '.') + "'''"},
    {R"(''' \)", R"("''' \\")"},
    {"a\r\n\x7F\x01", R"("a\r\n\u007f\u0001")"},
    {"", R"("")"},
};

/// Each text as both a key and its value.
std::string document() {
    // TOML forbids multi-line strings as keys, so using the texts as keys covers the one-line
    // forms too.
    TomlWriter toml;
    for (const auto& [text, written] : kStrings)
        toml.string(text, text);
    return std::move(toml).finish();
}

TEST(TomlWriter, StringsTakeTheFirstFormThatNeedsNoEscapes) {
    const toml::table read_back = must(TomlSource{document(), "test.toml"}.parse());
    for (const auto& [text, written] : kStrings) {
        EXPECT_EQ(toml_string(text), written);
        EXPECT_EQ(read_back[text].value<std::string>(), text);
    }
}

TEST(TomlWriter, PythonReadsTheSameTexts) {
    REQUIRE_TOOL("python3");
    std::string expected;
    for (const auto& [text, written] : kStrings)
        expected += text + '=' + text + ';';
    // Writing bytes avoids newline translation, which would alter the sample holding a carriage
    // return.
    const std::string script = "import sys, tomllib\n"
                               "for key, value in tomllib.load(sys.stdin.buffer).items():\n"
                               "    sys.stdout.buffer.write(f'{key}={value};'.encode())";
    EXPECT_EQ(output_of({"python3", "-c", script}, {.input = document()}), expected);
}

} // namespace
} // namespace tarvelin
