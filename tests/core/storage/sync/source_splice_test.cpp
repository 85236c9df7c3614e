#include "base/text.h"
#include "core/storage/sync/source_splice.h"
#include "support/projects/splice_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// A splice must give what parsing the whole file gives, or nothing: every edit of the fixtures at every byte is
// checked against a whole parse, and a table says which edits are spliced rather than parsed whole.

namespace tarvelin {
namespace {

using test::splice_fixture;

ParsedDiskBundle parse(SourceFormat format, std::string_view text) {
    return parse_disk_file(format, "de", "de/ui", text);
}

KeptParse kept(SourceFormat format, std::string_view text) {
    return {format, "de", "de/ui", std::string(text), parse(format, text)};
}

/// Whether the edit was spliced, having checked that a splice gives the whole parse and that a refusal leaves the
/// parse before as it was.
bool spliced(SourceFormat format, std::string_view before, const std::string& after) {
    KeptParse parse_before = kept(format, before);
    const std::optional<ParsedDiskBundle> result = parse_by_splice(parse_before, after);
    if (result)
        EXPECT_EQ(*result, parse(format, after)) << after;
    else
        EXPECT_EQ(parse_before.bundle, parse(format, before)) << after;
    return result.has_value();
}

class SourceSplice : public testing::TestWithParam<SourceFormat> {};

TEST_P(SourceSplice, GivesTheWholeParseOrNoneForAnyEditAtAnyByte) {
    const SourceFormat format = GetParam();
    // Also a file whose first entry does not parse, which the edits after it leave as it is.
    for (const std::string& text :
         {std::string(splice_fixture(format)), "bad = {\n" + std::string(splice_fixture(format))}) {
        std::size_t count = 0;
        for (std::size_t at = 0; at <= text.size(); ++at) {
            for (const std::string_view inserted : {"x", "{", "}", "#", "=", " ", "\n", "-", "."}) {
                std::string after = text;
                after.insert(at, inserted);
                count += spliced(format, text, after) ? 1 : 0;
            }
            if (at < text.size()) {
                std::string after = text;
                after.erase(at, 1);
                count += spliced(format, text, after) ? 1 : 0;
            }
        }
        // Most edits within a line are spliced.
        EXPECT_GT(count, text.size() * 2) << text;
    }
}

TEST_P(SourceSplice, SplicesEditsWithinEntriesThatKeepTheirKeysAndLines) {
    const SourceFormat format = GetParam();
    const bool fluent = format == SourceFormat::Fluent;
    const std::string text(splice_fixture(format));
    struct Edit {
        std::string_view name, from, to;
        bool spliced;
    };
    const Edit edits[] = {
        {"the first message", "Hello", "Hallo", true},
        {"two messages", "Hello {$name}\nbye = Goodbye", "Hi {$name}\nbye = Bye", !fluent},
        {"two messages", "Hello { $name }\nbye = Goodbye", "Hi { $name }\nbye = Bye", fluent},
        {"a message in the middle", "Plain text", "Plain words", true},
        {"the last message", "Last", "Final", true},
        {"a variant", "Many", "Lots", true},
        {"an attached comment", "Greets.", "Welcomes.", true},
        {"a comment of two lines", "of comment", "of a comment", true},
        {"a renamed key", "bye =", "ciao =", false},
        {"a message that breaks", "Plain text", "Plain {text", false},
        {"a key line indented into the entry above", "\nbye", "\n bye", false},
        {"a key line made a comment", "\nbye", "\n#bye", false},
        {"a line added", "Goodbye", "Good\n    bye", false},
        {"a line removed", "# Greets.\n", "", false},
        {"a message added", "bye = Goodbye\n", "bye = Goodbye\nnew = New\n", false},
        {"the resource comment", "About the file", "About this file", false},
        {"an attribute", "Attribute", "Attr", fluent},
        {"a term", "= Brand", "= Mark", fluent},
    };
    for (const Edit& edit : edits) {
        const std::size_t at = text.find(edit.from);
        if (at == std::string::npos)
            continue;
        std::string after = text;
        after.replace(at, edit.from.size(), edit.to);
        EXPECT_EQ(spliced(format, text, after), edit.spliced) << edit.name;
    }
}

TEST_P(SourceSplice, KeepsAnErrorElsewhereAndParsesWholeWhereTheChangeMendsOrMovesIt) {
    const SourceFormat format = GetParam();
    const std::string broken = std::string(splice_fixture(format)) + "\nbad = {oops\n";
    ASSERT_TRUE(parse(format, broken).has_syntax_error);
    EXPECT_TRUE(spliced(format, broken, replace_all(broken, "Hello", "Hallo")));
    EXPECT_FALSE(spliced(format, broken, replace_all(broken, "{oops", "oops")));
    // A key defined twice in a row: the second definition takes the place of the first.
    const std::string twice = std::string(splice_fixture(format)) + "\ndup = One\ndup = Two\n";
    spliced(format, twice, replace_all(twice, "Two", "Deux"));
    spliced(format, twice, replace_all(twice, "One", "Un"));
}

TEST_P(SourceSplice, ParsesAgainFromTheLastParseKeptOfTheSameFile) {
    const SourceFormat format = GetParam();
    const std::string text(splice_fixture(format));
    const std::string edited = replace_all(text, "Plain text", "Plain words");
    keep_parse(kept(format, text));
    const ParsedAgain again = parse_disk_file_again(format, "de", "de/ui", edited);
    EXPECT_EQ(again.bundle, parse(format, edited));
    // The one record that differs is named.
    ASSERT_TRUE(again.changed);
    ASSERT_EQ(again.changed->size(), 1U);
    EXPECT_EQ(again.bundle.entries[again.changed->front()].key, "plain");
    // Taken by the parse: one of another text is parsed whole.
    const ParsedAgain whole = parse_disk_file_again(format, "de", "de/ui", text);
    EXPECT_EQ(whole.bundle, parse(format, text));
    EXPECT_FALSE(whole.changed);
}

INSTANTIATE_TEST_SUITE_P(Formats, SourceSplice, testing::Values(SourceFormat::Mf2, SourceFormat::Fluent),
                         [](const testing::TestParamInfo<SourceFormat>& info) {
                             return info.param == SourceFormat::Fluent ? "Fluent" : "Mf2";
                         });

} // namespace
} // namespace tarvelin
