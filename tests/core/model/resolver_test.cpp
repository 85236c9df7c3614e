/*
 * Exercises the step that prepares a pattern for a target format: references are inlined,
 * unsupported markup is removed and Fluent escapes are decoded. Each test fills the fixture's
 * resource, resolves a pattern as if it belonged to message "a", and compares the result and the
 * warnings. What cannot be followed becomes a visible placeholder plus a warning, so resolution
 * still yields a pattern. Every call also checks the cheaper needs_resolution against what really
 * happened.
 */
#include "core/model/resolver.h"

#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

Pattern text(std::string content) {
    return {{Text{std::move(content)}}};
}

class Resolver : public testing::Test {
protected:
    // Replaces the whole entry, so attributes set earlier on the same id are lost; set them after
    // this call.
    void define(const std::string& id, Pattern value) { resource.messages[id] = {.id = id, .value = std::move(value)}; }

    /// Resolves the pattern as the message "a", and holds `needs_resolution` to its promise.
    Pattern resolve(const Pattern& pattern, TargetFormat format = TargetFormat::Toml) {
        // Warnings are those of the latest call alone, so a test must check them before resolving
        // again.
        diagnostics.clear();
        const SpanInfo span{"de.ftl", 4, 1};
        const ResolveContext context{resource, "app", format, "de", "a", span, diagnostics};
        Pattern resolved = resolve_pattern_for_target(pattern, context);
        // The prediction must be exact both ways: true if the pattern changes or a warning is
        // raised, false if neither happens. A wrong false would let a caller skip needed work.
        EXPECT_EQ(needs_resolution(pattern, context), resolved != pattern || !diagnostics.empty());
        return resolved;
    }

    std::vector<std::string> warnings() const {
        std::vector<std::string> messages;
        for (const CompilerDiagnostic& diagnostic : diagnostics)
            messages.push_back(diagnostic.message);
        return messages;
    }

    // Fluent is the source format unless a test changes it, which decides whether escapes are
    // decoded.
    LocaleResource resource{{}, SourceFormat::Fluent};
    std::vector<CompilerDiagnostic> diagnostics;
};

TEST_F(Resolver, InlinesMessagesTermsAndAttributesAsOftenAsTheyOccur) {
    resource.terms["brand"] = {.id = "brand", .value = text("Orbit"), .attributes = {{"short", text("O")}}};
    // The attribute belongs to "a", the message being resolved. Referring to it is no cycle,
    // because an attribute is followed apart from the value.
    resource.messages["a"].attributes["title"] = text("!");
    define("b", {{TermRef{"brand"}, Text{" "}}});
    // Neighbouring texts are joined, so the result equals a single text element. "b" is used
    // twice, which shows that a finished reference may be followed again.
    EXPECT_EQ(resolve({{MessageRef{"b"}, MessageRef{"b"}, TermRef{"brand", "short"}, MessageRef{"a", "title"}}}),
              text("Orbit Orbit O!"));
    EXPECT_THAT(diagnostics, IsEmpty());
}

TEST_F(Resolver, CycleLeavesAPlaceholderAndOneStampedWarning) {
    // No message "a" is defined; the cycle is found because the context names "a" as the one being
    // resolved. The text before the reference is kept.
    define("b", {{Text{"b:"}, MessageRef{"a"}}});
    EXPECT_EQ(resolve({{MessageRef{"b"}}}), text("b:{a}"));
    EXPECT_THAT(diagnostics, ElementsAre(CompilerDiagnostic{Severity::Warning, WarningCode::CyclicReference, "app",
                                                            TargetFormat::Toml, "de", "a", "de.ftl", 4, 1,
                                                            "cyclic message reference to 'msg:a'"}));
}

TEST_F(Resolver, ReportsReferencesItCannotFollow) {
    // This message has an attribute but no value, so a reference to the value is as unresolved as
    // one to a missing attribute. Both leave {bare}; only the warning names the attribute.
    resource.messages["bare"].attributes["title"] = text("T");
    resource.terms["loop"].value = {{TermRef{"loop"}}};
    // Yields two warnings: first that its arguments are dropped, then that the term does not
    // exist.
    const TermRef parameterized{"gone", {}, {{"case", StringLiteral{"x"}}}};
    EXPECT_EQ(resolve({{MessageRef{"bare"}, MessageRef{"bare", "label"}, parameterized, TermRef{"loop"}}}),
              text("{bare}{bare}{-gone}{-loop}"));
    EXPECT_THAT(warnings(), ElementsAre("unresolved message reference 'bare' in locale 'de'",
                                        "unresolved message reference 'bare.label' in locale 'de'",
                                        "parameterized term reference '-gone' cannot be evaluated dynamically in "
                                        "TOML (.toml); using default term value",
                                        "unresolved term reference '-gone'", "cyclic term reference to '-loop'"));
}

