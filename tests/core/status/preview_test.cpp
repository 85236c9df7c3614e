/*
 * Parses small MF2 and Fluent sources and follows them through the preview: listing locales for a
 * key, guessing sample values for variables, choosing variants and rendering text. The helpers
 * turn a source string into a LocaleResource, which both inspect_pattern_variables and
 * render_message_key need in order to follow references. Most sources hold their pattern under the
 * key "k", which variables() relies on.
 */
#include "core/status/preview.h"

#include "core/parser/source_parser.h"
#include "core/status/plural_category.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using testing::ElementsAre;
using testing::Pair;

// A diagnostic fails the test but does not stop it, so a typing error in a test's source is
// reported here, ahead of the odd results it leads to.
LocaleResource read(SourceFormat format, std::string_view text, std::string_view locale) {
    ParsedSourceFile file = source_parser_for(format).parse_file(text, "file", locale);
    EXPECT_THAT(file.diagnostics, testing::IsEmpty());
    LocaleResource resource(parse_langid(locale).value(), format);
    resource.messages = std::move(file.messages);
    resource.terms = std::move(file.terms);
    return resource;
}

LocaleResource mf2(std::string_view text, std::string_view locale = "en") {
    return read(SourceFormat::Mf2, text, locale);
}

LocaleResource fluent(std::string_view text, std::string_view locale = "en") {
    return read(SourceFormat::Fluent, text, locale);
}

// The source must define "k" with a value: at() throws for a missing key, and the value is
// dereferenced unchecked.
std::vector<MessageVariableSpec> variables(const LocaleResource& resource) {
    return inspect_pattern_variables(*resource.messages.at("k").value, resource);
}

TEST(Preview, ListsTheSourceFirstAndOutlivesTheCatalog) {
    auto catalog = std::make_shared<const ProjectCatalog>(
        ProjectCatalog{parse_langid("en").value(),
                       {fluent("k =\n .title = {$name}, {$count}!", "de"), fluent("k =\n .title = Hi {$name} {$count}"),
                        fluent("k =\n .title = Hi {$name} {$count}", "fr"), fluent("k = x", "pl")}});
    // The English source has k.title but no value for k, so there is no preview, even though
    // Polish has such a value.
    EXPECT_FALSE(build_message_preview(catalog, "k"));
    const MessagePreviewSnapshot snapshot = build_message_preview(catalog, "k.title").value();
    // Drops the test's own hold on the catalogue. The resource pointers read from the snapshot
    // below must stay valid without it.
    catalog.reset();

    std::vector<std::pair<std::string, PreviewLocaleState>> states;
    for (const PreviewLocaleEntry& entry : snapshot.locales)
        states.emplace_back(entry.locale, entry.state);
    // English moves ahead of German although it was listed second. French repeats the source text,
    // so it is untranslated; Polish has k without the title, so it is missing.
    EXPECT_THAT(states,
                ElementsAre(Pair("en", PreviewLocaleState::Source), Pair("de", PreviewLocaleState::Translated),
                            Pair("fr", PreviewLocaleState::Untranslated), Pair("pl", PreviewLocaleState::Missing)));
    EXPECT_EQ(render_message_key(*snapshot.locales[1].resource, snapshot.key, snapshot.default_values()), "Maya, 3!");
    EXPECT_EQ(render_message_key(*snapshot.locales[3].resource, snapshot.key, {}), std::nullopt);
}

TEST(Preview, InfersSamplesFromUseThenName) {
    using Spec = MessageVariableSpec;
    // The name can refine what the function says: percent_done is a :number but gets 75, not 3.
    // Names match whatever their case and by their parts, so new.count is treated as a count. $Foo
    // is found in a markup option and, with no hint to go by, gets a sample made from its name.
    EXPECT_THAT(
        variables(mf2("k = {$percent_done :number} {$created :date} {$Year} {$file-name} {#a to=$Foo} {$new.count}")),
        ElementsAre(Spec{"percent_done", "75", {}, true}, Spec{"created", "2026-01-15", {}, false},
                    Spec{"Year", "2026", {}, true}, Spec{"file-name", "ui.mf2", {}, false},
                    Spec{"Foo", "Sample Foo", {}, false}, Spec{"new.count", "3", {}, true}));
    // :time is held as DATETIME, as :date is; the name it was written with tells them apart, in any case.
    EXPECT_THAT(variables(mf2("k = {$at :time} {$on :date} {$when :TIME}")),
                ElementsAre(Spec{"at", "14:30", {}, false}, Spec{"on", "2026-01-15", {}, false},
                            Spec{"when", "14:30", {}, false}));
    EXPECT_THAT(variables(fluent("k = {TIME($at)}")), ElementsAre(Spec{"at", "14:30", {}, false}));
    // The keys male and female become the choices for $g, with * adding "other". $x is declared
    // :string, yet its key "one" is a plural category, so it gets a numeric sample.
    EXPECT_THAT(
        variables(mf2("k = .input {$g :string} .input {$x :string} .match $g $x male one {{}} female * {{}} * * {{}}")),
        ElementsAre(Spec{"g", "male", {"male", "female", "other"}, false}, Spec{"x", "3", {}, true}));
    // The search goes from k into m, and from a variant there into the term -t. The reference of k
    // to itself must not make it run forever.
    EXPECT_THAT(variables(fluent("k = {m}{k}\nm = {$count ->\n *[other] {-t}\n}\n-t = {$host}")),
                ElementsAre(Spec{"count", "3", {}, true}, Spec{"host", "example.com", {}, false}));
}

