#include "base/json.h"
#include "base/text.h"
#include "support/environment.h"
#include "support/process.h"
#include "support/projects/awkward_project.h"
#include "support/results.h"

namespace tarvelin::test {
namespace {

/// A request to apple_lookup.py and the sentence it must give.
struct Lookup {
    std::string request;
    std::string sentence;
};

void expect_sentences(SourceFormat syntax, TargetFormat format, const std::vector<Lookup>& lookups) {
    const std::string name(format_info(format).name);
    SCOPED_TRACE(fmt::format("{} from {}", name, format_info(syntax).name));
    const TempDir folder;
    compile(awkward_catalog(syntax), format).write_to(folder);

    std::string requests;
    for (const Lookup& lookup : lookups)
        requests += lookup.request + "\n";
    const std::string output = output_of({"python3", source_root() / "tests/consumers/apple_lookup.py", name},
                                         {.folder = folder.path(), .input = requests});

    const std::vector<std::string_view> sentences = split_lines(output);
    ASSERT_EQ(sentences.size(), lookups.size());
    for (std::size_t i = 0; i < lookups.size(); ++i)
        EXPECT_EQ(std::string_view(must(parse_json(sentences[i])).as_string()), lookups[i].sentence);
}

TEST(Apple, OneArgumentListGivesTheRightSentenceInEveryLanguage) {
    REQUIRE_TOOL("python3");
    const std::vector<Lookup> lookups = {
        {R"(["en", "quotes", null])", "It's \"quoted\" & <b>bold</b>"},
        {R"(["en", "braces", null])", "Use {} and {fun} or a \\"},
        {R"(["en", "lines", null])", "first\nsecond"},
        {R"(["en", "spaces", null])", " a  b "},
        {R"(["en", "empty", null])", ""},
        {R"(["en", "emoji", null])", "Done 🎉 żółć"},
        {R"(["en", "percent", null])", "50% off, 20% on"},
        {R"(["en", "discount", null, "tea"])", "50% off tea"},
        {R"(["en", "sent", null, "Ann", "tea"])", "Ann sent tea"},
        {R"(["de", "sent", null, "Ann", "Tee"])", "Tee von Ann"},
        {R"(["de", "twice", null, "Bo"])", "Bo und Bo"},
        {R"(["en", "files", "other", 3])", "3 files, 100% done"},
    };
    using enum TargetFormat;
    for (const TargetFormat format : {AppleStrings, ApplePlist, AppleXcstrings, AppleXcloc}) {
        expect_sentences(SourceFormat::IcuV2, format, lookups);
        expect_sentences(SourceFormat::Fluent, format, lookups);
    }
}

TEST(Apple, PluralsSelectOnTheCountWhereverItStands) {
    REQUIRE_TOOL("python3");
    const std::vector<Lookup> lookups = {
        {R"(["en", "files", "one", 1])", "1 file (#1)"},
        {R"(["pl", "files", "few", 2])", "2 pliki"},
        {R"(["pl", "files", "other", 5])", "5 plików"},
        {R"(["en", "inbox", "other", "Ann", 2])", "Ann has 2 mails"},
        {R"(["de", "inbox", "one", "Ann", 1])", "1 Mail für Ann"},
    };
    // Only Fluent can put the count second: in MessageFormat 2 the selector is always the first variable.
    expect_sentences(SourceFormat::Fluent, TargetFormat::AppleStrings, lookups);
    expect_sentences(SourceFormat::Fluent, TargetFormat::AppleXcstrings, lookups);
}

} // namespace
} // namespace tarvelin::test
