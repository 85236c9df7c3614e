/*
 * Compiles catalogs into the formats that JavaScript libraries read and checks the texts that
 * those libraries return under Node. Most tests list pairs of a JSON request and its expected text
 * and pass them to one helper, which names web_lookup.mjs as the program that answers. The test of
 * plural categories runs that script itself, because its expected answers come from the runtime
 * and not from a fixed list. Every test first requires Node and the installed packages.
 */
#include "base/json.h"
#include "base/text.h"
#include "lookups.h"
#include "support/environment.h"
#include "support/process.h"
#include "support/projects/awkward_project.h"
#include "support/projects/catalogs.h"
#include "support/results.h"

#include <fmt/format.h>

namespace tarvelin::test {
namespace {

/// Each request to web_lookup.mjs is [locale, key, values, count].
void expect_texts(SourceFormat syntax, TargetFormat format, const std::vector<Lookup>& lookups) {
    // Trailing entries of a request may be left out, as in `["en", "a.b"]`, which has neither
    // values nor a count.
    expect_answers(syntax, format, {"node", source_root() / "tests/consumers/web_lookup.mjs"}, lookups);
}

// This expands to two statements, the last one closed by the caller's semicolon, so it belongs
// directly in a test body: under an `if` without braces only the check for Node would be
// conditional.
#define REQUIRE_WEB_LIBRARIES()                                                                                        \
    REQUIRE_TOOL("node");                                                                                              \
    REQUIRE_AVAILABLE(path_exists(source_root() / "tests/consumers/node_modules"),                                     \
                      "tests/consumers/node_modules (npm ci --prefix tests/consumers)")

constexpr SourceFormat kSyntaxes[] = {SourceFormat::Mf2, SourceFormat::Fluent};

TEST(I18next, GivesPluralAndContextTexts) {
    REQUIRE_WEB_LIBRARIES();
    for (const SourceFormat syntax : kSyntaxes) {
        // The count is the fourth entry and picks the plural form, while a context travels among
        // the values. `robot` matches no variant of `liked`, so it gets the default text.
        expect_texts(syntax, TargetFormat::I18next,
                     {
                         {R"(["en", "files", {}, 1])", "1 file (#1)"},
                         {R"(["en", "files", {}, 7])", "7 files, 100% done"},
                         {R"(["en", "inbox", {"user": "Ann"}, 0])", "Ann has no mail"},
                         {R"(["en", "inbox", {"user": "Ann"}, 1])", "Ann has 1 mail"},
                         {R"(["pl", "files", {}, 2])", "2 pliki"},
                         {R"(["pl", "files", {}, 5])", "5 plików"},
                         {R"(["en", "liked", {"context": "female"}])", "She liked it"},
                         {R"(["en", "liked", {"context": "robot"}])", "They liked it"},
                         {R"(["de", "sent", {"user": "Ann", "what": "Tee"}])", "Tee von Ann"},
                         {R"(["en", "a.b"])", "dot"},
                     });
        // "$t(…)" in `marks` has no escape in i18next, which the writer reports.
        expect_texts(syntax, TargetFormat::I18next, {literal_syntax_texts()[0], literal_syntax_texts()[1]});
    }
}

/// i18next picks a form by the rules of the runtime's Intl, newer than the ICU of the build: for a language that ICU
/// has no or older rules for, each count must still find the variant that its category names in the source.
TEST(I18next, FindsTheSourcesFormForEveryCategoryOfTheRuntimesRules) {
    REQUIRE_WEB_LIBRARIES();
    // Each variant's text is the name of its own category, so the text that a lookup returns can
    // be compared directly with what Intl.PluralRules selects.
    const std::string message =
        "cats = .input {$n :number} .match $n zero {{zero}} one {{one}} two {{two}} few {{few}} "
        "many {{many}} * {{other}}\n";
    const std::vector<std::string> tags = {"en", "tok", "sgs", "qaa", "scn", "vec", "pt-PT", "he"};
    std::vector<LocaleText> sources;
    for (const std::string& tag : tags)
        sources.push_back({tag, message});
    const TempDir folder;
    compile(catalog_of(SourceFormat::Mf2, sources), TargetFormat::I18next).write_to(folder);

    // The two lists grow in step, so entry i of both stands for the same tag and count: `["en",
    // "cats", {}, 0]` in one is `["en", 0]` in the other. Eight tags with thirteen counts make 104
    // entries.
    std::vector<std::string> requests;
    std::vector<std::string> pairs;
    for (const std::string& tag : tags) {
        // Whole millions reach the `many` category that pt-PT has for them, which none of the
        // smaller counts does.
        for (const int count : {0, 1, 2, 3, 5, 6, 11, 20, 21, 100, 101, 1000000, 2000000}) {
            requests.push_back(fmt::format(R"(["{}", "cats", {{}}, {}])", tag, count));
            pairs.push_back(fmt::format(R"(["{}", {}])", tag, count));
        }
    }
    // The pairs are pasted into the script as one array literal, and each category is printed as a
    // JSON string on its own line, in the order of the requests.
    const std::string categories = output_of({"node", "-e",
                                              "for (const [l, n] of " + fmt::format("[{}]", join(pairs, ", ")) +
                                                  ") console.log(JSON.stringify(new Intl.PluralRules(l).select(n)))"},
                                             {});
    // The script takes one request per line on its input and runs in the folder that holds the
    // compiled files. It must run under the same `node` as the call above, since another runtime
    // could bring other plural rules and the comparison would mean nothing.
    const std::string shown = output_of({"node", source_root() / "tests/consumers/web_lookup.mjs", "i18next"},
                                        {.folder = folder.path(), .input = join(requests, "\n") + "\n"});
    // The elements are views into `categories` and `shown`, so both strings have to stay alive and
    // unchanged until the loop is done.
    const std::vector<std::string_view> wanted = split_lines(categories), answers = split_lines(shown);
    // Both sizes are asserted before the loop, which indexes all three lists with one counter. A
    // missing or extra line would also shift every later answer onto the wrong request.
    ASSERT_EQ(wanted.size(), requests.size());
    ASSERT_EQ(answers.size(), requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i)
        EXPECT_EQ(must(parse_json(answers[i])).as_string(), must(parse_json(wanted[i])).as_string()) << requests[i];
}

TEST(VueI18n, KeepsItsSyntaxAsTextAndPicksPluralForms) {
    REQUIRE_WEB_LIBRARIES();
    for (const SourceFormat syntax : kSyntaxes) {
        // Without a Polish rule the second of two forms serves every count but 1; the writer warns that few and many
        // are lost. It is the MF2 source's explicit `other`, and the Fluent source's default, many.
        const char* polish_five = syntax == SourceFormat::Mf2 ? "5 pliku" : "5 plików";
        // In vue-i18n "|" separates plural forms, "@" starts a link to another message and braces
        // hold placeholders, so `symbols`, `mention` and `braces` come back whole only if the
        // writer escapes them. `welcome` takes its value under `user-name`, hyphen included.
        expect_texts(syntax, TargetFormat::VueI18nJson,
                     {
                         {R"(["en", "symbols"])", "Home | Shop #1 a@b.com"},
                         {R"(["en", "mention"])", "@home?"},
                         {R"(["en", "braces"])", "Use {} and {fun} or a \\"},
                         {R"(["en", "files", {}, 1])", "1 file (#1)"},
                         {R"(["en", "files", {}, 2])", "2 files, 100% done"},
                         {R"(["en", "inbox", {"user": "Ann"}, 0])", "Ann has no mail"},
                         {R"(["en", "inbox", {"user": "Ann"}, 3])", "Ann has 3 mails"},
                         {R"(["pl", "files", {}, 5])", polish_five},
                         {R"(["en", "welcome", {"user-name": "Bo"}])", "Hi Bo"},
                         {R"(["de", "a.b"])", "Punkt"},
                     });
        expect_texts(syntax, TargetFormat::VueI18nJson, literal_syntax_texts());
    }
}

TEST(IntlMessageFormat, FormatsReactIntlAndArbMessages) {
    REQUIRE_WEB_LIBRARIES();
    // Used for ARB alone; the React Intl lookups start from formatted_texts() instead. Here the
    // count is a named value like any other, not the fourth entry of the request.
    const std::vector<Lookup> common = {
        {R"(["en", "quotes"])", "It's \"quoted\" & <b>bold</b>"},
        {R"(["en", "braces"])", "Use {} and {fun} or a \\"},
        {R"(["en", "symbols"])", "Home | Shop #1 a@b.com"},
        {R"(["en", "files", {"count": 1}])", "1 file (#1)"},
        {R"(["pl", "files", {"count": 22}])", "22 pliki"},
        {R"(["pl", "files", {"count": 5}])", "5 plików"},
        {R"(["en", "inbox", {"count": 0, "user": "Ann"}])", "Ann has no mail"},
        {R"(["en", "liked", {"gender": "female"}])", "She liked it"},
        {R"(["de", "sent", {"user": "Ann", "what": "Tee"}])", "Tee von Ann"},
    };
    for (const SourceFormat syntax : kSyntaxes) {
        // React Intl reads tags, so every text must survive that reading, the literal <b> of `quotes` among them.
        std::vector<Lookup> lookups = formatted_texts();
        lookups.push_back({R"(["en", "welcome", {"user_name": "Bo"}])", "Hi Bo"});
        expect_texts(syntax, TargetFormat::ReactIntlJson, lookups);
        std::vector<Lookup> arb = common;
        arb.push_back({R"(["en", "welcome", {"user_name": "Bo"}])", "Hi Bo"});
        // `a-b`, `a_b` and `a.b` all become the identifier `a_b`, so later ones get a number.
        // `a.b` is the third, which is why its text `dot` is found under `a_b_3`.
        arb.push_back({R"(["en", "a_b_3"])", "dot"});
        // begin() and end() come from two separate calls, which form one range only as long as
        // literal_syntax_texts() returns a reference to the same container each time.
        arb.insert(arb.end(), literal_syntax_texts().begin(), literal_syntax_texts().end());
        expect_texts(syntax, TargetFormat::FlutterArb, arb);
    }
}

TEST(MessageLibraries, FormatEveryMessage) {
    REQUIRE_WEB_LIBRARIES();
    // @fluent/bundle, messageformat and use-intl, each with the name that its format gives `user-name`.
    const std::pair<TargetFormat, std::string_view> formats[] = {
        {TargetFormat::Fluent, "user-name"}, {TargetFormat::Mf2, "user-name"}, {TargetFormat::NextIntl, "user_name"}};
    for (const SourceFormat syntax : kSyntaxes) {
        for (const auto& [format, user_name] : formats) {
            // A fresh list for each format, because the entries added below differ: the name of
            // the value in `welcome` and, for Fluent alone, a request answered with a message
            // total.
            std::vector<Lookup> lookups = formatted_texts();
            // Doubled braces are fmt's escape for single ones, so with `user-name` the request
            // reads `["en", "welcome", {"user-name": "Bo"}]`.
            lookups.push_back({fmt::format(R"(["en", "welcome", {{"{}": "Bo"}}])", user_name), "Hi Bo"});
            if (format == TargetFormat::Fluent)
                lookups.push_back({R"(["en", ""])", "24 messages"});
            expect_texts(syntax, format, lookups);
        }
    }
}

TEST(NeonJs, DecodesEveryValue) {
    REQUIRE_WEB_LIBRARIES();
    for (const SourceFormat syntax : kSyntaxes) {
        // Values are compared as decoded, with nothing filled in, so placeholders such as {count}
        // stay in the expected texts. Plural forms are keys of their own: `files.few` is the
        // Polish form for few. `spaces` and `control` check that outer blanks and a backspace
        // character survive the round trip.
        expect_texts(syntax, TargetFormat::NetteNeon,
                     {
                         {R"(["en", "quotes"])", "It's \"quoted\" & <b>bold</b>"},
                         {R"(["en", "percent"])", "50% off, 20% on"},
                         {R"(["en", "discount"])", "50% off {item}"},
                         {R"(["en", "symbols"])", "Home | Shop #1 a@b.com"},
                         {R"(["en", "mention"])", "@home?"},
                         {R"(["en", "emoji"])", "Done 🎉 żółć"},
                         {R"(["en", "control"])", "back\bspace"},
                         {R"(["en", "lines"])", "first\nsecond"},
                         {R"(["en", "spaces"])", " a  b "},
                         {R"(["en", "continue"])", "Continue"},
                         {R"(["en", "a.b"])", "dot"},
                         {R"(["en", "files.one"])", "{count} file (#1)"},
                         {R"(["pl", "files.few"])", "{count} pliki"},
                         {R"(["de", "sent"])", "{what} von {user}"},
                     });
    }
}

} // namespace
} // namespace tarvelin::test
