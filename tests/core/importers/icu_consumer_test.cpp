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

/// The same, and what only ICU4J reads as it does: quoted runs in branches, '#' and '<' beside apostrophes, repeated
/// keys, and texts that only it refuses.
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

TEST(IcuConsumer, GeneratedMessagesFormatAsIntlMessageformatFormatsThem) {
    REQUIRE_TOOL("node");
    const Path modules = source_root() / "tests/consumers/node_modules";
    REQUIRE_AVAILABLE(path_exists(modules), "tests/consumers/node_modules (npm ci --prefix tests/consumers)");
    struct Sample {
        std::string message;
        PreviewValues values;
    };
    std::vector<Sample> samples;
    Lcg random;
    const std::array<std::string_view, 4> texts = {"a", "b", "one", "zz"};
    const std::array<std::string_view, 5> counts = {"0", "1", "2", "3", "11"};
    for (std::size_t i = 0; i < 2000; ++i) {
        std::string message;
        for (std::size_t piece = 0, pieces = 1 + random.below(3); piece < pieces; ++piece)
            message += kPieces[random.below(kPieces.size())];
        samples.push_back({std::string(trim(message)),
                           {{"x", std::string(texts[random.below(texts.size())])},
                            {"n", std::string(counts[random.below(counts.size())])}}});
    }
    std::string input;
    for (const Sample& sample : samples)
        input += to_compact_json(JsonArray{Json(sample.message), Json(JsonObject{
                                                                     {"x", Json(sample.values.at("x"))},
                                                                     {"n", Json(std::stoi(sample.values.at("n")))},
                                                                 })}) +
                 "\n";
    const std::string printed = output_of({"node", (source_root() / "tests/core/importers/icu_format.mjs").string(),
                                           (source_root() / "tests/consumers").string()},
                                          {.input = input});
    const std::vector<std::string_view> answers = split_lines(printed);
    ASSERT_EQ(answers.size(), samples.size());

    const LocaleResource english(*parse_langid("en"), SourceFormat::Mf2);
    std::size_t refused = 0;
    std::size_t lossy = 0;
    std::vector<std::string> differences;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Json answer = *parse_json(answers[i]);
        std::optional<std::string> refusal;
        std::vector<std::string> losses;
        const Pattern pattern = parse_icu_v1_pattern(samples[i].message, {.losses = &losses, .refusal = &refusal});
        const bool consumer_refuses = answer.get_object().contains("error");
        if (refusal || consumer_refuses) {
            refused += consumer_refuses;
            if (refusal.has_value() != consumer_refuses)
                differences.push_back(fmt::format("{} : refused here {}, by intl-messageformat {}", samples[i].message,
                                                  refusal.value_or("no"), consumer_refuses));
            continue;
        }
        // A construct the import names as lost may show otherwise; the ordinal plural is one.
        if (!losses.empty()) {
            ++lossy;
            continue;
        }
        const std::string shown = render_preview(pattern, english, samples[i].values);
        const std::string expected(answer.get_object().at("ok").get_string());
        if (shown != expected)
            differences.push_back(fmt::format("{} with x={} n={}: '{}' here, '{}' there", samples[i].message,
                                              samples[i].values.at("x"), samples[i].values.at("n"), shown, expected));
    }
    EXPECT_GT(refused, 100U);
    EXPECT_LT(lossy, samples.size() / 2);
    EXPECT_TRUE(differences.empty()) << differences.size() << " differ, first: " << differences.front();
}

// Generated ICU messages, read by the import and formatted by the studio's preview, against ICU4J's MessageFormat,
// which Java apps and the JDK's resource bundles format them with: both refuse a message or both show the same text.
TEST(IcuConsumer, GeneratedMessagesFormatAsIcu4jFormatsThem) {
    REQUIRE_TOOL("java");
    constexpr const char* kIcu4j = "/usr/share/java/icu4j.jar";
    REQUIRE_AVAILABLE(path_exists(kIcu4j), "libicu4j-java");
    struct Sample {
        std::string message;
        std::string x;
        std::string n;
    };
    std::vector<Sample> samples;
    Lcg random;
    const std::array<std::string_view, 4> texts = {"a", "b", "one", "zz"};
    const std::array<std::string_view, 5> counts = {"0", "1", "2", "3", "11"};
    std::string input;
    for (std::size_t i = 0; i < 3000; ++i) {
        std::string message;
        for (std::size_t piece = 0, pieces = 1 + random.below(3); piece < pieces; ++piece) {
            const std::size_t pick = random.below(kPieces.size() + kIcu4jPieces.size());
            message += pick < kPieces.size() ? kPieces[pick] : kIcu4jPieces[pick - kPieces.size()];
        }
        Sample& sample =
            samples.emplace_back(Sample{std::string(trim(message)), std::string(texts[random.below(texts.size())]),
                                        std::string(counts[random.below(counts.size())])});
        input += sample.x + "\t" + sample.n + "\t" + sample.message + "\n";
    }
    const std::string printed = output_of(
        {"java", "-cp", kIcu4j, (source_root() / "tests/core/importers/icu4j_format.java").string()}, {.input = input});
    const std::vector<std::string_view> answers = split_lines(printed);
    ASSERT_EQ(answers.size(), samples.size());

    const LocaleResource english(*parse_langid("en"), SourceFormat::Mf2);
    std::size_t refused = 0;
    std::vector<std::string> differences;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto [verdict, expected] = *split_once(answers[i], "\t");
        std::optional<std::string> refusal;
        std::vector<std::string> losses;
        const Pattern pattern = parse_icu_v1_pattern(samples[i].message, {.losses = &losses, .refusal = &refusal});
        const bool consumer_refuses = verdict == "error";
        if (refusal || consumer_refuses) {
            refused += consumer_refuses;
            if (refusal.has_value() != consumer_refuses)
                differences.push_back(fmt::format("{} : refused here {}, by ICU4J {}", samples[i].message,
                                                  refusal.value_or("no"), expected));
            continue;
        }
        // What the import names as lost may show otherwise: the ordinal, the offset.
        if (std::ranges::any_of(losses, [](const std::string& loss) { return !contains(loss, "left out"); }))
            continue;
        const std::string shown = render_preview(pattern, english, {{"x", samples[i].x}, {"n", samples[i].n}});
        // An argument a quoted run left unquoted has no value, which each shows in its own way.
        if (contains(shown, "{$"))
            continue;
        if (shown != expected)
            differences.push_back(fmt::format("{} with x={} n={}: '{}' here, '{}' there", samples[i].message,
                                              samples[i].x, samples[i].n, shown, expected));
    }
    EXPECT_GT(refused, 300U);
    EXPECT_TRUE(differences.empty()) << differences.size() << " differ, first: " << differences.front();
}

} // namespace
} // namespace tarvelin::test