TEST_F(Resolver, ExpansionIsBoundedInSizeAndDepth) {
    // double40 would follow about 2^40 references yet produce no text, so a limit on the length of
    // the output alone would not stop it.
    define("double0", {});
    define("chain0", text("x"));
    for (int i = 1; i <= 40; ++i) {
        const MessageRef previous{"double" + std::to_string(i - 1)};
        define("double" + std::to_string(i), {{previous, previous}});
    }
    for (int i = 1; i <= 20'000; ++i)
        define("chain" + std::to_string(i), {{MessageRef{"chain" + std::to_string(i - 1)}}});

    // Reaching a limit is reported with the code for cycles, and once per pattern, however many
    // branches are cut.
    const auto one_limit_warning = ElementsAre(testing::Field(&CompilerDiagnostic::code, WarningCode::CyclicReference));
    resolve({{MessageRef{"double40"}}});
    EXPECT_THAT(diagnostics, one_limit_warning);
    // The limit is 100 nested messages: chain20000 down to chain19901 are followed, and the next
    // one is left as a placeholder.
    EXPECT_EQ(resolve({{MessageRef{"chain20000"}}}), text("{chain19900}"));
    EXPECT_THAT(diagnostics, one_limit_warning);
    // chain99 down to chain0 is exactly 100 messages and still resolves in full.
    EXPECT_EQ(resolve({{MessageRef{"chain99"}}}), text("x"));
}

TEST_F(Resolver, MarkupIsReportedOncePerPatternAndIsolatesStayText) {
    const Pattern marked{{Markup{"b"}, Text{"\u2068x\u2069"}, Markup{"b", MarkupKind::Close}, Text{"\u2068y\u2069"}}};
    const auto select_of = [](const Pattern& value) {
        return Pattern{{Select{
            Variable{"n"}, {{VariantKey::number("1"), false, value}, {VariantKey::identifier("other"), true, value}}}}};
    };
    // Each variant is a pattern of its own, so two warnings come out, although each holds an
    // opening and a closing tag. The texts on either side of a removed tag are joined.
    EXPECT_EQ(resolve(select_of(marked)), select_of(text("\u2068x\u2069\u2068y\u2069")));
    const auto markup = "inline MF2 markup '{#b}' is not supported by TOML (.toml); stripping markup tags";
    EXPECT_THAT(warnings(), ElementsAre(markup, markup));

    const Pattern tag{{Markup{"br", MarkupKind::Standalone}}};
    // MF2 and next-intl can express markup, so the tag passes through unchanged.
    EXPECT_EQ(resolve(tag, TargetFormat::Mf2), tag);
    EXPECT_EQ(resolve(tag, TargetFormat::NextIntl), tag);
    EXPECT_EQ(resolve(text("\u2068x\u2069"), TargetFormat::Fluent), text("\u2068x\u2069"));
}

TEST_F(Resolver, FluentEscapesAreDecodedOnlyOnTheWayOutOfFluent) {
    // Puts the literal both directly in the pattern and in a call's option, since both places have
    // to be decoded.
    const auto using_literal = [](const std::string& literal) {
        return Pattern{{StringLiteral{literal}, FunctionCall{"F", {}, {{"unit", StringLiteral{literal}}}}}};
    };
    // The literal is the six characters of the escape, not the no-break space itself.
    const Pattern escaped = using_literal("\\u00A0");
    EXPECT_EQ(resolve(escaped, TargetFormat::AndroidXml), using_literal("\u00A0"));
    EXPECT_EQ(resolve(escaped, TargetFormat::Fluent), escaped);
    // From an MF2 source the same characters are ordinary text, and decoding them would change the
    // message.
    resource.format = SourceFormat::Mf2;
    EXPECT_EQ(resolve(escaped, TargetFormat::AndroidXml), escaped);
}

} // namespace
} // namespace tarvelin
