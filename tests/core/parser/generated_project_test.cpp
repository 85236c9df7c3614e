/*
 * Guards the parsers against unnoticed changes by comparing digests of what they produce for large
 * generated files. A seeded generator strings together entries from a per-format table, giving
 * them running keys, and the parser reads the result. All parts of the parsed file are then folded
 * into one 64-bit hash, each step starting from the hash so far, so order counts as well as
 * content. The test compares that hash with a stored one for each format and seed.
 */
#include "base/fnv.h"
#include "base/text.h"
#include "core/model/entry_codec.h"
#include "core/parser/source_parser.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <random>
#include <span>

// Parsing is made fast by hand, so a mixed project, faults included, must read into exactly the model it always did.
// The digests cover every entry with its span, every diagnostic, comment and repeated key; a change that alters any of
// them, on purpose or not, has to give new ones.

namespace tarvelin {
namespace {

using namespace std::string_view_literals;

/// Entries written with "KEY" where their key goes; a few reuse the previous one, so some keys repeat.
constexpr std::string_view kMf2Entries[] = {
    "KEY = plain words and more words\n",
    "# a comment\n# of two lines\nKEY = Hello {$name}, welcome to {|the place| :string}!\n",
    "KEY = escapes \\{ \\} \\\\ \\| and {{not quoted}}\n",
    "KEY =\n    .input {$count :number}\n    .match $count\n    one {{{$count} file}}\n    * {{{$count} files}}\n",
    "KEY =\n  .local $x = {$y :number minimumFractionDigits=2}\n  .local $z = {$x}\n  {{Total {$z} {$x :integer}}}\n",
    "KEY =\n    .input {$a :string}\n    .input {$b :string}\n    .match $a $b\n    x y {{both}}\n    x * "
    "{{first}}\n    * * {{none}}\n",
    "KEY = {#b}bold{/b} {#img src=|a.png| alt=$t /} {#link @x=|y|}go{/link}\n",
    "KEY = Größe {$größe} für 語 {|naïve| :string style=|ü|}\n",
    "KEY = caf\xC3\xA9 n\xCC\x83 {$e\xCC\x81} {|e\xCC\x81|}\n",
    "KEY = \xE2\x80\x8Fright {\xE2\x80\x8F$dir\xE2\x80\x8F}\n",
    "KEY = \xE2\x80\x8F.local text that only looks like a keyword\n",
    "KEY =\n  first line\n\n    indented more\n  last {$v}\n",
    "KEY = unclosed {$name\n",
    "KEY = a } brace\n",
    "KEY = bad \\n escape\n",
    "KEY = {}\n",
    "KEY = {$x :fn opt=1 opt=2}\n",
    "KEY =\n  .input {$n :number}\n  .match $n\n  1 {{one}}\n  1 {{again}}\n",
    "KEY =\n  .input {$n :number}\n  .match $n\n  one {{no fallback}}\n",
    "KEY =\n  .local $x = {$x}\n  {{self}}\n",
    "KEY =\n  .match $n\n  * {{unannotated}}\n",
    "KEY =\n    .input {$n :number}\n    .match $n\n    one two {{too many keys}}\n    * {{x}}\n",
    "KEY =\n  .input {$n}\n  .input {$n}\n  {{twice}}\n",
    "KEY =\n    ü ö {{ {$x\n    :number} }}\n",
    "KEY = {|unclosed literal}\n",
    "KEY = {$x @attr}\n",
    "KEY = {:number}\n",
    "KEY = tab\tand\r\n  crlf continuation\r\n",
    "KEY = \xFF\xFE not utf-8\n",
    "KEY = nul \0 inside\n"sv,
    "KEY =\n",
    "KEY = again the same key\n",
    "### resource\n### comment\n\n## group\nKEY = after a group\n",
    "a stray line with no key\n",
    "   indented = stray\n",
    "key. = trailing dot\n",
    "\n\n",
};

// Entries are picked by index modulo the table's size, so adding, removing or reordering one
// changes the generated files and with them the digests. The same goes for the MF2 table.
constexpr std::string_view kFluentEntries[] = {
    "KEY = plain words and more words\n",
    "# a comment\n# of two lines\nKEY = Hello { $name }, welcome to { -brand }!\n",
    "-KEY = Brand\n    .gender = feminine\n",
    "KEY =\n    { $count ->\n        [one] { $count } file\n       *[other] { $count } files\n    }\n",
    "KEY = { NUMBER($n, minimumFractionDigits: 2) } and { DATETIME($d, month: \"long\") }\n",
    "KEY = { -brand(case: \"gen\") } { -brand.gender } { other.attr } { msg }\n",
    "KEY = { \"\\u00A0\\\\\\\"\" } { 1.50 } { -3 }\n",
    "KEY =\n    first line\n\n      indented more\n    last { $v }\n",
    "KEY =\n    .label = Label\n    .title = Title { $x }\n",
    "KEY = Value\n    .one = 1\n    .one = 2\n",
    "KEY = Größe { $größe } für 語\n",
    "KEY = { { { $deep } } }\n",
    "KEY =\n    { $a ->\n        [x] { $b ->\n            [y] both\n           *[z] a only\n        }\n       *[w] "
    "none\n    }\n",
    "KEY = { -brand.gender ->\n    [feminine] she\n   *[other] they\n}\n",
    "KEY = unclosed { $name\n",
    "KEY = a } brace\n",
    "KEY = { $x ->\n    [a] no default\n}\n",
    "KEY = { msg ->\n   *[a] bad selector\n}\n",
    "KEY = { -term }\n    .attr = { -term.attr }\n",
    "KEY = { FN(a: 1, b) }\n",
    "KEY = { FN(a: 1, a: 2) }\n",
    "KEY = { lower() }\n",
    "KEY = { \"unterminated }\n",
    "KEY = { \"\\q\" }\n",
    "KEY =\n",
    "KEY = value\n    .broken\n    .after = ok\n",
    "KEY = tab\there\r\n    crlf continuation\r\n",
    "KEY = again the same key\n",
    "### resource\n### comment\n\n## group\n#no space\nKEY = after a group\n",
    "#### four\n",
    "a stray line\n",
    "  indented = stray\n",
    "\n\n",
};

/// A file of `count` entries drawn from the table, the same for the same seed.
std::string generate(std::span<const std::string_view> entries, std::size_t count, unsigned seed) {
    // The standard fixes this engine's output, and plain modulo is used because the results of the
    // standard distributions may differ between library implementations.
    std::minstd_rand random(seed);
    std::string text;
    std::string key = "first";
    for (std::size_t index = 0; index < count; ++index) {
        const std::string_view entry = entries[random() % entries.size()];
        // The word anywhere in the entry keeps the previous key, so the MF2 entry with the variant
        // {{again}} does so too. Otherwise index 10 gives area2-item-10. An entry without KEY
        // still moves the key on, so a reuse right after it brings a key not yet in the file.
        if (!contains(entry, "again"))
            key = fmt::format("area{}-item-{}", index % 8, index);
        text += replace_all(entry, "KEY", key);
    }
    return text;
}

void add_span(std::uint64_t& digest, const SpanInfo& span) {
    digest = fnv1a(fmt::format("{}:{}:{};", span.file.value_or("-"), span.line.value_or(0), span.column.value_or(0)),
                   digest);
}

/// A digest of all that one parse gives.
std::uint64_t digest_of(const ParsedSourceFile& parsed) {
    std::uint64_t digest = kFnvOffsetBasis;
    const auto add_bytes = [&digest](const std::vector<std::uint8_t>& bytes) {
        digest = fnv1a({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, digest);
    };
    for (const auto& [id, message] : parsed.messages) {
        digest = fnv1a(id, digest);
        add_bytes(encode_entry(message).value());
    }
    for (const auto& [id, term] : parsed.terms) {
        digest = fnv1a(id, digest);
        add_bytes(encode_entry(term).value());
    }
    // The closing zero byte marks where a comment ends; without it the comments ab and c would
    // hash like a and bc.
    for (const std::string& comment : parsed.resource_comments)
        digest = fnv1a(comment + '\0', digest);
    for (const DuplicateKey& duplicate : parsed.duplicate_keys) {
        digest = fnv1a(duplicate.key, digest);
        add_span(digest, duplicate.first);
        add_span(digest, duplicate.duplicate);
    }
    return fnv1a(diagnostics_to_json(parsed.diagnostics).value(), digest);
}

struct Case {
    SourceFormat format;
    // A view of one of the constexpr tables above, which live as long as the program.
    std::span<const std::string_view> entries;
    /// One digest for each seed.
    std::vector<std::uint64_t> digests;
};

TEST(GeneratedProject, ParsesIntoTheSameModelSpansAndDiagnostics) {
    const Case cases[] = {
        {SourceFormat::Mf2, kMf2Entries, {0x2f82da4ae94db304, 0xb56da42e286fa546, 0x61d3a6e10814eb7e}},
        {SourceFormat::Fluent, kFluentEntries, {0x53f47bf5e9d8e4e0, 0x1bfa78874e6d84a7, 0xb9a99f700c31db05}},
    };
    for (const Case& c : cases) {
        for (unsigned seed = 0; seed < c.digests.size(); ++seed) {
            // Seeds start at 1 because this engine turns a seed of 0 into 1, and two files would
            // come out the same.
            const std::string text = generate(c.entries, 3'000, seed + 1);
            // The path ends up in the spans and so in the digest; another path needs new digests.
            const ParsedSourceFile parsed = source_parser_for(c.format).parse_file(text, "locales/de/ui.src", "de");
            // These two bounds make sure that the file really exercises both sound and faulty
            // entries, which a digest alone would not show.
            EXPECT_GT(parsed.messages.size(), 1'000u);
            EXPECT_GT(parsed.diagnostics.size(), 100u);
            // A mismatch prints the new digest in hexadecimal, in the form the table above takes.
            EXPECT_EQ(digest_of(parsed), c.digests[seed])
                << format_info(c.format).name << " seed " << seed + 1 << fmt::format(": {:#x}", digest_of(parsed));
        }
    }
}

} // namespace
} // namespace tarvelin
