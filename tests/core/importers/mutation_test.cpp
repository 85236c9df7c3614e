/*
 * Feeds randomly damaged sample texts to the importers' readers, sniffers and pattern parsers.
 * Each seed is mutated afresh 400 times; the result goes to the reader of its own format, then to
 * the sniffers and parsers whatever the format. A failed read is an accepted outcome, and only the
 * messages of a successful one are checked.
 */
#include "core/importers/import.h"
#include "core/importers/placeholders.h"
#include "core/importers/sniff.h"

#include "reading.h"

#include <gtest/gtest.h>

#include <random>

// Damaged files give an error or a result, never a crash. Run under the sanitizers, this also finds bad memory use.

namespace tarvelin {
namespace {

struct Seed {
    TargetFormat format;
    std::string_view text;
};

constexpr Seed kSeeds[] = {
    {TargetFormat::GettextPo, "# c\nmsgctxt \"m\"\nmsgid \"%d a\"\nmsgid_plural \"%d b\"\nmsgstr[0] \"x\\n\"\n"
                              "msgstr[1] \"y\"\n\"z\"\n#~ msgid \"o\"\n"},
    {TargetFormat::GettextPot,
     "msgid \"\"\nmsgstr \"Project-Id-Version: tarvelin\\n\"\n\nmsgid \"{a}\"\nmsgstr \"\"\n"},
    {TargetFormat::Csv, "# h\nkey,comment,en,de\n\"a,b\",\"c\"\"d\",{x},\"\n\"\n"},
    {TargetFormat::Tsv, "id\ten\tfr\na\tb\tc\n"},
    {TargetFormat::Fluent, "-t = T\nm = { -t } { $x ->\n  [one] a\n *[other] b\n}\n  .attr = c\n"},
    {TargetFormat::JavaProperties, "# c\nk=\\u00e9\\uD83D\\uDE00 {n, plural, offset:1 one {#} other {'{'}}\\\n  x\n"},
    {TargetFormat::WindowsRc, "STRINGTABLE\nBEGIN\n  IDS_A L\"a\\\"\"\"b %s\"\n  IDS_B\n  \"c\"\nEND\n"},
    {TargetFormat::MozillaDtd, "<!-- c -->\n<!ENTITY a 'x &#160; &amp; %1$S'>\n<!ENTITY % p SYSTEM \"x\">\n"},
};

std::string mutate(std::string_view text, std::mt19937& random) {
    // Delimiters, line ends and two bytes that are not valid UTF-8 on their own.
    static constexpr std::string_view kSpecial = "{}'\"#%$\\<>!&;=:,\n\r\t\x80\xFF";
    std::string mutated(text);
    const int edits = 1 + static_cast<int>(random() % 4);
    // A cut at 0 empties the text, and the check then ends the loop before the next position is
    // taken modulo a size of zero.
    for (int i = 0; i < edits && !mutated.empty(); ++i) {
        const std::size_t at = random() % mutated.size();
        switch (random() % 4) {
        case 0: mutated[at] = kSpecial[random() % kSpecial.size()]; break;
        case 1: mutated.erase(at, 1 + random() % 8); break;
        case 2: mutated.insert(at, 1, kSpecial[random() % kSpecial.size()]); break;
        default: mutated.resize(at);
        }
    }
    return mutated;
}

TEST(Mutation, ReadersAndSniffersSurviveDamagedFiles) {
    // The fixed seed repeats the same texts on every run, so a failure can be reproduced. The
    // plain modulo keeps the draws equal across standard libraries, which the library's
    // distributions would not.
    std::mt19937 random(20261228);
    for (const Seed& seed : kSeeds)
        for (int round = 0; round < 400; ++round) {
            const std::string text = mutate(seed.text, random);
            const auto file = test::read_as(seed.format, text, "en");
            if (file.outcome) {
                for (const auto& [locale, resource] : file.stem.resources()) {
                    for (const auto& [id, message] : resource.messages) {
                        // A reader must drop or reject an entry whose key was damaged away, not
                        // store it under an empty id.
                        EXPECT_FALSE(id.empty()) << text;
                    }
                }
            }
            sniff_json(text);
            sniff_tabular(text, ',', TargetFormat::Csv);
            sniff_xliff(text);
            extract_xml_attr(text, "language");
            parse_icu_v1_pattern(text, {.markup = true});
            parse_printf_pattern(text);
            parse_brace_pattern(text);
            parse_mustache_pattern(text);
        }
}

} // namespace
} // namespace tarvelin
