#include "base/json.h"
#include "base/text.h"
#include "core/importers/placeholders.h"
#include "core/status/preview_evaluator.h"
#include "support/environment.h"
#include "support/process.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Generated ICU messages, read by the import and formatted by the studio's preview, against intl-messageformat, which
// apps that ship ICU JSON format them with: both refuse a message or both show the same text.

namespace tarvelin::test {
namespace {

/// Pieces of messages that exercise quoting, arguments, plurals and selects, each well formed or refused by ICU.
constexpr std::array<std::string_view, 22> kPieces = {
    "plain words ",
    "it''s ",
    "don't ",
    "a'#'b ",
    "'{literal}' ",
    "'{' and '}' ",
    "{x} ",
    "{ x } ",
    "{x, select, one {A} other {B}} ",
    "{x, select, a {first} b {second} other {rest}} ",
    "{x, select, a {no other}} ",
    "{n, plural, one {# item} other {# items}} ",
    "{n, plural, =0 {none} one {one} other {# of them}} ",
    "{n, plural, =2 {two} other {'#'{n}}} ",
    "{n, plural, one {only one}} ",
    "{n, plural, other {{x, select, a {# in a} other {# else}}}} ",
    "{n, plural, other {it''s # '{x}'}} ",
    "{n, selectordinal, one {#st} two {#nd} few {#rd} other {#th}} ",
    "{x, select, =1 {number key} other {text}} ",
    "100% ",
    "{x ",
    "} ",
};

/// Pieces that only ICU4J reads as the studio does: quoted runs in branches, '#' and '<' beside apostrophes, repeated
/// keys, and texts that ICU refuses.
constexpr std::array<std::string_view, 16> kIcu4jPieces = {
    "{x, select, other {'}''x'}} ",
    "{x, select, other {'#}} ",
    "{n, plural, other {# '#' '##' it''s}} ",
    "it'<s ",
    "'<b>{x} ",
    "{x, select, a {1} a {2} other {o}} ",
    "{n, plural, =1 {a} =1 {c} one {d} one {e} other {o}} ",
    "{x, select, other {a} other {b}} ",
    "{} ",
    "{a-b} ",
    "{n, number} ",
    "{n, number, integer} ",
    "{n, plural, one {x} bogus other {y}} ",
    "{x, select, a {'{'} other {'}'}} ",
    "'{x ",
    "{n,plural,offset:1 =1{one}other{# more}} ",
};

/// A small generator, so that the messages are the same in every run.
class Lcg {
public:
    std::size_t below(std::size_t bound) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::size_t>(state_ >> 33) % bound;
    }

private:
    std::uint64_t state_ = 62;
};

struct Sample {
    std::string message;
    std::string x;
    std::string n;
};

/// What a consumer made of a sample: the text shown, or none where it refused the message.
using Answer = std::optional<std::string>;

/// Messages of one to three pieces, with values for "x" and "n".
std::vector<Sample> generate(std::size_t count, std::span<const std::string_view> pieces) {
    std::vector<Sample> samples;
    Lcg random;
    const std::array<std::string_view, 4> texts = {"a", "b", "one", "zz"};
    const std::array<std::string_view, 5> counts = {"0", "1", "2", "3", "11"};
    for (std::size_t i = 0; i < count; ++i) {
        std::string message;
        for (std::size_t piece = 0, many = 1 + random.below(3); piece < many; ++piece)
            message += pieces[random.below(pieces.size())];
        samples.push_back({std::string(trim(message)), std::string(texts[random.below(texts.size())]),
                           std::string(counts[random.below(counts.size())])});
    }
    return samples;
}

struct Comparison {
    std::size_t refused = 0;
    std::size_t lossy = 0;
    std::vector<std::string> differences;
};

/// Each sample read by the import and shown by the preview, against the consumer's answer: both refuse it, or both
/// show the same text.
Comparison compare(const std::vector<Sample>& samples, const std::vector<Answer>& answers, std::string_view consumer) {
    const LocaleResource english(*parse_langid("en"), SourceFormat::Mf2);
    Comparison comparison;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Sample& sample = samples[i];
        std::optional<std::string> refusal;
        std::vector<std::string> losses;
        const Pattern pattern = parse_icu_v1_pattern(sample.message, {.losses = &losses, .refusal = &refusal});
        if (refusal || !answers[i]) {
            comparison.refused += answers[i] ? 0 : 1;
            if (refusal.has_value() == answers[i].has_value())
                comparison.differences.push_back(fmt::format("{} : refused here {}, by {} {}", sample.message,
                                                             refusal.value_or("no"), consumer,
                                                             answers[i] ? "no" : "yes"));
            continue;
        }
        // A construct the import names as lost may show otherwise, as the ordinal plural and the offset do; a branch
        // left out is one that neither shows.
        if (std::ranges::any_of(losses, [](const std::string& loss) { return !contains(loss, "left out"); })) {
            ++comparison.lossy;
            continue;
        }
        const std::string shown = render_preview(pattern, english, {{"x", sample.x}, {"n", sample.n}});
        // An argument that a quoted run left unquoted has no value, which each shows in its own way.
        if (contains(shown, "{$"))
            continue;
        if (shown != *answers[i])
            comparison.differences.push_back(fmt::format("{} with x={} n={}: '{}' here, '{}' there", sample.message,
                                                         sample.x, sample.n, shown, *answers[i]));
    }
    return comparison;
}

