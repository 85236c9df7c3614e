/*
 * Prints locale resources back as MF2 or Fluent source and checks that the messages survive. The
 * round-trip tests take one path: a resource is parsed or built by hand, serialized, read again,
 * and compared by its shown text, by its patterns or by a second printing. Patterns are compared
 * only after `forget_written_names` has cleared the spelling of their calls, which the printer may
 * change without changing the meaning. The Fluent target tests compile or print whole catalogs
 * instead, since there an id depends on the messages of every locale and a file can be printed in
 * runs.
 */
#include "base/text.h"
#include "core/emitters/flat.h"
#include "core/emitters/fluent.h"
#include "core/emitters/source_file.h"
#include "core/emitters/target_output.h"
#include "support/projects/awkward_project.h"
#include "support/results.h"

namespace tarvelin::test {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

// Tests that loop over this list hold for both syntaxes, so a text that only one of them finds
// hard is still tried in the other.
constexpr SourceFormat kSyntaxes[] = {SourceFormat::Mf2, SourceFormat::Fluent};

/// A locale as an importer makes it: the model, with no syntax behind it.
LocaleResource imported(const std::string& key, Pattern value) {
    // The constructor wants a format, but the pattern given here was never parsed from one; the
    // tests print such a resource as MF2 and as Fluent alike.
    LocaleResource resource(must(parse_langid("en")), SourceFormat::Mf2);
    resource.messages[key] = {.id = key, .value = std::move(value)};
    return resource;
}

// Declared ahead because the overloads for a single expression and for named expressions call each
// other: a call has options, and an option's value can be a call again.
void forget_written_names(NamedExprs& exprs);

// Works in place and goes down through calls and terms, the two kinds handled here that hold
// further expressions. An expression of another kind has no written name to clear and is left as
// it is.
void forget_written_names(InlineExpr& expr) {
    if (auto* call = std::get_if<FunctionCall>(&expr)) {
        call->written_name.clear();
        // Arguments and options are both visited, as a nested call in either would keep its
        // written name and make two equal patterns compare as different.
        for (InlineExpr& argument : call->args)
            forget_written_names(argument);
        forget_written_names(call->options);
    } else if (auto* term = std::get_if<TermRef>(&expr)) {
        forget_written_names(term->args);
    }
}

void forget_written_names(NamedExprs& exprs) {
    for (NamedExpr& named : exprs)
        forget_written_names(named.value);
}

/// The pattern as it means, without the names that its calls were written with: `:integer` printed as `:number`
/// means what it did.
void forget_written_names(Pattern& pattern) {
    for (PatternElement& element : pattern.elements) {
        // The optional holds an expression of its own, so clearing names in it does not reach the
        // pattern until `to_element` puts the changed expression back in the element's place.
        if (std::optional<InlineExpr> expr = to_inline_expr(element)) {
            forget_written_names(*expr);
            element = to_element(std::move(*expr));
        } else if (auto* select = element.get_if<Select>()) {
            // Choices hold names in two places: in the selector and in the pattern of each
            // variant, which goes through this same overload and so may hold further choices.
            forget_written_names(select->selector);
            for (SelectVariant& variant : select->variants)
                forget_written_names(variant.value);
        } else if (auto* match = element.get_if<Match>()) {
            for (InlineExpr& selector : match->selectors)
                forget_written_names(selector);
            for (MatchVariant& variant : match->variants)
                forget_written_names(variant.value);
        } else if (auto* markup = element.get_if<Markup>()) {
            forget_written_names(markup->options);
        }
    }
}

// Drops the diagnostics, for tests that look at the text alone. A test that checks warnings calls
// `serialize_locale_source` itself with a vector that it keeps.
std::string serialize(const LocaleResource& resource, SourceFormat format) {
    std::vector<CompilerDiagnostic> diagnostics;
    return serialize_locale_source(resource, format, true, diagnostics);
}

/// What the first message of a source shows, choices taking their default.
std::string shown_text(SourceFormat format, const std::string& source) {
    // The source is parsed as the only locale of a catalog and its first key is rendered through a
    // CSV target, so the comparison is on the text that a reader gets and not on the syntax around
    // it.
    const ProjectCatalog catalog = catalog_of(format, {{"en", source}});
    const TargetConfig target = target_of(TargetFormat::Csv);
    const TargetOutput output(catalog, target);
    // The text as it stands, without the escapes that CSV gives literal braces.
    const LiteralEscaper as_is = [](std::string_view text) { return std::string(text); };
    // The placeholder text keeps a source that yielded no message apart from a message whose text
    // is empty, which is one of the texts tried, and keeps `keys()[0]` from being read on an empty
    // list.
    return output.keys().empty() ? "(no message)"
                                 : render_named_pattern(output.keys()[0].pattern(), output.keys()[0], as_is);
}

// The texts hold what a line-based syntax would trim, join or take for its own: blanks and breaks
// at either end, lines that begin like an attribute, a variant, a comment or another message,
// carriage returns, braces, quotes and backslashes.
TEST(SourceFile, HardTextsReadBackUnchangedInBothSyntaxes) {
    const std::string texts[] = {
        "",           " ",        " and ",        "Done\n",           "\nlate",  "\ttab\t",   ".local files",
        " .config",   "\u200E.x", "[a]\n[b]\n*c", "a\n.b\n  c\n\n}d", "a\n \nb", "a\r\nb\r",  "{} {x} \\{",
        "\"q\" \\u1", "# x\n# y", "a = b\nc = d", "\u00A0nbsp\u00A0", "a\n\n\n", "{{x}} | *", "a \nb\n\tc",
    };
    for (const SourceFormat syntax : kSyntaxes) {
        for (const std::string& text : texts) {
            const Pattern plain{{Text{text}}};
            // Both variants show the same text, so `shown_text` must give it back whichever is
            // taken. The key `a b` has a blank in it, which also makes the printers cope with a
            // key that is no plain identifier.
            const Select choice{
                Variable{"g"},
                {{VariantKey::identifier("a b"), false, plain}, {VariantKey::identifier("other"), true, plain}}};
            // Each text is tried as plain text, as a string literal in a placeholder and inside
            // the variants of a choice, since each place has its own rules for what must be
            // escaped or indented.
            for (const Pattern& pattern : {plain, Pattern{{StringLiteral{text}}}, Pattern{{choice}}}) {
                const std::string source = serialize(imported("group.key", pattern), syntax);
                EXPECT_EQ(shown_text(syntax, source), text) << source;
            }
        }
    }
}

TEST(SourceFile, WritesOneDefaultAndEachKeyOnce) {
    const auto variant = [](const char* key, bool is_default, const char* text) {
        return SelectVariant{VariantKey::identifier(key), is_default, {{Text{text}}}};
    };
    // Two variants are keyed `other` and both are marked as default. The later one wins: `c` is
    // printed, `b` is not, and one warning names the key. The variable is called `0`, which
    // neither syntax takes as a name, so it is printed as `$_0` in MF2 and as `$m0` in Fluent.
    const Select plural{Variable{"0"},
                        {variant("one", false, "a"), variant("other", true, "b"), variant("other", true, "c")}};
    const std::pair<SourceFormat, std::string> cases[] = {
        {SourceFormat::Mf2, "m =\n    .input {$_0 :number}\n    .match $_0\n    one {{a}}\n    * {{c}}\n"},
        {SourceFormat::Fluent, "m = { $m0 ->\n    [one] a\n   *[other] c\n}\n\n"},
    };
    for (const auto& [syntax, expected] : cases) {
        std::vector<CompilerDiagnostic> diagnostics;
        EXPECT_THAT(serialize_locale_source(imported("m", {{plural}}), syntax, true, diagnostics), EndsWith(expected));
        // `Compiled` serves here only for its `warnings` filter, so the diagnostics are moved into
        // an otherwise empty result.
        Compiled result;
        result.diagnostics = std::move(diagnostics);
        EXPECT_THAT(result.warnings(WarningCode::UnsupportedSelector), ElementsAre(HasSubstr("'[other]' in 'm'")));
    }
}

TEST(SourceFile, Mf2MessagesMeanWhatTheyMeantOrSayWhatChanged) {
    // Every pairing of declarations and a choice with bodies that show the declared and undeclared variables, calls
    // without operand, custom functions and markup options.
    const std::string heads[] = {
        ".input {$n :number} .match $n one {{BODY}} * {{BODY}}",
        ".local $y = {$x :number minimumFractionDigits=2} .match $y one {{BODY}} * {{BODY}}",
        ".input {$x :u:x opt=1} .match $x a {{BODY}} * {{BODY}}",
        ".local $c = {$x :number} {{BODY}}",
        ".input {$x :number} .local $y = {$x :integer} .match $x $y 1 * {{BODY}} * * {{BODY}}",
        "BODY",
    };
    // The six heads and five bodies make 30 sources. Some bodies use `$y` or `$c` under heads that
    // do not declare them, so the same name is a declared value in one source and a plain variable
    // in another.
    const std::string bodies[] = {"{$x} and {$n}", "{$y} of {$x :number}", "at {:now}",
                                  "{#b class=$c}t{/b}{#br id=|a b| /}", "{|01| :string} {$x :number style=percent}"};
    for (const std::string& head : heads) {
        for (const std::string& body : bodies) {
            // Every BODY in a head gets the same text. The first head with the third body gives `m
            // = .input {$n :number} .match $n one {{at {:now}}} * {{at {:now}}}`.
            const std::string source = "m = " + replace_all(head, "BODY", body) + "\n";
            const LocaleResource original = mf2_catalog(source).locales[0];
            std::vector<CompilerDiagnostic> diagnostics;
            const std::string printed = serialize_locale_source(original, SourceFormat::Mf2, true, diagnostics);
            LocaleResource reread = mf2_catalog(printed).locales[0];
            // The printed text is read again in every case, but its meaning is compared only when
            // the printer reported nothing. With a diagnostic, the printer has said that something
            // changed, and the patterns may differ.
            if (diagnostics.empty()) {
                // A copy, because `original` is const and the names must be cleared on both sides;
                // `reread` can be changed in place.
                Pattern meant = *original.messages.at("m").value;
                forget_written_names(meant);
                forget_written_names(*reread.messages.at("m").value);
                EXPECT_EQ(reread.messages.at("m").value, meant) << source << printed;
            }
        }
    }
}

TEST(SourceFile, Mf2HoldsCommentsAndFlattenedAttributes) {
    // MF2 has no terms or attributes. The term's text is put where it was used, so `{ -t }`
    // becomes `T` and no message is written for `-t`; the attribute becomes a message
    // `button.label` and repeats the comment of its owner.
    const auto catalog =
        fluent_catalog("###   About\n###\n### this\n\n-t = T\n#  Save\nbutton = { -t }\n  .label = L\n");
    EXPECT_EQ(serialize(catalog.locales[0], SourceFormat::Mf2),
              "###   About\n###\n### this\n\n# Save\nbutton = T\n\n# Save\nbutton.label = L\n");
}

TEST(SourceFile, Mf2KeysAreMadeReadable) {
    // The pairs cover an empty key, a key that needs no change, a first character that cannot
    // begin a name, and characters that a name cannot hold. Dots are kept inside a key, but one at
    // the very end is replaced: `Loading...` keeps two of its three.
    const std::pair<std::string, std::string> cases[] = {
        {"", "key"},        {"menu.file-open_2", "menu.file-open_2"},
        {"1st", "k_1st"},   {"über", "k__ber"},
        {"a b/c", "a_b_c"}, {"Loading...", "Loading.._"},
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(sanitize_mf2_key(key), expected);
}

TEST(SourceFile, TheAwkwardProjectSurvivesBothSyntaxesAndThenPrintsTheSame) {
    for (const SourceFormat from : kSyntaxes) {
        for (const LocaleResource& resource : awkward_catalog(from).locales) {
            // Reading a source back fails the test on any diagnostic.
            fluent_catalog(serialize(resource, SourceFormat::Fluent));
            // The first printing may rename keys or flatten attributes, so it is not compared with
            // the resource. What it reads back as is printed again, and from that point on another
            // round must change nothing.
            const std::string once =
                serialize(mf2_catalog(serialize(resource, SourceFormat::Mf2)).locales[0], SourceFormat::Mf2);
            EXPECT_EQ(serialize(mf2_catalog(once).locales[0], SourceFormat::Mf2), once);
        }
    }
}

TEST(FluentTarget, ReproducesFluentSources) {
    // The continuation lines are indented unevenly and one value has a blank line within it, so
    // that the common indent, the breaks and the nested choice must all come out with the same
    // meaning.
    const auto catalog = fluent_catalog(R"(### About

# The product
-brand = Tea
    .gender = neuter
indented =
      first
    second
        third { $x }
    { other.tip } \ {"\u00A0"}
inline = [a]
    b

      c
other =
    .tip = { -brand(case: "x") } { NUMBER($n, digits: 2) }
        more
nested = A { $n ->
    [1] one
        line two
   *[other] { -brand.gender ->
        [neuter] it
       *[x] they
    } here
} end
)");
    const Compiled result = compile(catalog, TargetFormat::Fluent);
    EXPECT_TRUE(result.diagnostics.empty());
    EXPECT_THAT(result.text("en.ftl"), testing::StartsWith("### generated by tarvelin on TIME, auto-generated - DO NOT "
                                                           "EDIT\n\n### About\n\n# The product\n-brand = Tea\n"
                                                           "    .gender = neuter\n\n"));

    // The layout may differ from the source, so the output is parsed and compared by value and
    // attributes. `at` throws for an id that the output lost, which fails the test as well.
    const LocaleResource reread = fluent_catalog(result.text("en.ftl")).locales[0];
    for (const auto& [id, message] : catalog.locales[0].messages) {
        EXPECT_EQ(reread.messages.at(id).value, message.value) << result.text("en.ftl");
        EXPECT_EQ(reread.messages.at(id).attributes, message.attributes) << id;
    }
}

TEST(FluentTarget, ConvertsMf2AndKeepsEveryMessage) {
    // `dialog.title` comes before `dialog` but is printed as its attribute. `a.b.c` also comes
    // before `a-b-c`, yet the message whose id is already valid keeps it and the other gets `_2`.
    const auto catalog = catalog_of(SourceFormat::Mf2, {{"en", R"(# Heading
dialog.title = Title
a.b.c = dots
dialog = {$k :string} {$_x :my:fn a=|"| b=$v} {#b}
a-b-c = hyphens
_private = \{x\}
zeros = {01} and {0.5}
)"},
                                                        {"de", "a.b.c = Punkte\n"}});
    const Compiled result = compile(catalog, TargetFormat::Fluent);
    // The omitted markup leaves a blank at the end of `dialog`. Fluent trims blanks there, so it
    // is written as `{" "}`. The option `b=$v` is dropped because a named argument in Fluent takes
    // only a literal.
    EXPECT_THAT(result.text("en.ftl"), EndsWith(R"(EDIT

# Heading
dialog = { $k } { MY-FN($m_x, a: "\"") }{" "}
    .title = Title

a-b-c_2 = dots

a-b-c = hyphens

m_private = {"{"}x{"}"}

zeros = { "01" } and { "0.5" }

)"));
    // German has no `a-b-c` of its own, but its message still gets `_2`: an app looks up one id in
    // every language, so the ids are settled over all locales together.
    EXPECT_THAT(result.text("de.ftl"), EndsWith("\na-b-c_2 = Punkte\n\n"));
    EXPECT_THAT(result.warnings(WarningCode::DuplicateRustIdentifier, "de"),
                ElementsAre("key 'a.b.c' normalized to duplicate Fluent id 'a-b-c'; renamed to 'a-b-c_2'"));
    EXPECT_THAT(result.warnings(WarningCode::LossyFunctionCall), ElementsAre(HasSubstr("'_x'"), HasSubstr("'b'")));
    EXPECT_THAT(result.warnings(WarningCode::UnsupportedMarkup),
                ElementsAre("inline MF2 markup '{#b}' in 'dialog' is omitted in Fluent output"));
}

/// A locale's file, without its header's time, and its warnings.
struct PrintedLocale {
    std::string text;
    std::vector<CompilerDiagnostic> warnings;
    bool operator==(const PrintedLocale&) const = default;
};

/// A foreign source whose groups gather messages from far apart, with comments, ids renamed in one locale and
/// selects and markup that warn; and a Fluent source with terms, attributes and comments of every level.
std::vector<ProjectCatalog> catalogs_to_print_in_runs() {
    // Two pairs clash on one Fluent id, `a.b.c` with `a-b-c` and `x.y.z` with `x-y-z`, and
    // `dialog` has one attribute before it and another several messages later. In short runs, such
    // messages would fall into different runs if each were printed where it stands.
    const std::string mf2 = R"(# Heading
dialog.title = Title
a.b.c = dots
dialog = {$k :string} {$_x :my:fn a=|"| b=$v} {#b}
a-b-c = hyphens
# Counted
files =
    .input {$count :number}
    .match $count
    one {{{$count} file}}
    * {{{$count} files}}
_private = \{x\}
pair =
    .input {$a :string}
    .input {$b :string}
    .match $a $b
    x y {{both}}
    * * {{neither}}
# Closes
dialog.close = Close {#i}
liked =
    .input {$gender :string}
    .match $gender
    other {{Other}}
    male {{He}}
    * {{They}}
menu.open = Open
menu.quit = Quit {#b}
x.y.z = more dots
x-y-z = more hyphens
)";
    const std::string fluent = R"(### About

# The product
-brand = Tea
    .gender = neuter
-app = { -brand } App
# Saves
save = Save { -brand }
    .tip = Saves { -app }
only =
    .attribute = Only
inbox = { $user } has { $count ->
    [0] no mail
    [one] { $count } mail
   *[other] { $count } mails
}
gender = { -brand.gender ->
    [neuter] it
   *[other] they
}
)";
    return {catalog_of(SourceFormat::Mf2, {{"en", mf2}, {"de", "a.b.c = Punkte {#b}\nmenu.quit = Ende\n"}}),
            catalog_of(SourceFormat::Fluent, {{"en", fluent}, {"de", "-brand = Tee\nsave = { -brand } sichern\n"}})};
}

TEST(FluentTarget, PrintsTheSameFileInRunsOfAnyLength) {
    const TargetConfig target = target_of(TargetFormat::Fluent);
    for (const ProjectCatalog& catalog : catalogs_to_print_in_runs()) {
        std::vector<const LocaleResource*> resources;
        for (const LocaleResource& resource : catalog.locales)
            resources.push_back(&resource);
        // Built from the resources of all locales, so that each locale prints a message under the
        // same id. A Fluent source already has valid ids, and a null pointer is passed for it
        // instead.
        const FluentIds ids(resources);
        const FluentIds* foreign_ids = catalog.source_format == SourceFormat::Fluent ? nullptr : &ids;
        for (const LocaleResource& resource : catalog.locales) {
            for (const bool for_reading : {false, true}) {
                const auto print = [&](std::size_t entries_a_run) {
                    PrintedLocale printed;
                    printed.text = serialize_locale_ftl(resource, target, foreign_ids, printed.warnings, for_reading,
                                                        entries_a_run);
                    // Cuts the header up to its line break, as it holds the time of printing and
                    // two prints could differ by it alone.
                    printed.text.erase(0, printed.text.find('\n'));
                    return printed;
                };
                // The largest possible run length puts all entries into a single run, which gives
                // the text and warnings that the shorter runs must match.
                const PrintedLocale whole = print(std::numeric_limits<std::size_t>::max());
                // Warnings from several runs, or their order goes untried.
                if (foreign_ids && resource.locale == catalog.locales[0].locale) {
                    EXPECT_GE(whole.warnings.size(), 5u);
                }
                // With one entry a run, every boundary between entries is a boundary between runs;
                // two and three move the boundaries, so that neighbours are printed together in
                // one pass and apart in another.
                for (const std::size_t entries_a_run : {1, 2, 3}) {
                    const PrintedLocale runs = print(entries_a_run);
                    EXPECT_EQ(runs.text, whole.text) << resource.locale.tag() << " in runs of " << entries_a_run;
                    EXPECT_EQ(runs.warnings, whole.warnings)
                        << resource.locale.tag() << " in runs of " << entries_a_run;
                }
            }
        }
    }
}

} // namespace
} // namespace tarvelin::test
