/*
 * Checks that a message can be cut out of MF2 or Fluent source text without disturbing what
 * surrounds it. Table cases give the exact text before and after a removal, while a broader test
 * deletes each message of a sample in turn, parses the rest and compares what is left. Another
 * test runs the deletion over files on disk through injected read and write functions. The last
 * tests check entry extents on their own, one of them against the places the parser reports for
 * randomly damaged text.
 */
#include "core/parser/delete.h"

#include "base/files.h"
#include "base/text.h"
#include "core/parser/entry_extent.h"
#include "core/parser/source_parser.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>

#include <random>

namespace tarvelin {
namespace {

// Both samples have to parse without diagnostics, since messages_of expects none.
constexpr std::string_view kMf2Sample = R"(### File

# About plain
plain = Hello {$name}, {#b}żółć{/b} \{ {|a\|b| :f x=1 @y}
dotted.key =
    .input {$n :number}
    .local $m = {$n}
    .match $n $m

    one * {{One}}
    * * {{Many}}

## Group
empty =
last = x)";

// Braces inside string literals must not count as opening or closing. Within an open placeable,
// even unindented lines such as [one] or } still belong to the entry.
constexpr std::string_view kFluentSample = R"(# About quotes
quotes = Type "{"{"}"
-term = T
    .gender = f
closing = {"}"} and {"\"{\u00A0"}

flat = { NUMBER($n, style: "}") ->
[one] An inch is 1" {"{"}

*[other] {
plain
}
}
unindented =
{"."} {-term(case: "x")}
.title = Title
plain = x)";

constexpr std::pair<SourceFormat, std::string_view> kSamples[] = {{SourceFormat::Mf2, kMf2Sample},
                                                                  {SourceFormat::Fluent, kFluentSample}};

struct Removal {
    std::string_view before, key, after;
    std::size_t removed = 1;
};

void expect_removals(SourceFormat format, std::initializer_list<Removal> cases) {
    for (const Removal& expected : cases) {
        const MessageRemoval removal = delete_message_from_source(expected.before, expected.key, format);
        EXPECT_EQ(removal.text, expected.after) << expected.before;
        EXPECT_EQ(removal.removed, expected.removed) << expected.before;
    }
}

/// The file's messages without their positions, which a removal shifts.
MessageMap messages_of(std::string_view text, SourceFormat format) {
    ParsedSourceFile file = source_parser_for(format).parse_file(text, "file", "en");
    EXPECT_THAT(file.diagnostics, testing::IsEmpty()) << text;
    for (auto message = file.messages.begin(); message != file.messages.end(); ++message)
        message.value().span = {};
    return file.messages;
}

TEST(DeleteMessage, TakesItsCommentAndOneSeparatingBlankLine) {
    for (const SourceFormat format : {SourceFormat::Mf2, SourceFormat::Fluent}) {
        // The blank line after k goes along where k opens the file or has a blank line above, but
        // stays where a = x stands directly above. A comment that touches k goes too, though not
        // across a blank line or a ## line. The indented k = x is text of a's value, so nothing is
        // removed.
        expect_removals(format, {
                                    {"# note\nk = x\n\nb = y\n", "k", "b = y\n"},
                                    {"a = x\r\n\r\nk = x\r\n\r\n  y\r\n\r\nb = y", "k", "a = x\r\n\r\nb = y"},
                                    {"a = x\nk = x\n\nb = y\n", "k", "a = x\n\nb = y\n"},
                                    {"# far\n\nk = x\n# far\n## group\nk = y\nkk = z\n", "k",
                                     "# far\n\n# far\n## group\nkk = z\n", 2},
                                    {"k = x\n\nk = y\n\nb = y", "k", "b = y", 2},
                                    {"a =\n  k = x\n", "k", "a =\n  k = x\n", 0},
                                });
    }
}

TEST(DeleteMessage, RemovesOneFluentAttributeButNeverATerm) {
    // The unindented } still belongs to .a, and the blank line before .c stays. Where .a is all
    // that k has, the whole entry goes with its comment, as a bare k = is a syntax error in
    // Fluent.
    expect_removals(SourceFormat::Fluent,
                    {
                        {"k = x\n  .a = {$n ->\n *[b] y\n}\n\n  .c = z\n", "k.a", "k = x\n\n  .c = z\n"},
                        {"k =\n  x\n  .a = y\n", "k.a", "k =\n  x\n"},
                        {"# note\nk =\n\n  .a = y\nb = z\n", "k.a", "b = z\n"},
                        {"k =\n  .a = y\n", "k.b", "k =\n  .a = y\n", 0},
                        {"-t = x\n", "-t", "-t = x\n", 0},
                    });
}

TEST(DeleteMessage, AnUnclosedBraceDoesNotSwallowWhatFollows) {
    // An open brace lets text continue at column one, so the extent of k has to stop at a line
    // that begins a message, a term or a comment.
    expect_removals(SourceFormat::Fluent, {
                                              {"k = Hi { $name\nb = y\n", "k", "b = y\n"},
                                              {"k = Hi { $name\n-t = y\n", "k", "-t = y\n"},
                                              {"k = Hi { $name\n\n# note\nb = y\n", "k", "# note\nb = y\n"},
                                          });
}

TEST(DeleteMessage, LeavesEveryOtherMessageAsItWas) {
    for (const auto& [format, sample] : kSamples) {
        const MessageMap all = messages_of(sample, format);
        ASSERT_GE(all.size(), 4u);
        for (const auto& [key, message] : all) {
            MessageMap others = all;
            others.erase(key);
            EXPECT_EQ(messages_of(delete_message_from_source(sample, key, format).text, format), others) << key;
        }
    }
}

TEST(DeleteMessage, RewritesOnlyTheFilesThatHoldTheKey) {
    const test::TempDir dir;
    const FileReader read = [](const Path& file) { return read_text_file(file); };
    const FileWriter write = [](const Path& file, std::string_view text) { return replace_file(file, text); };
    const std::vector<Path> files{dir.write("a.mf2", "k = 1\nb = 2\nk = 3\n"), dir / "missing.mf2",
                                  dir.write("b.mf2", "b = 2\n"), dir.write("c.mf2", "k = 1\n")};
    // Set back an hour so that even a rewrite with identical content would show as a newer time.
    const auto long_ago = std::filesystem::last_write_time(files[2]) - std::chrono::hours(1);
    std::filesystem::last_write_time(files[2], long_ago);

    EXPECT_EQ(delete_message_from_project_files(files, "k", SourceFormat::Mf2, read, write).value(), 3u);
    EXPECT_EQ(dir.read("a.mf2"), "b = 2\n");
    EXPECT_EQ(std::filesystem::last_write_time(files[2]), long_ago);

    const std::vector<Path> unreadable{dir.write("bad.mf2", "k = \xFF")};
    EXPECT_EQ(delete_message_from_project_files(unreadable, "k", SourceFormat::Mf2, read, write).error().kind(),
              TarvelinError::Kind::Io);
}

TEST(EntryExtent, SeparatesCommentValueAndAttributes) {
    const auto lines = split_lines("\n# note\n-t = a\n  b\n\n  .x = c\n    d\n\nk = e");
    const std::vector<EntryExtent> entries = find_entry_extents(lines, SourceFormat::Fluent);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].key, "-t");
    EXPECT_EQ(entries[0].lines, (LineRange{1, 7}));
    EXPECT_EQ(entries[0].value_lines, (LineRange{2, 4}));
    EXPECT_EQ(entries[0].attributes.at(0).lines, (LineRange{5, 7}));
}

TEST(EntryExtent, AKeyRunsUpToTheFirstByteThatNoKeyHolds) {
    // Keys are read sixteen bytes at a time and the rest byte by byte, so each byte is tried in both places.
    for (int value = 0; value < 256; ++value) {
        const char byte = static_cast<char>(value);
        for (const std::size_t at : {1, 6, 15, 16, 17, 40}) {
            // The z keeps a dot from ending the key. With at 15, a dash gives a key of 17
            // characters, = gives the 15 before it, and a space gives none, because z stands where
            // = is due.
            const std::string line = std::string(at, 'k') + byte + "z = v";
            std::optional<std::string_view> key;
            if (is_ascii_alnum(byte) || byte == '-' || byte == '_' || byte == '.')
                key = std::string_view(line).substr(0, at + 2);
            else if (byte == '=')
                key = std::string_view(line).substr(0, at);
            EXPECT_EQ(parse_top_level_key(line), key) << value << " at " << at;
        }
    }
}

TEST(EntryExtent, EveryMessageOfAMangledFileStartsWhereTheParserSays) {
    constexpr std::string_view kNoise = "{}[]()|\"\\*.-#=$:@/ \t\r\na1";
    std::mt19937 random(7);
    for (const auto& [format, sample] : kSamples) {
        for (int round = 0; round < 2000; ++round) {
            // Cuts off at most 39 bytes, fewer than either sample has, so the text is never empty
            // and the modulo below never divides by zero.
            std::string text(sample.substr(0, sample.size() - random() % 40));
            for (int edit = 0; edit < 3; ++edit)
                text[random() % text.size()] = kNoise[random() % kNoise.size()];

            const auto extents = find_entry_extents(split_lines(text), format);
            for (const auto& [key, message] : source_parser_for(format).parse_file(text, "file", "en").messages) {
                // The parser counts lines from one, extents from zero. The check runs one way: an
                // extent without a message passes, a message without its extent fails.
                const auto extent = std::ranges::find(extents, *message.span.line - 1,
                                                      [](const EntryExtent& entry) { return entry.value_lines.begin; });
                ASSERT_TRUE(extent != extents.end() && extent->key == key) << text;
            }
        }
    }
}

} // namespace
} // namespace tarvelin