TEST(Preview, ChoosesByTheLocalesPluralRules) {
    // 1.5 reaches [other] because Polish gives fractions that category, while "word" is no number
    // and takes the default, here [many]. "7.0" equals the key 7 by value, and the text "few"
    // matches the key of that name directly.
    const LocaleResource polish =
        fluent("k = {$n ->\n [7] seven\n [one] one\n [few] few\n *[many] many\n [other] other\n}", "pl");
    const std::pair<const char*, const char*> cases[] = {{"1", "one"},     {" 2 ", "few"},   {"5", "many"},
                                                         {"1.5", "other"}, {"7.0", "seven"}, {"few", "few"},
                                                         {"word", "many"}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(render_message_key(polish, "k", {{"n", value}}), expected) << value;
}

TEST(Preview, ChoosesByTheNumberAsShownAndByTextOrValueWhereTheFunctionSaysSo) {
    const std::string counted = " one {{one}} two {{two}} few {{few}} many {{many}} * {{other}}\n";
    // The long Russian integers differ in their last digit alone, 1 for one and 5 for many. They
    // exceed both 64 bits and the precision of a double, so the category has to come from the
    // digits as written.
    const struct {
        const char* locale;
        const char* selector;
        const char* value;
        const char* expected;
    } cases[] = {
        // CLDR counts the fraction digits shown, and every digit of an integer.
        {"en", ":number", "1", "one"},
        {"en", ":number", "1.0", "other"},
        {"en", ":number minimumFractionDigits=1", "1", "other"},
        {"ru", ":number", "2.50", "other"},
        {"ru", ":number", "123456789012345678901", "one"},
        {"ru", ":number", "123456789012345678905", "many"},
        {"fr", ":number", "1000000", "many"},
        {"fr", ":number", "1e6", "many"},
        {"en", ":number select=exact", "1", "other"},
        {"en", ":number select=ordinal", "2", "two"},
        {"en", ":number select=ordinal", "23", "few"},
        {"en", ":string", "1", "other"},
    };
    for (const auto& [locale, selector, value, expected] : cases) {
        // In the format string {{ and }} stand for single braces, giving "{$n :number}". The
        // variants go in as an argument, which fmt does not rescan, so they keep the double braces
        // that MF2 needs around a pattern.
        const LocaleResource resource = mf2(fmt::format("k = .input {{$n {}}} .match $n{}", selector, counted), locale);
        EXPECT_EQ(render_message_key(resource, "k", {{"n", value}}), expected)
            << locale << " " << selector << " " << value;
    }
    // A string matches only the same text; an exact number matches its value.
    const LocaleResource exact =
        mf2("s = .input {$v :string} .match $v 1 {{key 1}} one {{one}} * {{other}}\n"
            "x = .input {$v :number select=exact} .match $v 1 {{key 1}} one {{one}} * {{other}}\n");
    const std::tuple<const char*, const char*, const char*> keyed[] = {
        {"s", "1", "key 1"}, {"s", "01", "other"}, {"s", "1.0", "other"}, {"x", "1.0", "key 1"}, {"x", "01", "key 1"}};
    for (const auto& [key, value, expected] : keyed)
        EXPECT_EQ(render_message_key(exact, key, {{"v", value}}), expected) << key << " " << value;
}

TEST(PluralCategories, AreThoseOfTheLanguagesRulesInOrder) {
    // fr-CA gets the categories of French, and tlh shows that a language may have "other" alone.
    const std::pair<const char*, const char*> cases[] = {
        {"en", "one other"}, {"pl", "one few many other"}, {"ar", "zero one two few many other"},
        {"ja", "other"},     {"fr-CA", "one many other"},  {"tlh", "other"},
    };
    for (const auto& [tag, categories] : cases)
        EXPECT_EQ(fmt::format("{}", fmt::join(plural_categories(parse_langid(tag).value()), " ")), categories) << tag;
}

TEST(Preview, RanksMf2VariantsWhileFluentTakesTheFirstMatch) {
    // An exact number beats a category, and a category beats *, wherever they stand in the source.
    // With several selectors the first weighs most: for female and 1, both "female *" and "* one"
    // match, and "female *" wins.
    const LocaleResource ranked =
        mf2("k = .input {$n :number} .match $n * {{any}} one {{one}} 1 {{exact}} other {{other}}\n"
            "two = .input {$g :string} .input {$n :number} .match $g $n\n"
            "  * * {{any}} * one {{any one}} female * {{female}} male 1 {{male 1}}\n"
            "pair = .input {$a :number} .input {$b :number} .match $a $b one other {{A}} one * {{B}} * * {{C}}");
    EXPECT_EQ(render_message_key(ranked, "k", {{"n", "1"}}), "exact");
    EXPECT_EQ(render_message_key(ranked, "k", {{"n", "5"}}), "other");
    EXPECT_EQ(render_message_key(ranked, "k", {{"n", "word"}}), "any");
    EXPECT_EQ(render_message_key(ranked, "two", {{"g", "female"}, {"n", "1"}}), "female");
    EXPECT_EQ(render_message_key(ranked, "two", {{"g", "robot"}, {"n", "1"}}), "any one");
    // "male 1" needs both keys to match, so male with 2 falls through to "* *".
    EXPECT_EQ(render_message_key(ranked, "two", {{"g", "male"}, {"n", "2"}}), "any");
    // 1 is "one" in English, so the key "other" does not match $b and "one *" is taken; with 5 it
    // does match, and the first variant wins.
    EXPECT_EQ(render_message_key(ranked, "pair", {{"a", "1"}, {"b", "1"}}), "B");
    EXPECT_EQ(render_message_key(ranked, "pair", {{"a", "1"}, {"b", "5"}}), "A");
    EXPECT_EQ(render_message_key(fluent("k = {$n ->\n [one] one\n *[1] exact\n}"), "k", {{"n", "1"}}), "one");
}

TEST(Preview, ShowsPlaceholdersForWhatItCannotResolve) {
    EXPECT_EQ(render_message_key(mf2(R"(k = {#b}{$x :number}{/b}{#br/} {:now} {|\\u0041|})"), "k", {}),
              R"(<b>{$x}</b><br/> {now()} \u0041)");
    // Inside -t, $a is the argument from the call and $b the caller's value. The argument ends
    // with the term, so the last {$a} is unresolved again. A cycle shows the reference itself, as
    // in {k} and {-t}.
    EXPECT_EQ(render_message_key(fluent("k = {k} {gone.a} {-gone} {-t(a: \"\\u0041\")} {$a}\n-t = {$a}{$b}{-t}"), "k",
                                 {{"b", "B"}}),
              "{k} {gone} {-gone} AB{-t} {$a}");
}

TEST(Preview, BoundsReferencesThatDoubleOrNeverEnd) {
    // In the first case each message names the one before it twice, so m40 would hold 2^40 copies
    // of $x. The second is a chain 20,000 deep, which tests depth rather than size.
    for (const auto& [count, value] : {std::pair{40, "{{m{0}}}{{m{0}}}"}, std::pair{20'000, "{{m{0}}}"}}) {
        std::string source = fmt::format("m0 = {{$x}}\nk = {{$y}}{{m{}}}\n", count);
        // Adds m1 up to m{count}, each built on its predecessor: the doubling form gives "m1 =
        // {m0}{m0}".
        for (int i = 0; i < count; ++i)
            source += fmt::format("m{} = {}\n", i + 1, fmt::format(fmt::runtime(value), i));
        const LocaleResource resource = fluent(source);
        // 2u << 20 is 2,097,152 bytes. The variable y comes first in the list because k uses it
        // before the deep reference.
        EXPECT_LT(render_message_key(resource, "k", {})->size(), 2u << 20);
        EXPECT_EQ(variables(resource).at(0).name, "y");
    }
}

} // namespace
} // namespace tarvelin