TEST(IcuConsumer, GeneratedMessagesFormatAsIntlMessageformatFormatsThem) {
    REQUIRE_TOOL("node");
    const Path modules = source_root() / "tests/consumers/node_modules";
    REQUIRE_AVAILABLE(path_exists(modules), "tests/consumers/node_modules (npm ci --prefix tests/consumers)");
    const std::vector<Sample> samples = generate(2000, kPieces);
    std::string input;
    for (const Sample& sample : samples)
        input += to_compact_json(JsonArray{Json(sample.message), Json(JsonObject{
                                                                     {"x", Json(sample.x)},
                                                                     {"n", Json(std::stoi(sample.n))},
                                                                 })}) +
                 "\n";
    const std::string printed = output_of({"node", (source_root() / "tests/core/importers/icu_format.mjs").string(),
                                           (source_root() / "tests/consumers").string()},
                                          {.input = input});
    std::vector<Answer> answers;
    for (const std::string_view line : split_lines(printed)) {
        const Json answer = *parse_json(line);
        const Json* ok = json_member(answer, "ok");
        answers.push_back(ok ? Answer(std::string(ok->get_string())) : std::nullopt);
    }
    ASSERT_EQ(answers.size(), samples.size());
    const Comparison comparison = compare(samples, answers, "intl-messageformat");
    EXPECT_GT(comparison.refused, 100U);
    EXPECT_LT(comparison.lossy, samples.size() / 2);
    EXPECT_TRUE(comparison.differences.empty())
        << comparison.differences.size() << " differ, first: " << comparison.differences.front();
}

// The same against ICU4J's MessageFormat, which Java apps format them with, over messages that also hold what only it
// reads as it does.
TEST(IcuConsumer, GeneratedMessagesFormatAsIcu4jFormatsThem) {
    REQUIRE_TOOL("java");
    constexpr const char* kIcu4j = "/usr/share/java/icu4j.jar";
    REQUIRE_AVAILABLE(path_exists(kIcu4j), "libicu4j-java");
    std::vector<std::string_view> pieces(kPieces.begin(), kPieces.end());
    pieces.insert(pieces.end(), kIcu4jPieces.begin(), kIcu4jPieces.end());
    const std::vector<Sample> samples = generate(3000, pieces);
    std::string input;
    for (const Sample& sample : samples)
        input += sample.x + "\t" + sample.n + "\t" + sample.message + "\n";
    const std::string printed = output_of(
        {"java", "-cp", kIcu4j, (source_root() / "tests/core/importers/icu4j_format.java").string()}, {.input = input});
    std::vector<Answer> answers;
    for (const std::string_view line : split_lines(printed)) {
        const auto [verdict, text] = *split_once(line, "\t");
        answers.push_back(verdict == "ok" ? Answer(std::string(text)) : std::nullopt);
    }
    ASSERT_EQ(answers.size(), samples.size());
    const Comparison comparison = compare(samples, answers, "ICU4J");
    EXPECT_GT(comparison.refused, 300U);
    EXPECT_TRUE(comparison.differences.empty())
        << comparison.differences.size() << " differ, first: " << comparison.differences.front();
}

} // namespace
} // namespace tarvelin::test
