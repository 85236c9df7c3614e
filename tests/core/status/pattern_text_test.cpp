/*
 * Checks the two ways a pattern becomes plain text: a one-line preview that abbreviates whatever
 * is not text, and an exact text that exists just for patterns made of text alone.
 */
#include "core/status/pattern_text.h"

#include <gtest/gtest.h>

namespace tarvelin {
namespace {

TEST(PatternText, PreviewShowsEachKindOnOneLine) {
    const auto key = VariantKey::identifier;
    const Pattern items{{Variable{"n"}, Text{" items "}}};
    // NUMBER around a variable shows as the variable, while another function shows its name
    // without its arguments. Three variants are listed and a fourth becomes "…".
    const std::pair<Pattern, std::string> cases[] = {
        {{{Text{" Hello\n\n  world\u00A0"}}}, "Hello world"},
        {{{FunctionCall{"NUMBER", {Variable{"n"}}}, FunctionCall{"F", {NumberLiteral{"1"}, Variable{"n"}}}}},
         "{$n}{F()}"},
        {{{MessageRef{"m", "a"}, TermRef{"t"}, NumberLiteral{"1.0"}}}, "{m.a}{-t}1.0"},
        {{{Markup{"b"}, Markup{"br", MarkupKind::Standalone}, Markup{"b", MarkupKind::Close}}}, "<b><br/></b>"},
        {{{Select{Variable{"n"}, {{key("a"), false, items}, {key("b")}, {key("c")}, {key("d")}}}}},
         "[a] {$n} items · [b] · [c] · …"},
        {{{Match{{}, {{{key("a"), key("b")}, false, items}, {{key("c"), key("d")}}}}}}, "[a b] {$n} items · [c d]"},
    };
    for (const auto& [pattern, preview] : cases)
        EXPECT_EQ(preview_pattern(pattern, SourceFormat::Mf2), preview);
}

TEST(PatternText, PreviewIsCutByCharacters) {
    // The limit counts characters, not bytes: these three take nine bytes in UTF-8. With a limit
    // of 2 the ellipsis is added on top of the two kept.
    EXPECT_EQ(preview_pattern({{Text{"日本語"}}}, SourceFormat::Mf2, 3), "日本語");
    EXPECT_EQ(preview_pattern({{Text{"日本語"}}}, SourceFormat::Mf2, 2), "日本…");
}

TEST(PatternText, PreviewDecodesOnlyFluentLiterals) {
    const Pattern pattern{{StringLiteral{R"(\u00E9)"}}};
    EXPECT_EQ(preview_pattern(pattern, SourceFormat::Fluent), "é");
    EXPECT_EQ(preview_pattern(pattern, SourceFormat::Mf2), R"(\u00E9)");
}

TEST(PatternText, ExactTextNeedsTextAndNothingElse) {
    // The pieces are joined before the ends are trimmed: " Or" and "bit\n" give "Orbit".
    EXPECT_EQ(exact_plain_text({{Text{" Or"}, Text{"bit\n"}}}), "Orbit");
    EXPECT_EQ(exact_plain_text({{Text{"Orbit"}, Variable{"n"}}}), std::nullopt);
    // Blank text gives no value rather than an empty one.
    EXPECT_EQ(exact_plain_text({{Text{"  "}}}), std::nullopt);
}

} // namespace
} // namespace tarvelin
